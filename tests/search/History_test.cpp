/*
 * Checks how History adds up credit: apply at depth d adds 1 << d to an entry, and a score above
 * 65535 shifts the table's entries right by 8 bits.
 */
#include "tarnvale/search/History.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

constexpr Move E2E4 = makeMove(12, 28, 1);

TEST(HistoryTest, MovesBetweenTheSameSquaresShareAnEntry) {
    History h;
    h.apply(E2E4, 3);
    EXPECT_EQ(h.getScore(E2E4), 8);
    EXPECT_EQ(h.getScore(makeMove(12, 28, 7, 10, 0)), 8);
    EXPECT_EQ(h.getScore(makeMove(12, 28, 1, 0, 7)), 8);
    // The entry is chosen by from and to in that order, so the reverse move has its own.
    EXPECT_EQ(h.getScore(makeMove(28, 12, 1)), 0);
    h.clear();
    EXPECT_EQ(h.getScore(E2E4), 0);
}

TEST(HistoryTest, CrossingTheLimitAgesTheWholeTable) {
    History h;
    const Move other = makeMove(1, 18, 2);
    // 255 is the largest score that one ageing wipes out, since 255 >> 8 = 0.
    for (int i = 0; i < 255; i++) h.apply(other, 0);
    EXPECT_EQ(h.getScore(other), 255);
    for (int i = 0; i < 15; i++) h.apply(E2E4, 12);  // 61440
    // 61440 + 4095 = 65535 still stands; one more point gives 65536, and 65536 >> 8 = 256.
    for (int i = 0; i < 4095; i++) h.apply(E2E4, 0);
    EXPECT_EQ(h.getScore(E2E4), 65535);
    h.apply(E2E4, 0);
    EXPECT_EQ(h.getScore(E2E4), 256);
    EXPECT_EQ(h.getScore(other), 0);
}

TEST(HistoryTest, DeepCreditAgesAtOnce) {
    History h;
    h.apply(E2E4, 20);
    EXPECT_EQ(h.getScore(E2E4), 4096);
    // Shift counts wrap at 32: depth 35 adds 8.
    h.apply(E2E4, 35);
    EXPECT_EQ(h.getScore(E2E4), 4104);
}

TEST(HistoryTest, DepthThirtyOneAddsTheMostNegativeValueAndAgesUnsigned) {
    History h;
    // 1 << 31 is negative as a signed value, so it does not count as above the limit and stays
    // unaged.
    h.apply(E2E4, 31);
    EXPECT_EQ(h.getScore(E2E4), INT32_MIN);
    // The next crossing shifts that entry as an unsigned value.
    const Move other = makeMove(1, 18, 2);
    h.apply(other, 16);
    EXPECT_EQ(h.getScore(E2E4), 0x800000);
    EXPECT_EQ(h.getScore(other), 256);
}

}  // namespace
}  // namespace tarnvale
