#include "model/BlockPool.h"

#include <algorithm>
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
constexpr size_t kSizes = kMaxSize / kStep;
constexpr size_t kSlabBytes = size_t(64) << 10;
constexpr size_t kLine = 64;
// Each thread keeps up to kLocalBlocks free blocks of each size and trades them with the shared
// pool kBatch at a time, so the common path takes no lock and no atomic operation (either would
// wait for the stores of the copy in progress to reach memory).
constexpr size_t kLocalBlocks = 64;
constexpr size_t kBatch = 32;
// Each block handed out asks for the one kAhead hand-outs later to be fetched for writing: a
// large copy, whose blocks left the caches long ago, then finds its next blocks arriving while
// it fills the present ones instead of stalling on the writes to each in turn. A thread
// therefore keeps more than kAhead blocks of a size once it takes any.
constexpr size_t kAhead = 8;
static_assert(kAhead + kBatch <= kLocalBlocks);

// The shared free blocks of one size, kept in an array rather than threaded through the blocks:
// taking them reads the array, not the (cold) blocks.
class CSizePool {
public:
    // Moves up to count free blocks into out (making a slab when there are none); the count
    // moved.
    size_t Take(size_t blockSize, void** out, size_t count)
    {
        std::lock_guard lock(m_lock);
        if (m_free.empty())
            AddSlab(blockSize);
        const size_t n = std::min(count, m_free.size());
        std::copy(m_free.end() - ptrdiff_t(n), m_free.end(), out);
        m_free.resize(m_free.size() - n);
        AddInUse(n * blockSize, true);
        // The next take reads the batch below: a large copy takes batch after batch, and the
        // array of free blocks (written when the last large face set was freed) has left the
        // caches by then, so each take would wait on it in turn.
        const size_t next = std::min(count, m_free.size());
        const char* below = reinterpret_cast<const char*>(m_free.data() + (m_free.size() - next));
        for (size_t offset = 0; offset < next * sizeof(void*); offset += 64)
            __builtin_prefetch(below + offset);
        return n;
    }
    void Give(size_t blockSize, void* const* blocks, size_t count) noexcept
    {
        std::lock_guard lock(m_lock);
        // Room for every block of the pool's slabs is reserved when they are made.
        m_free.insert(m_free.end(), blocks, blocks + count);
        AddInUse(count * blockSize, false);
    }
    size_t InUse() const { return m_inUse.load(std::memory_order_relaxed); }

private:
    // Adds a new slab's blocks to the free ones, the first block to be taken first.
    void AddSlab(size_t blockSize)
    {
        const size_t count = kSlabBytes / blockSize;
        m_slabs.reserve(m_slabs.size() + 1);
        m_free.reserve((m_slabs.size() + 1) * count);
        // Aligned to a cache line, so that a block of 64 or 128 bytes fills whole lines and no
        // block of up to 128 bytes but those of 112 spans three.
        char* slab = static_cast<char*>(std::aligned_alloc(kLine, kSlabBytes));
        if (slab == nullptr)
            throw std::bad_alloc();
        m_slabs.push_back(slab);
        for (size_t i = count; i-- > 0;)
            m_free.push_back(slab + i * blockSize);
    }
    // Under the lock: a plain store suffices, the atomic only lets InUse read it at any time.
    void AddInUse(size_t bytes, bool taken)
    {
        const size_t now = m_inUse.load(std::memory_order_relaxed);
        m_inUse.store(taken ? now + bytes : now - bytes, std::memory_order_relaxed);
    }

    std::mutex m_lock;
    std::vector<void*> m_free;
    std::vector<char*> m_slabs; // kept: blocks may be freed at any time, even at exit
    std::atomic<size_t> m_inUse{0};
};

// The pools once made, for PoolBytesInUse: a heap count that asks it while the pools are being
// made (their own allocation) finds none yet instead of making them again.
std::atomic<CSizePool*> g_pools{nullptr};

// Never destroyed: items freed by other objects' destructors at exit still find their pool.
CSizePool* Pools()
{
    static CSizePool* pools = [] {
        CSizePool* made = new CSizePool[kSizes];
        g_pools.store(made, std::memory_order_release);
        return made;
    }();
    return pools;
}

// A thread's own free blocks. Trivially destructible, so it stays usable while the thread's
// other objects are destroyed; CLocalFlush hands its blocks back when the thread ends.
struct CLocalBlocks {
    void* blocks[kSizes][kLocalBlocks];
    size_t count[kSizes];
    bool ended;
};
thread_local CLocalBlocks t_local;

struct CLocalFlush {
    ~CLocalFlush()
    {
        for (size_t k = 0; k < kSizes; ++k) {
            Pools()[k].Give((k + 1) * kStep, t_local.blocks[k], t_local.count[k]);
            t_local.count[k] = 0;
        }
        t_local.ended = true;
    }
};
thread_local CLocalFlush t_flush;

} // namespace

#ifndef VIREON_POOL_OFF
namespace {

// Fetches the first and last lines of a block about to be written. The slabs are aligned to a
// cache line, so a block of up to 128 bytes (but for those of 112) lies within two lines and
// both are fetched; the lines between, for larger blocks, follow from the processor's own
// prefetching.
inline void PrefetchForWrite(const void* block, size_t blockSize)
{
    const char* p = static_cast<const char*>(block);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + blockSize - 1, 1);
}

// Tops a thread's free blocks of one size up from the shared pool until more than kAhead are
// held. The blocks held go out first, then the new ones in the shared pool's order, so the new
// ones go below the held ones; those now within kAhead of the next are fetched.
void TopUp(CLocalBlocks& local, size_t k, size_t blockSize)
{
    while (local.count[k] <= kAhead) {
        void* fresh[kBatch];
        const size_t held = local.count[k];
        const size_t taken = Pools()[k].Take(blockSize, fresh, kBatch);
        void** blocks = local.blocks[k];
        std::copy_backward(blocks, blocks + held, blocks + taken + held);
        std::copy(fresh, fresh + taken, blocks);
        local.count[k] = held + taken;
        for (size_t i = local.count[k] > kAhead ? local.count[k] - kAhead : 0; i < taken; ++i)
            PrefetchForWrite(blocks[i], blockSize);
    }
}

// Hands out the next block of size class k, which is kAhead blocks ahead of the one it asks
// for: the thread's blocks are held in a stack, the next one on top.
inline void* PopBlock(CLocalBlocks& local, size_t k)
{
    void* block = local.blocks[k][--local.count[k]];
    PrefetchForWrite(local.blocks[k][local.count[k] - kAhead], (k + 1) * kStep);
    return block;
}

// The rare path, out of line so that the common one needs no stack frame: a thread holding
// kAhead blocks of the size or fewer tops them up first, and a thread that has ended takes its
// block from the shared pool.
[[gnu::noinline]] void* AllocateAfterTopUp(size_t k)
{
    const size_t blockSize = (k + 1) * kStep;
    CLocalBlocks& local = t_local;
    if (local.ended) {
        void* block = nullptr;
        Pools()[k].Take(blockSize, &block, 1);
        return block;
    }
    (void)&t_flush; // made on the thread's first refill, so that its end flushes
    TopUp(local, k, blockSize);
    return PopBlock(local, k);
}

} // namespace
#endif

void* AllocatePoolBlock(size_t size)
{
#ifndef VIREON_POOL_OFF
    if (size > 0 && size <= kMaxSize) {
        const size_t k = (size - 1) / kStep;
        CLocalBlocks& local = t_local;
        if (local.count[k] <= kAhead) [[unlikely]]
            return AllocateAfterTopUp(k);
        return PopBlock(local, k);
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
        const size_t k = (size - 1) / kStep;
        const size_t blockSize = (k + 1) * kStep;
        CLocalBlocks& local = t_local;
        if (local.ended) {
            Pools()[k].Give(blockSize, &block, 1);
            return;
        }
        if (local.count[k] == 0)
            (void)&t_flush; // the thread now holds blocks: its end must hand them back
        if (local.count[k] == kLocalBlocks) {
            local.count[k] -= kBatch;
            Pools()[k].Give(blockSize, local.blocks[k] + local.count[k], kBatch);
        }
        local.blocks[k][local.count[k]++] = block;
        return;
    }
#endif
    ::operator delete(block);
}

size_t PoolBytesInUse()
{
    size_t bytes = 0;
    if (const CSizePool* pools = g_pools.load(std::memory_order_acquire))
        for (size_t k = 0; k < kSizes; ++k)
            bytes += pools[k].InUse();
    return bytes;
}
