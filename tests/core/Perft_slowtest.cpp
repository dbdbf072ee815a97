/*
 * Compares full-depth move counts with those in the data file, one test per case index.
 */
#include <gtest/gtest.h>

#include <string>

#include "Perft.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

namespace tarnvale::perft {
namespace {

const std::vector<PerftCase>& standardCases() {
    // Read once, on first use, and shared by the tests that follow.
    static const std::vector<PerftCase> cases =
        readPerftFile(std::string(TARNVALE_DATA_DIR) + "/perft-standard.epd");
    return cases;
}

class DeepPerft : public ::testing::TestWithParam<int> {};

// The deepest count of each line of the file.
TEST_P(DeepPerft, MatchesPublishedCount) {
    ASSERT_LT(static_cast<size_t>(GetParam()), standardCases().size());
    const PerftCase& c = standardCases()[GetParam()];
    Board board;
    board.setPosition(Position(c.fen));
    Perft perft(c.maxDepth());
    EXPECT_EQ(perft.count(board, c.maxDepth()), c.counts.back()) << c.fen;
}

// Range leaves out its end: indices 0 to 5 run, and a file with fewer than six cases fails
// ASSERT_LT.
INSTANTIATE_TEST_SUITE_P(Positions, DeepPerft, ::testing::Range(0, 6));

}  // namespace
}  // namespace tarnvale::perft
