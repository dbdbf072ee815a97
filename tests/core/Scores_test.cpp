/*
 * Ties mate distances in moves to scores, in both directions and as text. Scores beyond 31000 on
 * either side are mates, and the tests fix the limits of that band, the rounding of scores inside
 * it and the result for extreme integers.
 */
#include "tarnvale/core/Scores.h"

#include <gtest/gtest.h>

#include <climits>

using tarnvale::Scores;

TEST(Scores, MateScoreAndCountAreInverse) {
    EXPECT_EQ(Scores::getMateScore(1), 31998);
    EXPECT_EQ(Scores::getMateScore(2), 31996);
    EXPECT_EQ(Scores::getMateScore(0), -31999);
    EXPECT_EQ(Scores::getMateScore(-1), -31997);
    EXPECT_EQ(Scores::getMateScore(-2), -31995);
    // Within this range positive counts keep a positive score, since 15999 gives 32000 - 31998 =
    // 2. At 16000 the score would be 0 and the sign, which tells the winning side, would be lost.
    for (int n = -15999; n <= 15999; ++n) {
        ASSERT_EQ(Scores::getMateCount(Scores::getMateScore(n)), n) << n;
    }
}

TEST(Scores, MateBandExcludesItsLimits) {
    EXPECT_FALSE(Scores::isMateScore(31000));
    EXPECT_FALSE(Scores::isMateScore(-31000));
    EXPECT_FALSE(Scores::isMateScore(0));
    EXPECT_TRUE(Scores::isMateScore(31001));
    EXPECT_TRUE(Scores::isMateScore(-31001));
}

TEST(Scores, Text) {
    // Two neighbouring scores share one count: 31998 and 31997 are both M1, as halving drops the
    // remainder.
    const std::pair<int, const char*> cases[] = {
        {31998, "M1"},
        {31997, "M1"},
        {31996, "M2"},
        {31001, "M499"},
        {-31997, "-M1"},
        {-31995, "-M2"},
        {-31001, "-M499"},
        {-31999, "M0"},
        {-31998, "M0"},
        {31000, "31000"},
        {-31000, "-31000"},
        {0, "0"},
        {-25, "-25"},
        {INT_MAX, "-M1073725823"},
        {INT_MIN, "M1073725824"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(Scores::toString(score), text) << score;
}

TEST(Scores, ExtremeCountsWrapWithoutOverflow) {
    // Far outside any search; only must not be undefined.
    EXPECT_EQ(Scores::getMateScore(INT_MAX), 32002);
    // Doubling INT_MIN wraps to 0 in 32 bits, which leaves the same score as count 0.
    EXPECT_EQ(Scores::getMateScore(INT_MIN), -31999);
}
