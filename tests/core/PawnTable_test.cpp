/*
 * Checks the pawn score cache through its public calls: finding by key, replacement within a slot,
 * resizing, the statistics text and use from several threads. The tests build their own tables,
 * except the one that reads the static Board::ptable. Keys come from keyOf, so a test picks slot
 * and lock separately.
 */
#include "tarnvale/core/PawnTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/utils/Errors.h"

using namespace tarnvale;

namespace {

// The lock fills the upper 32 bits and the index the lower 32; widening before the shift keeps the
// lock's bits.
uint64_t keyOf(uint32_t lock, uint32_t index) {
    return (uint64_t{lock} << 32) | index;
}

TEST(PawnTable, StoresAndFindsScoresByKey) {
    PawnTable t(16);
    EXPECT_EQ(PawnTable::NOT_FOUND, t.lookup(keyOf(7, 3)));
    t.store(keyOf(7, 3), -1234);
    t.store(keyOf(8, 4), 56);
    EXPECT_EQ(-1234, t.lookup(keyOf(7, 3)));
    EXPECT_EQ(56, t.lookup(keyOf(8, 4)));
    // the index uses the low bits only: 3 + 16 lands on the same slot, another lock misses
    EXPECT_EQ(PawnTable::NOT_FOUND, t.lookup(keyOf(9, 3 + 16)));
    EXPECT_EQ(2, t.getHits());
    EXPECT_EQ(2, t.getMisses());
    EXPECT_EQ(2, t.getEntries());
}

TEST(PawnTable, KeysSharingASlotReplaceEachOther) {
    PawnTable t(65536);
    const uint64_t a = keyOf(0x1111, 0x0001ABCD);
    const uint64_t b = keyOf(0x2222, 0x0005ABCD);  // same low 16 bits
    t.store(a, 10);
    t.store(b, 20);
    EXPECT_EQ(PawnTable::NOT_FOUND, t.lookup(a));
    EXPECT_EQ(20, t.lookup(b));
    // overwriting a used slot adds no entry
    EXPECT_EQ(1, t.getEntries());
}

TEST(PawnTable, ResizeTakesPowersOfTwoAndEmptiesTheTable) {
    PawnTable t(8);
    t.store(keyOf(5, 1), 42);
    // This hit makes the counter nonzero, so the zero expected after resizing proves a reset.
    t.lookup(keyOf(5, 1));
    for (int32_t n : {0, -1, -2147483647 - 1}) {
        t.resize(n);
        EXPECT_EQ(1, t.getSlots()) << n;
    }
    t.resize(1024);
    EXPECT_EQ(1024, t.getSlots());
    EXPECT_EQ(PawnTable::NOT_FOUND, t.lookup(keyOf(5, 1)));
    EXPECT_EQ(0, t.getHits());
    EXPECT_EQ(0, t.getEntries());
}

TEST(PawnTable, ResizeRefusesOtherCountsAndKeepsTheTable) {
    PawnTable t(4);
    t.store(keyOf(5, 1), 42);
    for (int32_t n : {3, 6, 2147483647}) {
        try {
            t.resize(n);
            FAIL() << n;
        } catch (const InvalidArgumentError& e) {
            EXPECT_STREQ("number of slots must be a power of 2", e.what());
        }
    }
    EXPECT_EQ(4, t.getSlots());
    // A refused resize must throw before it touches the slots, or this score would be gone.
    EXPECT_EQ(42, t.lookup(keyOf(5, 1)));
}

TEST(PawnTable, StatisticsLine) {
    EXPECT_EQ("PawnTable 64k (512kB) fill.0% hits.0% ", PawnTable(65536).toString());
    PawnTable t(4);
    t.store(keyOf(1, 0), 1);
    t.lookup(keyOf(1, 0));
    t.lookup(keyOf(2, 0));
    t.lookup(keyOf(2, 0));
    // One of 4 slots is used, hence 25%; one hit in three lookups gives 33%; 4 slots of 8 bytes
    // make 32B.
    EXPECT_EQ("PawnTable 4 (32B) fill.25% hits.33% ", t.toString());
}

TEST(PawnTable, BoardTableHasItsStartingSize) {
    EXPECT_EQ(65536, Board::ptable.getSlots());
}

// Writers store scores derived from the lock; a reader must never see one key's lock with
// another key's score.
TEST(PawnTable, ConcurrentReadersNeverMixEntries) {
    PawnTable t(64);
    auto scoreOf = [](uint32_t lock) { return static_cast<int32_t>(lock * 7u % 5000u) - 2500; };
    std::atomic<bool> mixed{false};
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            for (uint32_t i = 0; i < 20000; ++i) {
                // Each writer has its own lock range, such as 100001 to 120000 for w = 1, but all
                // share slots 0 to 7 and so overwrite each other.
                const uint32_t lock = 1 + w * 100000 + i;
                const uint64_t key = keyOf(lock, i % 8);
                t.store(key, scoreOf(lock));
                const int32_t found = t.lookup(key);
                // A miss is fine, since another writer may take the slot between store and lookup.
                if (found != PawnTable::NOT_FOUND && found != scoreOf(lock)) mixed = true;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_FALSE(mixed);
    // 4 writers times 20000 lookups: no counter update may be lost between threads.
    EXPECT_EQ(80000, t.getHits() + t.getMisses());
}

}  // namespace
