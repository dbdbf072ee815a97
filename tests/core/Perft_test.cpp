#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Perft.h"
#include "StandardPerft.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

namespace tarnvale::perft {
namespace {

constexpr uint64_t LEAF_LIMIT = 5'000'000;

TEST(PerftFile, HoldsTheSixPositions) {
    ASSERT_EQ(standardCases().size(), 6u);
    ASSERT_EQ(std::size(STANDARD_POSITIONS), standardCases().size());
    for (const PerftCase& c : standardCases()) EXPECT_GE(c.maxDepth(), 5) << c.fen;
    EXPECT_EQ(parsePerftLine("8/8/8/8/8/8/8/K6k w - - 0 1 ;D1 3 ;D2 9").counts,
              (std::vector<uint64_t>{3, 9}));
}

class StandardPerft : public ::testing::TestWithParam<StandardPosition> {};

// Every depth of the file up to a few million leaves; the deeper counts are a slow test.
TEST_P(StandardPerft, MatchesPublishedCounts) {
    ASSERT_LT(GetParam().line, standardCases().size());
    const PerftCase& c = standardCases()[GetParam().line];
    Board board;
    board.setPosition(Position(c.fen));
    const uint64_t key = board.getKey();
    const std::string before = Position(board).toString();
    Perft perft(c.maxDepth());
    for (int depth = 1; depth <= c.maxDepth() && c.counts[depth - 1] <= LEAF_LIMIT; ++depth)
        EXPECT_EQ(perft.count(board, depth), c.counts[depth - 1]) << c.fen << " depth " << depth;
    EXPECT_EQ(board.getKey(), key);
    EXPECT_EQ(Position(board).toString(), before);
    EXPECT_FALSE(board.canUndoMove());
}

INSTANTIATE_TEST_SUITE_P(Positions, StandardPerft, ::testing::ValuesIn(STANDARD_POSITIONS),
                         positionName);

// Known sums for positions whose e.p., promotion and castling cases trip generators.
TEST(Perft, TrickyPositions) {
    struct Case {
        const char* fen;
        int depth;
        uint64_t nodes;
    };
    const Case cases[] = {
        {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},          // e.p. discovered check
        {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},         // e.p. into check
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},        // e.p. capture checks
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},              // castling gives check
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},              // long castling gives check
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},  // castling rights
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},   // castling prevented
        {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},          // promote out of check
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},        // discovered check
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},              // promotion gives check
        {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},                // underpromotion
        {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},                 // self stalemate
        {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},              // stalemate and checkmate
        {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},            // double check
    };
    Perft perft(7);
    for (const Case& c : cases) {
        Board board;
        board.setPosition(Position(c.fen));
        EXPECT_EQ(perft.count(board, c.depth), c.nodes) << c.fen;
    }
}

TEST(Perft, DivideSplitsTheCount) {
    Board board;
    Perft perft(3);
    const auto split = perft.divide(board, 3);
    ASSERT_EQ(split.size(), 20u);
    uint64_t sum = 0;
    for (const auto& [move, nodes] : split) sum += nodes;
    EXPECT_EQ(sum, 8902u);
    EXPECT_EQ(perft.count(board, 0), 1u);
}

}  // namespace
}  // namespace tarnvale::perft
