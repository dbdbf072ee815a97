/*
 * Exercises a hash table that keeps search results in buckets of two entries, three 32-bit words
 * each. The tests build small tables, fill them through store with hand-made keys and probe them
 * through lookupScore and lookupMove. Where those calls cannot tell which entry holds a result,
 * TableTestAccess reads the raw words. Probes change the hit and miss counters, so the order of
 * lookups and counter checks matters.
 */
#include "tarnvale/search/Table.h"

#include <gtest/gtest.h>

#include <new>

#include "TableTestAccess.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {

namespace {

// Keys with a chosen bucket (low word) and lock (high word).
constexpr uint64_t key(uint32_t lock, uint32_t index) {
    // The lock is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    // key(0x1234, 7) gives 0x123400000007.
    return (static_cast<uint64_t>(lock) << 32) | index;
}

constexpr uint64_t A = key(0x1234, 7);
constexpr uint64_t B = key(0x5678, 7);  // same bucket as A in any table

TEST(TableTest, NonPositiveSlotCountsGiveOneSharedBucket) {
    for (int32_t n : {0, -5}) {
        Table t(n);
        EXPECT_EQ(t.getSlots(), 1);
        EXPECT_EQ(TableTestAccess::indexMask(t), 0u);
        t.store(key(9, 0), 4, 10, Table::EXACT, 0x1234, 0);
        // One slot means a mask of 0, so index 12345 falls into the bucket that index 0 was stored
        // in, and the equal lock makes it a hit.
        EXPECT_EQ(t.lookupScore(key(9, 12345), 4, -100, 100, 0), 10);
    }
}

TEST(TableTest, SlotCountNotAPowerOfTwoIsRefusedAndChangesNothing) {
    Table t(16);
    t.store(A, 5, 50, Table::EXACT, 0x1234, 0);
    // Raises the move hits to 1 before the refused resize, so that a reset of the counters would
    // show below.
    EXPECT_EQ(t.lookupMove(A), 0x1234);
    try {
        t.resize(1000);
        FAIL() << "no error";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "number of slots must be a power of 2");
    }
    EXPECT_EQ(t.getSlots(), 16);
    EXPECT_EQ(t.getEntries(), 1);
    EXPECT_EQ(t.getMoveHits(), 1);
    EXPECT_EQ(t.lookupScore(A, 5, -100, 100, 0), 50);
    EXPECT_THROW(Table(3), InvalidArgumentError);
}

TEST(TableTest, SizesAreSixtyFourBit) {
    Table t(1 << 20);
    static_assert(std::is_same_v<decltype(t.getSize()), int64_t>);
    // 1,048,576 slots of 24 bytes each.
    EXPECT_EQ(t.getSize(), 25165824);
}

TEST(TableTest, AllocationFailureHalvesTheSlotCount) {
    Table t(1);
    TableTestAccess::setAllocationLimit(t, 300 * 24);  // room for 256 slots, not 1024
    // 1024 slots need 24,576 bytes and 512 need 12,288, both over the limit of 7,200; 256 need
    // 6,144 and fit.
    t.resize(1024);
    EXPECT_EQ(t.getSlots(), 256);
    EXPECT_EQ(TableTestAccess::indexMask(t), 255u);
    t.store(A, 1, 2, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupMove(A), 0x1234);
}

TEST(TableTest, NoMemoryForOneSlotFailsCleanlyAndLeavesAUsableTable) {
    Table t(64);
    t.store(A, 1, 2, Table::EXACT, 0x1234, 0);
    TableTestAccess::setAllocationLimit(t, 0);
    // Not even the 24 bytes of one slot are granted. The throw still leaves one empty slot: A is
    // gone, and the single miss comes from the probe after the failure.
    EXPECT_THROW(t.resize(64), std::bad_alloc);
    EXPECT_EQ(t.getSlots(), 1);
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
    EXPECT_EQ(t.getMoveMisses(), 1);
    t.store(A, 1, 2, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupMove(A), 0x1234);
    // Both calls must also work on the fallback slot, while the limit is still 0.
    t.clear();
    t.timeStamp();
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
}

TEST(TableTest, OnlyAStoreIntoAnEmptyBucketCountsAsEntry) {
    Table t(16);
    t.store(A, 1, 0, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.getEntries(), 1);
    // At equal depth the new result takes entry 0 and pushes the old one into entry 1. The bucket
    // was already in use both times, so the count stays at 1 until index 8 opens another bucket.
    t.store(B, 1, 0, Table::EXACT, 0x1234, 0);
    t.store(A, 1, 0, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.getEntries(), 1);
    t.store(key(1, 8), 1, 0, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.getEntries(), 2);
}

// Bucket 7 starts at word 42, so words 44 and 47 hold the moves of entries 0 and 1, and words 43
// and 46 their packed data with the old bit.
TEST(TableTest, ShallowStoreGoesToSecondEntryUnlessFirstIsOld) {
    Table t(16);
    t.store(A, 5, 11, Table::EXACT, 0x111, 0);
    // Shallower: entry 1, entry 0 kept.
    t.store(B, 3, 22, Table::EXACT, 0x222, 0);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 2), 0x111u);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 5), 0x222u);
    EXPECT_EQ(t.lookupScore(A, 5, -100, 100, 0), 11);
    EXPECT_EQ(t.lookupScore(B, 3, -100, 100, 0), 22);
    // As deep: entry 0 moves whole into entry 1.
    t.store(B, 5, 33, Table::EXACT, 0x333, 0);
    // The displaced A overwrites B's depth 3 result in entry 1.
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 2), 0x333u);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 5), 0x111u);
    EXPECT_EQ(t.lookupScore(A, 5, -100, 100, 0), 11);
    // Old: even depth 0 displaces entry 0, and the old bit moves along with it.
    t.timeStamp();
    // A's depth 5 result in entry 1 is lost here, although it is deeper than the new one: whatever
    // leaves entry 0 replaces entry 1.
    t.store(A, 0, 44, Table::EXACT, 0x444, 0);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 2), 0x444u);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 5), 0x333u);
    EXPECT_NE(TableTestAccess::word(t, 6 * 7 + 4) & (1u << 23), 0u);
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7 + 1) & (1u << 23), 0u);
    // An old entry still answers probes.
    EXPECT_EQ(t.lookupScore(B, 5, -100, 100, 0), 33);
}

TEST(TableTest, SamePositionTwiceFillsBothEntriesAndEntryZeroAnswers) {
    Table t(16);
    t.store(A, 2, 20, Table::EXACT, 0x222, 0);
    t.store(A, 4, 40, Table::EXACT, 0x444, 0);
    // Equal lock words show that a store does not replace an earlier result of the same key in
    // place. The depth 2 request is then met by entry 0 with its depth 4 score of 40, not by the
    // 20 in entry 1.
    EXPECT_EQ(TableTestAccess::word(t, 6 * 7), TableTestAccess::word(t, 6 * 7 + 3));
    EXPECT_EQ(t.lookupScore(A, 2, -100, 100, 0), 40);
    EXPECT_EQ(t.lookupMove(A), 0x444);
}

TEST(TableTest, BoundTypesAndDepthDecideUsability) {
    struct Case {
        int32_t type, depth, alpha, beta;
        int32_t expected;
    };
    // The stored result has depth 3 and score 50. An upper bound answers if 50 is at most alpha, a
    // lower bound if 50 is at least beta, an exact score in any window. A request deeper than 3
    // misses, and so does type 0 at any depth tried here.
    const Case cases[] = {
        {Table::UPPER_BOUND, 3, 50, 60, 50},       {Table::UPPER_BOUND, 3, 49, 60, Table::MISS},
        {Table::LOWER_BOUND, 3, 0, 50, 50},        {Table::LOWER_BOUND, 3, 0, 51, Table::MISS},
        {Table::EXACT, 3, 100, 200, 50},           {Table::EXACT, -20, 100, 200, 50},
        {Table::EXACT, 4, -100, 100, Table::MISS}, {0, 0, -100, 100, Table::MISS},
    };
    for (const Case& c : cases) {
        Table t(16);
        t.store(A, 3, 50, c.type, 0x1234, 0);
        EXPECT_EQ(t.lookupScore(A, c.depth, c.alpha, c.beta, 0), c.expected)
            << "type " << c.type << " depth " << c.depth;
        const bool hit = c.expected != Table::MISS;
        EXPECT_EQ(t.getScoreHits(), hit ? 1 : 0);
        EXPECT_EQ(t.getScoreMisses(), hit ? 0 : 1);
    }
}

TEST(TableTest, NegativeDepthsAndScoresRoundTrip) {
    Table t(16);
    t.store(A, -2, -1234, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupScore(A, -2, 0, 1, 0), -1234);
    EXPECT_EQ(t.lookupScore(A, -5, 0, 1, 0), -1234);
    EXPECT_EQ(t.lookupScore(A, -1, 0, 1, 0), Table::MISS);
    t.store(A, 0, 7, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupScore(A, 0, 0, 1, 0), 7);
    EXPECT_EQ(t.lookupScore(A, -3, 0, 1, 0), 7);
    // Depths beyond the 8-bit field are kept at its limits, never wrapped.
    t.store(B, 200, 9, Table::EXACT, 0x1234, 0);
    // 200 is kept as 127. Wrapped to 8 bits it would be -56 and this probe would miss; likewise
    // -200 would wrap to 56 and wrongly answer the depth 0 probe below.
    EXPECT_EQ(t.lookupScore(B, 127, 0, 1, 0), 9);
    t.store(key(3, 3), -200, 9, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupScore(key(3, 3), 0, 0, 1, 0), Table::MISS);
}

TEST(TableTest, MateScoresCountFromTheStoredPosition) {
    Table t(16);
    // The last argument is added to a winning mate score on store and subtracted on lookup: 31990
    // + 5 = 31995, and 31995 - 3 = 31992. Losing scores are shifted the other way.
    t.store(A, 1, 31990, Table::EXACT, 0x1234, 5);
    EXPECT_EQ(t.lookupScore(A, 1, 0, 1, 0), 31995);
    EXPECT_EQ(t.lookupScore(A, 1, 0, 1, 3), 31992);
    t.store(B, 9, -31994, Table::EXACT, 0x1234, 5);
    EXPECT_EQ(t.lookupScore(B, 1, 0, 1, 0), -31999);
    EXPECT_EQ(t.lookupScore(B, 1, 0, 1, 7), -31992);
    // 31000 itself is no mate score.
    t.store(key(5, 5), 1, 31000, Table::EXACT, 0x1234, 9);
    // If 31000 were shifted like a mate score, it would come back as 31000 + 9 - 2 = 31007.
    EXPECT_EQ(t.lookupScore(key(5, 5), 1, 0, 1, 2), 31000);
    // The largest shifted mate score fits the 16-bit field.
    t.store(key(6, 6), 1, 31998, Table::EXACT, 0x1234, 63);
    EXPECT_EQ(t.lookupScore(key(6, 6), 1, 0, 1, 63), 31998);
}

TEST(TableTest, MoveProbeUsesTheFirstMatchingEntryOnly) {
    Table t(16);
    t.store(A, 2, 0, Table::EXACT, 0x1234, 0);
    // The deeper result without a move takes entry 0. The probe stops there and counts a miss,
    // although entry 1 still holds 0x1234 for the same key.
    t.store(A, 3, 0, Table::EXACT, NO_MOVE, 0);
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
    EXPECT_EQ(t.getMoveMisses(), 1);
    EXPECT_EQ(t.getMoveHits(), 0);
    EXPECT_EQ(t.lookupMove(B), NO_MOVE);
    EXPECT_EQ(t.getMoveMisses(), 2);
}

TEST(TableTest, MoveWordZeroIsNoMove) {
    Table t(16);
    t.store(A, 2, 0, Table::EXACT, NULL_MOVE, 0);
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
    EXPECT_EQ(t.getMoveMisses(), 1);
}

TEST(TableTest, KeyWithZeroHighWordNeverMatchesAnEmptyEntry) {
    Table t(16);
    const uint64_t zeroLock = key(0, 7);
    // A lock word of 0 marks an empty entry, so a key whose high word is 0 must not match one,
    // even with the lowest depth and the widest window.
    EXPECT_EQ(t.lookupMove(zeroLock), NO_MOVE);
    EXPECT_EQ(t.lookupScore(zeroLock, -100, -32000, 32000, 0), Table::MISS);
    t.store(zeroLock, 1, 5, Table::EXACT, 0x1234, 0);
    t.store(zeroLock, 1, 6, Table::EXACT, 0x1235, 0);
    EXPECT_EQ(t.getEntries(), 1);
    EXPECT_EQ(t.lookupMove(zeroLock), 0x1235);
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
}

TEST(TableTest, ClearEmptiesContentsAndCounters) {
    Table t(16);
    t.store(A, 2, 10, Table::EXACT, 0x1234, 0);
    EXPECT_EQ(t.lookupScore(A, 2, 0, 1, 0), 10);
    EXPECT_EQ(t.lookupMove(A), 0x1234);
    t.clear();
    // The counters are read before the next lookups, which would count again.
    EXPECT_EQ(t.getScoreHits(), 0);
    EXPECT_EQ(t.getMoveHits(), 0);
    EXPECT_EQ(t.getEntries(), 0);
    EXPECT_EQ(t.lookupScore(A, -100, -32000, 32000, 0), Table::MISS);
    EXPECT_EQ(t.lookupMove(A), NO_MOVE);
    EXPECT_EQ(t.getSlots(), 16);
}

TEST(TableTest, StatisticsLine) {
    Table t(1 << 20);
    // With no probes yet, the hit rates print as 0% although there is nothing to divide by.
    EXPECT_EQ(t.toString(), "Table 1024k (24MB) fill.0% scHits.0% mvHits.0%");
    Table small(4);
    small.store(key(1, 0), 1, 0, Table::EXACT, 0x1234, 0);
    small.store(key(1, 1), 1, 0, Table::EXACT, 0x1234, 0);
    small.store(key(1, 2), 1, 0, Table::EXACT, 0x1234, 0);
    // One score hit in three probes gives 33%: the second fails on the lock, the third because
    // depth 2 is more than the stored 1. Three of four buckets in use give 75%.
    EXPECT_EQ(small.lookupScore(key(1, 0), 1, 0, 1, 0), 0);
    EXPECT_EQ(small.lookupScore(key(2, 0), 1, 0, 1, 0), Table::MISS);
    EXPECT_EQ(small.lookupScore(key(1, 1), 2, 0, 1, 0), Table::MISS);
    EXPECT_EQ(small.lookupMove(key(1, 0)), 0x1234);
    EXPECT_EQ(small.toString(), "Table 4 (96B) fill.75% scHits.33% mvHits.100%");
}

}  // namespace
}  // namespace tarnvale
