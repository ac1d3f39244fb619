#include "model/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Held {
    unsigned char* block;
    size_t size;
    unsigned char fill;
};

void Fill(Held& held)
{
    std::memset(held.block, held.fill, held.size);
}

bool Intact(const Held& held)
{
    return std::all_of(held.block, held.block + held.size, [&](unsigned char c) { return c == held.fill; });
}

} // namespace

// Blocks taken and given back in random order, sizes mixed, far more than a thread keeps: every
// block held is distinct, aligned, keeps its bytes while others come and go, and the bytes in use
// come back to where they started.
TEST(BlockPoolTest, BlocksStayDistinctAndIntactThroughRandomTakesAndReturns)
{
    const size_t before = PoolBytesInUse();
    std::mt19937 random(51);
    std::vector<Held> held;
    unsigned char fill = 0;
    for (int step = 0; step < 200000; ++step) {
        // Runs of takes and of returns, so that thread stocks fill, drain and refill.
        const bool take = held.empty() || (step / 5000 % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0);
        if (take) {
            const size_t size = 1 + random() % 300;  // some beyond the pool's largest block
            Held h{static_cast<unsigned char*>(AllocatePoolBlock(size)), size, ++fill};
            ASSERT_NE(h.block, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(h.block) % 16, 0u);
            Fill(h);
            held.push_back(h);
        } else {
            const size_t i = random() % held.size();
            ASSERT_TRUE(Intact(held[i])) << step;
            FreePoolBlock(held[i].block, held[i].size);
            held[i] = held.back();
            held.pop_back();
        }
    }
    std::set<unsigned char*> distinct;
    for (const Held& h : held) {
        EXPECT_TRUE(Intact(h));
        EXPECT_TRUE(distinct.insert(h.block).second);
    }
    // In order, then the rest last first: both orders in which face sets give their faces back.
    for (size_t i = 0; i < held.size() / 2; ++i)
        FreePoolBlock(held[i].block, held[i].size);
    for (size_t i = held.size(); i-- > held.size() / 2;)
        FreePoolBlock(held[i].block, held[i].size);
    // A thread keeps a few spare blocks of each size, counted as in use: at most a thread's stock.
    EXPECT_LE(PoolBytesInUse(), before + 64 * 16 * 256);
}

// Blocks taken on one thread and given back on another, then taken again on the first: the
// pool hands each out once at a time.
TEST(BlockPoolTest, BlocksFreedOnAnotherThreadAreHandedOutAgainOnce)
{
    constexpr size_t kSize = 96;
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 5000; ++i)
            blocks.push_back(AllocatePoolBlock(kSize));
        std::thread other([&] {
            for (void* block : blocks)
                FreePoolBlock(block, kSize);
        });
        other.join();
        std::vector<void*> again;
        for (int i = 0; i < 5000; ++i) {
            again.push_back(AllocatePoolBlock(kSize));
            std::memset(again.back(), i & 0xFF, kSize);
        }
        std::sort(again.begin(), again.end());
        EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
        for (void* block : again)
            FreePoolBlock(block, kSize);
    }
}
