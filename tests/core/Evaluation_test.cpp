/*
 * Pins the board's evaluation of hand-written positions to exact numbers. The gap between
 * getAccurateScore and getScore, turned to White's view, is compared with sums of single terms
 * spelled out in tables. Other tests cover the pawn masks, the window that decides which of the
 * two scores eval returns, colour-swapped twins of a position, and a board played forward against
 * one set up afresh. Pawn scores pass through Board::ptable, so a repeated call can be answered
 * from there.
 */
#include <gtest/gtest.h>

#include "TestBoards.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"

using namespace tarnvale;
using tarnvale::test::boardOf;

namespace {

// The positional part of the evaluation, from White's view.
int32_t positional(const Board& b) {
    // Both scores are seen from the side to move, hence the flip for Black: two black bishops with
    // Black to move give d = 10 and a result of -10.
    const int32_t d = b.getAccurateScore() - b.getScore();
    return b.getSide() == WHITE ? d : -d;
}

// The same position with colours exchanged and the board turned upside down.
std::string mirror(const std::string& fen) {
    // Splits at single spaces. The text must have six fields, since fields[5] is read below
    // without a check.
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= fen.size()) {
        const size_t end = fen.find(' ', start);
        fields.push_back(fen.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Digits are not upper case and toupper leaves them alone, so the counts of empty squares
    // survive.
    auto swapCase = [](std::string s) {
        for (char& c : s) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
        return s;
    };
    std::vector<std::string> ranks;
    start = 0;
    for (;;) {
        const size_t end = fields[0].find('/', start);
        ranks.push_back(
            swapCase(fields[0].substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string board;
    // Ranks are joined last to first, which turns the board upside down; files keep their place.
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it)
        board += (board.empty() ? "" : "/") + *it;
    std::string rights;
    // Walking the fixed order KQkq keeps the result in that order: "KQ" becomes "kq". No match
    // leaves it empty, and "-" is written instead.
    for (char c : std::string("KQkq")) {
        const char other = std::isupper(c) ? std::tolower(c) : std::toupper(c);
        if (fields[2].find(other) != std::string::npos) rights += c;
    }
    std::string ep = fields[3];
    // Only the rank changes, so f6 becomes f3.
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return board + " " + (fields[1] == "w" ? "b" : "w") + " " + (rights.empty() ? "-" : rights) +
           " " + ep + " " + fields[4] + " " + fields[5];
}

// Bit 0 is a1 and each rank adds 8: e4 is 4 + 8 * 3 = 28.
Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= Bitboard{1} << ((n[0] - 'a') + 8 * (n[1] - '1'));
    return b;
}

// A passed cone starts on the pawn's own square, widens by one file per rank and ends one rank
// before the last. From h2 (15) and a7 (48) it is cut off at the board edge.
TEST(PawnMasks, ConesAndBackwardSupport) {
    EXPECT_EQ(squares({"e4", "d5", "e5", "f5", "c6", "d6", "e6", "f6", "g6", "b7", "c7", "d7", "e7",
                       "f7", "g7", "h7"}),
              Board::WP_PASSED[E4]);
    EXPECT_EQ(squares({"e4", "d3", "e3", "f3", "c2", "d2", "e2", "f2", "g2"}),
              Board::BP_PASSED[E4]);
    EXPECT_EQ(squares({"h2", "g3", "h3", "f4", "g4", "h4", "e5", "f5", "g5", "h5", "d6",
                       "e6", "f6", "g6", "h6", "c7", "d7", "e7", "f7", "g7", "h7"}),
              Board::WP_PASSED[15]);
    EXPECT_EQ(squares({"a7", "a6", "b6", "a5", "b5", "c5", "a4", "b4", "c4", "d4", "a3",
                       "b3", "c3", "d3", "e3", "a2", "b2", "c2", "d2", "e2", "f2"}),
              Board::BP_PASSED[48]);
    // On c7 (50) and c2 (10) only the pawn's own square is left of the cone.
    EXPECT_EQ(squares({"c7"}), Board::WP_PASSED[50]);
    EXPECT_EQ(squares({"c2"}), Board::BP_PASSED[10]);
    // Covers the own file behind the pawn and the neighbour files up to its own rank. The squares
    // d8, e8 and f8 belong to the expected mask too.
    EXPECT_EQ(squares({"d1", "e1", "f1", "d2", "e2", "f2", "d3", "e3", "f3", "d4", "f4", "d8", "e8",
                       "f8"}),
              Board::WP_BACKWARD[E4]);
    EXPECT_EQ(squares({"d1", "e1", "f1", "d4", "f4", "d5", "e5", "f5", "d6", "e6", "f6", "d7", "e7",
                       "f7", "d8", "e8", "f8"}),
              Board::BP_BACKWARD[E4]);
    EXPECT_EQ(squares({"a1", "b1", "b2", "a8", "b8"}), Board::WP_BACKWARD[8]);
    for (Square s : {0, 7, 56, 63}) {
        EXPECT_EQ(0u, Board::WP_PASSED[s] | Board::BP_PASSED[s] | Board::WP_BACKWARD[s] |
                          Board::BP_BACKWARD[s]);
    }
}

// The expected value is in White's view, whichever side is to move.
struct Case {
    const char* fen;
    int32_t expected;
};

// Kings and pawns only: the positional part is the pawn-structure score.
TEST(Evaluation, PawnStructureTerms) {
    // The sums show the single terms: isolated -15, a backward pawn -23, or -8 when an enemy pawn
    // stands on its file, defended +10. A passed pawn on ranks 2 to 5 earns 0, 1, 2 and 5, and 50
    // on rank 7.
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", 0},
        // doubled twice, isolated thrice, passed on ranks 2, 3, 4
        {"7k/8/8/8/4P3/4P3/4P3/K7 w - - 0 1", -100 - 45 + 0 + 1 + 2},
        {"7k/4p3/4p3/4p3/8/8/8/K7 w - - 0 1", 142},
        // a2 is not backward: it guards b3, which it defends
        {"7k/8/8/8/8/1P6/P7/K7 w - - 0 1", 10 + 1},
        {"7k/p7/1p6/8/8/8/8/K7 w - - 0 1", -11},
        // a2 backward on a file without enemy pawns, b4 passed
        {"7k/8/8/8/1P6/8/P7/K7 w - - 0 1", -23 + 2},
        // a2 backward facing the a7 pawn; nobody passed; a7 isolated
        {"7k/p7/8/8/1P6/8/P7/K7 w - - 0 1", -8 + 15},
        {"7k/p7/8/1p6/8/8/P7/K7 b - - 0 1", 8 - 15},
        // d4 backward (e5 is ahead of it), e5 defended
        {"7k/8/8/4P3/3P4/8/8/K7 w - - 0 1", -23 + 2 + 10 + 5},
        {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", -15 + 50},
        {"7k/8/8/8/8/8/4p3/K7 b - - 0 1", 15 - 50},
        // blocked e-pawns: both isolated, neither passed
        {"7k/8/8/4p3/4P3/8/8/K7 w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        const Board b = boardOf(c.fen);
        EXPECT_EQ(c.expected, positional(b)) << c.fen;
        // The lookup relies on the call before it, which fills the entry. The entry is in White's
        // view as well, even with Black to move.
        EXPECT_EQ(c.expected, Board::ptable.lookup(b.getPawnKey())) << c.fen;
        EXPECT_EQ(c.expected, positional(b)) << "from the table: " << c.fen;
    }
}

TEST(Evaluation, BishopPairAndRooksOnFiles) {
    // The 14 for the black e6 pawn is 15 for being isolated less 1 for being passed on its third
    // rank. A rook earns 15 on an open file and 5 on a half-open one.
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K1B1B3 w - - 0 1", 10},  // same square colour still a pair
        {"7k/8/8/8/8/8/8/K1B5 w - - 0 1", 0},
        {"2b1b2k/8/8/8/8/8/8/K7 b - - 0 1", -10},
        {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", 15},
        {"4r2k/8/8/8/8/8/8/K7 w - - 0 1", -15},
        {"7k/8/4p3/8/8/8/8/K3R3 w - - 0 1", 14 + 5},   // half-open: black e6 is 14
        {"7k/8/8/8/8/8/4P3/K3R3 w - - 0 1", -15 + 0},  // own pawn on the file
        {"4r2k/8/8/8/8/4P3/8/K7 b - - 0 1", -14 - 5},
        {"3r2k1/8/8/8/8/8/8/R3K2R w - - 0 1", 15 + 15 - 15},
        {"3r3k/8/8/8/8/8/8/RB2BK1R b - - 0 1", 15 + 15 + 10 - 15},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, positional(boardOf(c.fen))) << c.fen;
}

TEST(Evaluation, LazyMarginOf200) {
    for (const char* fen : {"7k/8/8/8/8/8/8/K1B1B3 w - - 0 1", "7k/8/8/8/8/8/8/K1B1B3 b - - 0 1"}) {
        const Board b = boardOf(fen);
        const Score s = b.getScore();
        const Score full = b.getAccurateScore();
        // The bishop pair makes the two scores differ by 10. Were they equal, the checks below
        // could not tell which one eval returned.
        ASSERT_NE(s, full);
        // The full score is still computed when getScore lies exactly 200 outside the window; from
        // 201 on, getScore itself comes back.
        EXPECT_EQ(full, b.eval(s + 200, s + 300)) << fen;
        EXPECT_EQ(s, b.eval(s + 201, s + 301)) << fen;
        EXPECT_EQ(full, b.eval(s - 300, s - 200)) << fen;
        EXPECT_EQ(s, b.eval(s - 301, s - 201)) << fen;
        EXPECT_EQ(full, b.eval(s, s + 1)) << fen;
    }
    // extreme windows do not overflow
    const Board b = boardOf("7k/8/8/8/8/8/8/K1B1B3 w - - 0 1");
    EXPECT_EQ(b.getScore(), b.eval(2147483647, 2147483647));
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(b.getScore(), b.eval(-2147483647 - 1, -2147483647 - 1));
}

TEST(Evaluation, MirroredPositionsScoreTheSame) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/pp3ppp/8/3P4/2P5/8/P4PPP/4K3 b - - 0 1",
        "2r3k1/1p3ppp/p1n1p3/3pP3/P2P4/1PB2N2/5PPP/2R3K1 w - - 0 1",
        "6k1/5p2/6p1/8/7P/8/5PP1/6K1 b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    // Scores follow the side to move and the mirror swaps that side too, so the twins must be
    // equal, not opposite.
    for (const char* fen : fens) {
        const Board b = boardOf(fen);
        const Board m = boardOf(mirror(fen));
        EXPECT_EQ(b.getScore(), m.getScore()) << fen;
        EXPECT_EQ(b.getAccurateScore(), m.getAccurateScore()) << fen << " / " << mirror(fen);
    }
}

// The first capture removes the d7 pawn, so the pawn key has to be updated along the way. A key
// that drifted would fetch another structure's score from the table.
TEST(Evaluation, IncrementalBoardEvaluatesLikeAFreshOne) {
    Board b = boardOf("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // Nxd7 Nxd7 played on the board
    ASSERT_TRUE(b.doMove(makeMove(36, 51, 2, 9)));
    ASSERT_TRUE(b.doMove(makeMove(45, 51, 10, 2)));
    Board fresh;
    fresh.setPosition(Position(b));
    EXPECT_EQ(fresh.getPawnKey(), b.getPawnKey());
    EXPECT_EQ(fresh.getAccurateScore(), b.getAccurateScore());
}

}  // namespace
