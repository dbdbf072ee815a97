#include <gtest/gtest.h>

#include "TestBoards.h"

#include <string>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Position.h"

using namespace tarnvale;
using tarnvale::test::boardOf;
using tarnvale::test::sq;

namespace {

// Knights out and back: the position of four plies before returns.
void shuffleKnights(Board& b) {
    ASSERT_TRUE(b.doMove(makeMove(sq("g1"), sq("f3"), 2)));
    ASSERT_TRUE(b.doMove(makeMove(sq("g8"), sq("f6"), 10)));
    ASSERT_TRUE(b.doMove(makeMove(sq("f3"), sq("g1"), 2)));
    ASSERT_TRUE(b.doMove(makeMove(sq("f6"), sq("g8"), 10)));
}

TEST(DrawRules, BareKings) {
    const Board kings = boardOf("8/8/4k3/8/8/2K5/8/8 w - - 0 1");
    EXPECT_TRUE(kings.drawnByInsufficientMaterial());
    EXPECT_TRUE(kings.isDrawn());
    for (const char* fen : {"8/8/4k3/8/8/2K5/8/6N1 w - - 0 1", "8/8/4k3/8/8/2K5/8/6b1 w - - 0 1",
                            "8/8/4k3/8/8/2K5/6P1/8 w - - 0 1"}) {
        const Board b = boardOf(fen);
        EXPECT_FALSE(b.drawnByInsufficientMaterial()) << fen;
        EXPECT_FALSE(b.isDrawn()) << fen;
    }
}

TEST(DrawRules, SecondAndThirdOccurrence) {
    Board b;
    EXPECT_FALSE(b.isDrawn());
    shuffleKnights(b);
    EXPECT_EQ(4, b.getIdle());
    EXPECT_TRUE(b.isDrawn());
    EXPECT_FALSE(b.drawnBy3xRepetition());
    shuffleKnights(b);
    EXPECT_TRUE(b.isDrawn());
    EXPECT_TRUE(b.drawnBy3xRepetition());
    // one ply later the position is new again
    ASSERT_TRUE(b.doMove(makeMove(sq("b1"), sq("c3"), 2)));
    EXPECT_FALSE(b.isDrawn());
    EXPECT_FALSE(b.drawnBy3xRepetition());
}

TEST(DrawRules, RepetitionNeedsFourIdlePliesForTheSearch) {
    // two passes repeat the position after two plies
    for (int idle : {1, 2}) {
        Board b = boardOf("4k3/8/8/8/8/8/4P3/4K3 w - - " + std::to_string(idle) + " 1");
        b.doNullMove();
        b.doNullMove();
        EXPECT_EQ(idle + 2, b.getIdle());
        EXPECT_EQ(idle + 2 >= 4, b.isDrawn()) << idle;
    }
}

TEST(DrawRules, FiftyMovesBoundary) {
    const Board at100 = boardOf("4k3/8/8/8/8/8/4P3/4K3 w - - 100 80");
    EXPECT_FALSE(at100.drawnBy50MovesRule());
    EXPECT_FALSE(at100.isDrawn());  // a single state: no repetition to find
    const Board at101 = boardOf("4k3/8/8/8/8/8/4P3/4K3 w - - 101 80");
    EXPECT_TRUE(at101.drawnBy50MovesRule());
    EXPECT_TRUE(at101.isDrawn());
    EXPECT_FALSE(at101.drawnBy3xRepetition());

    // at 100 the search decides by repetition
    Board b = boardOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 96 60");
    shuffleKnights(b);
    EXPECT_EQ(100, b.getIdle());
    EXPECT_FALSE(b.drawnBy50MovesRule());
    EXPECT_TRUE(b.isDrawn());
    ASSERT_TRUE(b.doMove(makeMove(sq("b1"), sq("c3"), 2)));
    EXPECT_TRUE(b.drawnBy50MovesRule());
    EXPECT_TRUE(b.isDrawn());
}

TEST(DrawRules, RepetitionWalkStaysWithinTheChain) {
    // the largest halfmove count a description can give
    const Board max = boardOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2147483647 1");
    EXPECT_FALSE(max.drawnBy3xRepetition());
    EXPECT_TRUE(max.isDrawn());
    // a count far beyond the chain: the walk ends at the first state
    Board b = boardOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2147483000 1");
    shuffleKnights(b);
    EXPECT_FALSE(b.drawnBy3xRepetition());
    shuffleKnights(b);
    EXPECT_TRUE(b.drawnBy3xRepetition());
}

// The largest counters a description can give go on counting: the fifty-move rule still holds
// and move numbers never turn negative.
TEST(DrawRules, CountersFromADescriptionNeverWrap) {
    Board b = boardOf("6k1/8/8/8/8/8/8/R5K1 w - - 2147483647 1073741824");
    ASSERT_TRUE(b.doMove(makeMove(sq("a1"), sq("a2"), 6)));
    EXPECT_EQ(b.getIdle(), int64_t{2147483648});
    EXPECT_EQ(b.getPly(), int64_t{2147483647});
    EXPECT_TRUE(b.drawnBy50MovesRule());
    ASSERT_TRUE(b.doMove(makeMove(sq("g8"), sq("g7"), 11)));
    EXPECT_EQ(b.getPly(), int64_t{2147483648});
    const Move line[] = {makeMove(sq("a2"), sq("a7"), 6), makeMove(sq("g7"), sq("g6"), 11)};
    EXPECT_EQ(Moves::toPvString(line, b, true), "1073741825. Ra7+ Kg6");
    EXPECT_EQ(Position(b).toString(6, 0), "8/6k1/8/8/8/8/R7/6K1 w - - 2147483649 1073741825");
}

TEST(DrawRules, MaterialQueries) {
    // white king and pawn against a queen
    const Board w = boardOf("q3k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(w.hasAnyNonPawn());
    EXPECT_EQ(1, w.getMaxNonPawns());
    const Board b = boardOf("q3k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    EXPECT_TRUE(b.hasAnyNonPawn());
    const Board start;
    EXPECT_TRUE(start.hasAnyNonPawn());
    EXPECT_EQ(7, start.getMaxNonPawns());
    EXPECT_EQ(3, boardOf("r3k3/8/8/8/8/8/8/RN2K2B w - - 0 1").getMaxNonPawns());
}

}  // namespace
