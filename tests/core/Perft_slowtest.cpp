/*
 * Counts the leaves below each standard position at the deepest depth its line lists, and compares
 * them with that line's last count.
 */
#include <gtest/gtest.h>

#include <string>

#include "Perft.h"
#include "StandardPerft.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

namespace tarnvale::perft {
namespace {

class DeepPerft : public ::testing::TestWithParam<StandardPosition> {};

// The deepest count of each line of the file.
TEST_P(DeepPerft, MatchesPublishedCount) {
    // A fatal check, because the next line indexes the vector without a bounds test.
    ASSERT_LT(GetParam().line, standardCases().size());
    const PerftCase& c = standardCases()[GetParam().line];
    Board board;
    board.setPosition(Position(c.fen));
    Perft perft(c.maxDepth());
    EXPECT_EQ(perft.count(board, c.maxDepth()), c.counts.back()) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(Positions, DeepPerft, ::testing::ValuesIn(STANDARD_POSITIONS),
                         positionName);

}  // namespace
}  // namespace tarnvale::perft
