/*
 * Checks the two killer slots kept for each ply from 0 to 63: a new move enters the primary slot
 * and the old primary moves to the secondary.
 */
#include "tarnvale/search/Killers.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

constexpr Move A = makeMove(12, 28, 1);
constexpr Move B = makeMove(6, 21, 2);
constexpr Move C = makeMove(1, 18, 2);

TEST(KillersTest, FreshAndClearedStates) {
    Killers k;
    EXPECT_EQ(k.getPrimary(0), 0);
    EXPECT_EQ(k.getSecondary(63), 0);
    k.clear();
    for (int ply : {0, 31, 63}) {
        EXPECT_EQ(k.getPrimary(ply), NO_MOVE);
        EXPECT_EQ(k.getSecondary(ply), NO_MOVE);
    }
}

TEST(KillersTest, NewKillerPushesTheOldOneDown) {
    Killers k;
    k.clear();
    k.apply(A, 5);
    EXPECT_EQ(k.getPrimary(5), A);
    EXPECT_EQ(k.getSecondary(5), NO_MOVE);
    k.apply(B, 5);
    // Repeating the primary must change nothing; a plain push would put B in both slots and lose
    // A.
    k.apply(B, 5);
    EXPECT_EQ(k.getPrimary(5), B);
    EXPECT_EQ(k.getSecondary(5), A);
    // With only two slots, A now drops out.
    k.apply(C, 5);
    EXPECT_EQ(k.getPrimary(5), C);
    EXPECT_EQ(k.getSecondary(5), B);
    EXPECT_EQ(k.getPrimary(4), NO_MOVE);
    EXPECT_EQ(k.getPrimary(6), NO_MOVE);
}

TEST(KillersTest, PliesOutsideTheTableAreIgnored) {
    Killers k;
    k.clear();
    k.apply(A, 64);
    k.apply(A, -1);
    EXPECT_EQ(k.getPrimary(64), NO_MOVE);
    EXPECT_EQ(k.getPrimary(-1), NO_MOVE);
    // Had ply 64 been clamped to the last row instead of ignored, A would show up here.
    EXPECT_EQ(k.getPrimary(63), NO_MOVE);
}

}  // namespace
}  // namespace tarnvale
