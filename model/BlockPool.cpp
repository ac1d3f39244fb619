#include "model/BlockPool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VIREON_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIREON_POOL_OFF 1
#endif
#endif

namespace {

// Sizes up to kMaxSize, in steps of kStep, each have a pool.
constexpr size_t kStep = 16;
constexpr size_t kMaxSize = 256;
constexpr size_t kSlabBytes = size_t(64) << 10;

// The free blocks are kept in an array rather than threaded through the blocks: taking one
// then reads the array, not the (cold) block, so copying a large face set does not wait on
// memory once per item.
class CSizePool {
public:
    void* Allocate(size_t blockSize)
    {
        std::lock_guard lock(m_lock);
        if (m_free.empty())
            AddSlab(blockSize);
        void* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    void Free(void* block) noexcept
    {
        std::lock_guard lock(m_lock);
        // Room for every block of the pool's slabs is reserved when they are made.
        m_free.push_back(block);
    }

private:
    // Adds a new slab's blocks to the free ones, the first block to be taken first.
    void AddSlab(size_t blockSize)
    {
        const size_t count = kSlabBytes / blockSize;
        m_slabs.reserve(m_slabs.size() + 1);
        m_free.reserve((m_slabs.size() + 1) * count);
        char* slab = static_cast<char*>(std::malloc(kSlabBytes));
        if (slab == nullptr)
            throw std::bad_alloc();
        m_slabs.push_back(slab);
        for (size_t i = count; i-- > 0;)
            m_free.push_back(slab + i * blockSize);
    }

    std::mutex m_lock;
    std::vector<void*> m_free;
    std::vector<char*> m_slabs; // kept: blocks may be freed at any time, even at exit
};

// Never destroyed: items freed by other objects' destructors at exit still find their pool.
CSizePool* Pools()
{
    static CSizePool* pools = new CSizePool[kMaxSize / kStep];
    return pools;
}

std::atomic<size_t> g_bytesInUse{0};

size_t RoundedSize(size_t size)
{
    return (size + kStep - 1) / kStep * kStep;
}

} // namespace

void* AllocatePoolBlock(size_t size)
{
#ifndef VIREON_POOL_OFF
    if (size > 0 && size <= kMaxSize) {
        const size_t rounded = RoundedSize(size);
        void* block = Pools()[rounded / kStep - 1].Allocate(rounded);
        g_bytesInUse.fetch_add(rounded, std::memory_order_relaxed);
        return block;
    }
#endif
    return ::operator new(size);
}

void FreePoolBlock(void* block, size_t size) noexcept
{
    if (block == nullptr)
        return;
#ifndef VIREON_POOL_OFF
    if (size > 0 && size <= kMaxSize) {
        const size_t rounded = RoundedSize(size);
        Pools()[rounded / kStep - 1].Free(block);
        g_bytesInUse.fetch_sub(rounded, std::memory_order_relaxed);
        return;
    }
#endif
    ::operator delete(block);
}

size_t PoolBytesInUse()
{
    return g_bytesInUse.load(std::memory_order_relaxed);
}
