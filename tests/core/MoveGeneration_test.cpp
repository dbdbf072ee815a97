/*
 * Checks which moves the board's generators write, in what order and with which encoding. A test
 * sets up a position, runs one generator through words, and compares either the raw move words or
 * the coordinate texts made from them. For completeness, the list of legal moves is set against
 * pseudo-legal moves filtered by leavesKingSafe, which plays each move, asks whether the king is
 * attacked and takes the move back. Several expectations are exact sequences, so a change in
 * generation order fails here even if the set of moves stays the same.
 */
#include <gtest/gtest.h>

#include "TestBoards.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"

namespace tarnvale {
namespace {

using test::boardOf;

// "e2e4", with the promotion letter in lower case: "b7a8q".
std::string coord(Move m) {
    std::string s = std::string(Squares::NAME[moveFrom(m)]) + Squares::NAME[moveTo(m)];
    // Lower-casing the piece name gives both colours the same letter: code 7 and code 15 each end
    // in "q".
    if (movePromotion(m) != 0)
        s += static_cast<char>(std::tolower(Pieces::UPPER_NAME[movePromotion(m)][0]));
    return s;
}

// CAPTURES and NON_CAPTURES together form the pseudo-legal list of a side that is not in check;
// EVASIONS takes their place when it is.
enum class Gen { CAPTURES, QUIES, NON_CAPTURES, EVASIONS, LEGAL };

// Returns just the part from start to the end index reported by the generator. The buffer is
// filled with NO_MOVE first, so that a write below start can be noticed.
std::vector<Move> words(Board& board, Gen gen, int start = 0) {
    std::array<Move, MAX_GENERATED_MOVES> moves;
    moves.fill(NO_MOVE);
    int end = start;
    switch (gen) {
        case Gen::CAPTURES:
            end = board.generateCaptures(moves.data(), start);
            break;
        case Gen::QUIES:
            end = board.generateQuies(moves.data(), start);
            break;
        case Gen::NON_CAPTURES:
            end = board.generateNonCaptures(moves.data(), start);
            break;
        case Gen::EVASIONS:
            end = board.generateCheckEvasions(moves.data(), start);
            break;
        case Gen::LEGAL:
            end = board.generateLegalMoves(moves.data(), start);
            break;
    }
    for (int i = 0; i < start; ++i) EXPECT_EQ(moves[i], NO_MOVE) << "written below start";
    return {moves.begin() + start, moves.begin() + end};
}

std::vector<std::string> texts(Board& board, Gen gen) {
    std::vector<std::string> result;
    for (Move m : words(board, gen)) result.push_back(coord(m));
    return result;
}

using Texts = std::vector<std::string>;

// Independent legality oracle: after the move the mover's king is not attacked.
bool leavesKingSafe(Board& board, Move m) {
    // Read before the move, because doMove hands the turn to the other side.
    const Side mover = board.getSide();
    // A refused move has not been played, so there is nothing to undo.
    if (!board.doMove(m)) return false;
    const bool safe = mover == WHITE ? !board.isAttackedByBlack(board.getWhiteKingSq())
                                     : !board.isAttackedByWhite(board.getBlackKingSq());
    // The attack question must be answered before the move is taken back.
    board.undoMove();
    return safe;
}

// Pawns come first, from the a-file to the h-file with the single step before the double one, then
// the knights by origin square. That makes 16 pawn moves and 4 knight moves.
TEST(MoveGeneration, StartPositionQuietMovesInOrder) {
    Board board;
    EXPECT_EQ(
        texts(board, Gen::NON_CAPTURES),
        (Texts{"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
               "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}));
    EXPECT_TRUE(words(board, Gen::CAPTURES).empty());
    EXPECT_TRUE(words(board, Gen::QUIES).empty());
    // A quiet move carries captured code 0, and a plain double step has no special flag.
    for (Move m : words(board, Gen::NON_CAPTURES)) {
        EXPECT_EQ(moveCaptured(m), 0);
        EXPECT_FALSE(isSpecial(m));
    }
}

TEST(MoveGeneration, BlackQuietMovesInOrder) {
    Board board = boardOf("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(
        texts(board, Gen::NON_CAPTURES),
        (Texts{"a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6", "d7d5", "e7e6", "e7e5",
               "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6"}));
}

// The returned index counts from the start of the buffer, not from start: 7 + 20 moves gives 27,
// and no captures gives back 7.
TEST(MoveGeneration, WritesFromStartAndReturnsEnd) {
    Board board;
    std::array<Move, MAX_GENERATED_MOVES> moves{};
    EXPECT_EQ(board.generateNonCaptures(moves.data(), 7), 27);
    EXPECT_EQ(board.generateCaptures(moves.data(), 7), 7);
    EXPECT_EQ(board.generateLegalMoves(moves.data(), 7), 27);
    EXPECT_EQ(words(board, Gen::LEGAL, 7).size(), 20u);
}

// The order is queen, knight, bishop, rook for each target square. A promotion without capture
// counts as a non-capture, and generateQuies writes the queen alone.
TEST(MoveGeneration, PromotionOrder) {
    Board board = boardOf("n1r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(texts(board, Gen::CAPTURES),
              (Texts{"b7a8q", "b7a8n", "b7a8b", "b7a8r", "b7c8q", "b7c8n", "b7c8b", "b7c8r"}));
    EXPECT_EQ(texts(board, Gen::QUIES), (Texts{"b7a8q", "b7c8q"}));
    const Texts quiet = texts(board, Gen::NON_CAPTURES);
    ASSERT_GE(quiet.size(), 4u);
    EXPECT_EQ(Texts(quiet.begin(), quiet.begin() + 4), (Texts{"b7b8q", "b7b8n", "b7b8b", "b7b8r"}));

    const std::vector<Move> caps = words(board, Gen::CAPTURES);
    // White's codes are 7, 2, 5 and 6; Black's further down are each 8 higher. The captured code
    // follows the target square: 10 for the knight on a8, 14 for the rook on c8.
    EXPECT_EQ(movePromotion(caps[0]), 7);
    EXPECT_EQ(movePromotion(caps[1]), 2);
    EXPECT_EQ(movePromotion(caps[2]), 5);
    EXPECT_EQ(movePromotion(caps[3]), 6);
    EXPECT_EQ(moveCaptured(caps[0]), 10);
    EXPECT_EQ(moveCaptured(caps[4]), 14);

    Board black = boardOf("4k3/8/8/8/8/8/6p1/4K2R b K - 0 1");
    const std::vector<Move> blackCaps = words(black, Gen::CAPTURES);
    // The quiet step to g1 is possible too but must not be among the captures, so four words
    // remain.
    ASSERT_EQ(blackCaps.size(), 4u);
    EXPECT_EQ(coord(blackCaps[0]), "g2h1q");
    EXPECT_EQ(movePromotion(blackCaps[0]), 15);
    EXPECT_EQ(movePromotion(blackCaps[1]), 10);
    EXPECT_EQ(movePromotion(blackCaps[2]), 13);
    EXPECT_EQ(movePromotion(blackCaps[3]), 14);
}

TEST(MoveGeneration, CaptureOrder) {
    // e.p. first, then the two pawn sweeps, then knights, bishops, rooks, queens, king.
    Board board = boardOf("r3k2r/8/8/3pP3/1n2b3/2n2Q2/1P1N4/R3K2R w KQkq d6 0 1");
    EXPECT_EQ(texts(board, Gen::CAPTURES),
              (Texts{"e5d6", "b2c3", "d2e4", "a1a8", "h1h8", "f3c3", "f3e4"}));
    const std::vector<Move> caps = words(board, Gen::CAPTURES);
    // The low bits hold the origin shifted by 6 and the target: 36 is e5 and 43 is d6, the square
    // behind the captured pawn.
    EXPECT_EQ(caps[0], 0x2091000 | (36 << 6) | 43);
    EXPECT_TRUE(isEpCapture(caps[0]));
    EXPECT_EQ(moveCaptured(caps[1]), 10);

    Board black = boardOf("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
    // Black's counterpart: 28 is e4 and 19 is d3.
    EXPECT_EQ(words(black, Gen::CAPTURES), (std::vector<Move>{0x2019000 | (28 << 6) | 19}));
}

// With a target on both sides, the capture on e4 is written before the one on c4.
TEST(MoveGeneration, BlackPawnSweepsGoTowardHFileFirst) {
    Board board = boardOf("4k3/8/8/3p4/2N1N3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(texts(board, Gen::CAPTURES), (Texts{"d5e4", "d5c4"}));
}

TEST(MoveGeneration, PawnSteps) {
    // c2 blocked on c3: nothing; d2 free on d3 but not on d4: single step only.
    Board board = boardOf("4k3/8/8/8/3n4/2n5/2PP4/4K3 w - - 0 1");
    const Texts quiet = texts(board, Gen::NON_CAPTURES);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "d2d3"), 1);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "d2d4"), 0);
    // A piece on c3 stops the double step as well, although c4 is empty.
    for (const std::string& m : quiet) EXPECT_NE(m.substr(0, 2), "c2");
    // No double step from beyond the second rank.
    Board third = boardOf("4k3/8/8/8/8/4P3/8/4K3 w - - 0 1");
    EXPECT_EQ(texts(third, Gen::NON_CAPTURES)[0], "e3e4");
    // The king's step directly after e3e4 shows that no e3e5 was written.
    EXPECT_EQ(texts(third, Gen::NON_CAPTURES)[1], "e1d1");
}

TEST(MoveGeneration, Castling) {
    // Both rights, f1 and g1 empty, d1 occupied: only the king side.
    Board kingSide = boardOf("4k3/8/8/8/8/8/8/R2QK2R w KQ - 0 1");
    std::vector<Move> quiet = words(kingSide, Gen::NON_CAPTURES);
    // Castling words come at the very end of the list, the king side before the queen side.
    EXPECT_EQ(quiet.back(), WKSC_MOVE);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), WQSC_MOVE), 0);

    // Written also when the king is in check or passes an attacked square; doMove decides.
    Board both = boardOf("r3k2r/8/8/8/8/2n5/8/R3K2R w KQkq - 0 1");
    quiet = words(both, Gen::NON_CAPTURES);
    ASSERT_GE(quiet.size(), 2u);
    EXPECT_EQ(quiet[quiet.size() - 2], WKSC_MOVE);
    EXPECT_EQ(quiet.back(), WQSC_MOVE);
    // The knight on c3 attacks d1, which the king would cross on its way to c1. The word is
    // generated all the same and drops out only in the legal list.
    const std::vector<Move> legal = words(both, Gen::LEGAL);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), WKSC_MOVE), 1);
    EXPECT_EQ(std::count(legal.begin(), legal.end(), WQSC_MOVE), 0);  // d1 attacked

    Board checked = boardOf("4k3/8/8/8/8/8/8/R3K2r w Q - 0 1");
    quiet = words(checked, Gen::NON_CAPTURES);
    // The rook on h1 gives check along the first rank, yet the castling word is still written.
    EXPECT_EQ(quiet.back(), WQSC_MOVE);

    Board black = boardOf("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    quiet = words(black, Gen::NON_CAPTURES);
    ASSERT_GE(quiet.size(), 2u);
    EXPECT_EQ(quiet[quiet.size() - 2], BKSC_MOVE);
    EXPECT_EQ(quiet.back(), BQSC_MOVE);

    Board noRights = boardOf("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    quiet = words(noRights, Gen::NON_CAPTURES);
    for (Move m : quiet) EXPECT_FALSE(isCastling(m));
}

TEST(MoveGeneration, DoubleCheckGivesKingStepsOnly) {
    // Rook e1 and knight f3 check g1. h1 lies on the rook's line: never written, although
    // the king on g1 still shields it.
    Board board = boardOf("k7/8/8/8/8/2B2n2/8/4r1K1 w - - 0 1");
    // The bishop could take the rook on e1 over d2, but the knight's check would remain. The rook
    // guards f1 and the knight guards h2, which leaves f2 and g2.
    EXPECT_EQ(texts(board, Gen::EVASIONS), (Texts{"g1f2", "g1g2"}));
}

TEST(MoveGeneration, EvasionOrder) {
    // Rook h4 checks a4; the knight b5 is pinned by the bishop d7.
    Board board = boardOf("4k3/3b4/8/1N6/K6r/3P1NP1/2P5/4B3 w - - 0 1");
    // King steps come first, then captures of the checker, then blocks square by square from the
    // king towards the checker: b4, c4, d4, g4. On d4 the knight precedes the pawn.
    EXPECT_EQ(texts(board, Gen::EVASIONS), (Texts{"a4a3", "a4b3", "a4a5", "g3h4", "f3h4", "e1b4",
                                                  "c2c4", "f3d4", "d3d4", "g3g4"}));
    // Here each evasion passes the legality filter, so the order is untouched.
    EXPECT_EQ(words(board, Gen::LEGAL), words(board, Gen::EVASIONS));
}

TEST(MoveGeneration, EvasionPromotions) {
    Board board = boardOf("r6K/1P6/8/8/8/8/8/k7 w - - 0 1");
    // Taking the rook on a8 and blocking on b8 both promote, so each is written in four versions
    // after the king's steps.
    EXPECT_EQ(texts(board, Gen::EVASIONS), (Texts{"h8g7", "h8h7", "b7a8q", "b7a8n", "b7a8b",
                                                  "b7a8r", "b7b8q", "b7b8n", "b7b8b", "b7b8r"}));
    Board black = boardOf("K7/8/8/8/8/8/1p6/R6k b - - 0 1");
    EXPECT_EQ(texts(black, Gen::EVASIONS), (Texts{"h1g2", "h1h2", "b2a1q", "b2a1n", "b2a1b",
                                                  "b2a1r", "b2b1q", "b2b1n", "b2b1b", "b2b1r"}));
    // Index 2 is the first word after the two king steps.
    EXPECT_EQ(movePromotion(words(black, Gen::EVASIONS)[2]), 15);
}

TEST(MoveGeneration, EnPassantEvasion) {
    // d7-d5 checks e4; c5 takes e.p., the e5 pawn is pinned on the file and does not.
    Board board = boardOf("k3r3/8/8/2PpP3/4K3/8/8/8 w - d6 0 1");
    const std::vector<Move> evasions = words(board, Gen::EVASIONS);
    // The target d6 differs from the checker's square d5. A generator that looked only for
    // captures landing on d5 would miss this move.
    const Move cxd6 = 0x2091000 | (34 << 6) | 43;
    const Move exd6 = 0x2091000 | (36 << 6) | 43;
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), cxd6), 1);
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), exd6), 0);
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), makeMove(28, 35, 3, 9)), 1);  // Kxd5

    // The pawn on d4 checks e5, and e4 takes it in passing on d3.
    Board black = boardOf("8/8/8/4k3/3Pp3/8/8/K7 b - d3 0 1");
    const std::vector<Move> blackEvasions = words(black, Gen::EVASIONS);
    EXPECT_EQ(std::count(blackEvasions.begin(), blackEvasions.end(), 0x2019000 | (28 << 6) | 19),
              1);
}

TEST(MoveGeneration, InterpositionByDoubleStep) {
    // Bishop a5 checks e1 over d2, c3, b4: the pawn c2 blocks on c3.
    Board board = boardOf("4k3/8/8/b7/8/8/2P5/4K3 w - - 0 1");
    const Texts evasions = texts(board, Gen::EVASIONS);
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), "c2c3"), 1);
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), "c2c4"), 0);
    // Rook h4 checks a4: b2-b4 blocks, b2-b3 does not.
    Board rank = boardOf("4k3/8/8/8/K6r/8/1P6/8 w - - 0 1");
    const Texts rankEvasions = texts(rank, Gen::EVASIONS);
    EXPECT_EQ(std::count(rankEvasions.begin(), rankEvasions.end(), "b2b4"), 1);
    // Only b4 lies between a4 and h4, so the double step helps where the single step does not.
    EXPECT_EQ(std::count(rankEvasions.begin(), rankEvasions.end(), "b2b3"), 0);
}

// With no legal move the start index comes back unchanged, in check or not. The result alone does
// not tell mate from stalemate.
TEST(MoveGeneration, MateAndStalemateGiveNothing) {
    Board mate = boardOf("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    std::array<Move, MAX_GENERATED_MOVES> moves{};
    EXPECT_EQ(mate.generateLegalMoves(moves.data(), 3), 3);
    Board stalemate = boardOf("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(stalemate.generateLegalMoves(moves.data(), 0), 0);
}

TEST(MoveGeneration, LegalMovesKeepOrderAndDropRefusedMoves) {
    // The knight e2 is pinned: its moves are refused and replaced by the last entries.
    Board board = boardOf("k3r3/8/8/8/8/8/P3N3/4K3 w - - 0 1");
    std::vector<Move> pseudo = words(board, Gen::CAPTURES);
    const std::vector<Move> quiet = words(board, Gen::NON_CAPTURES);
    pseudo.insert(pseudo.end(), quiet.begin(), quiet.end());
    const std::vector<Move> legal = words(board, Gen::LEGAL);
    // The list starts as two pawn moves, six knight moves and four king steps. Each refused knight
    // move is overwritten by the current last entry and that entry is tried next, so the king's
    // steps end up in reverse order: f2, d2, f1, d1.
    EXPECT_EQ(Texts(texts(board, Gen::LEGAL)),
              (Texts{"a2a3", "a2a4", "e1f2", "e1d2", "e1f1", "e1d1"}));
    for (Move m : legal) EXPECT_TRUE(leavesKingSafe(board, m)) << coord(m);
    EXPECT_LT(legal.size(), pseudo.size());
}

// The test sorts the generated texts before comparing, so the expected list must be in sorted
// order.
struct OddPosition {
    const char* fen;
    std::vector<std::string> legal;  // sorted
};

TEST(MoveGeneration, PositionsOnlyATextCanProduce) {
    const std::vector<OddPosition> cases = {
        // Three checkers: rook e8, bishop b5, knight g1. e2-e1 hides behind the king itself.
        {"4r2k/8/8/1b6/8/8/4K3/6n1 w - - 0 1", {"e2d1", "e2d2", "e2f2"}},
        // The e.p. capture of the checking pawn opens the bishop's diagonal to c4.
        // Kxd5 is illegal too: the bishop guards d5.
        {"4k3/5b2/8/3pP3/2K5/8/8/8 w - d6 0 1",
         {"c4b3", "c4b4", "c4b5", "c4c3", "c4c5", "c4d3", "c4d4"}},
    };
    for (const OddPosition& c : cases) {
        Board board = boardOf(c.fen);
        // The evasion generator does write illegal moves in these positions. Its output must not
        // be taken as legal without the filter behind generateLegalMoves.
        EXPECT_GT(words(board, Gen::EVASIONS).size(), c.legal.size()) << "an illegal evasion";
        Texts legal = texts(board, Gen::LEGAL);
        std::sort(legal.begin(), legal.end());
        EXPECT_EQ(legal, c.legal) << c.fen;
        for (Move m : words(board, Gen::LEGAL)) EXPECT_TRUE(leavesKingSafe(board, m)) << coord(m);
    }
}

TEST(MoveGeneration, LegalMovesAreExactlyTheSafeMoves) {
    // Every pseudo-legal move that keeps the king safe is listed, and nothing else.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/8/8/1k6/3Pp3/8/8/4KR2 b - d3 0 1",
        "8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1",
    };
    // In the last position d5xe6 removes both pawns from the fifth rank and opens it from the rook
    // on h5 to the king on a5. No single pinned piece reveals that.
    for (const char* fen : fens) {
        Board board = boardOf(fen);
        const uint64_t key = board.getKey();
        std::vector<Move> legal = words(board, Gen::LEGAL);
        // Building the legal list must leave the position as it was, or the lists below would
        // belong to another one.
        EXPECT_EQ(board.getKey(), key);
        std::vector<Move> pseudo =
            board.isChecked() ? words(board, Gen::EVASIONS) : words(board, Gen::CAPTURES);
        if (!board.isChecked()) {
            const std::vector<Move> quiet = words(board, Gen::NON_CAPTURES);
            pseudo.insert(pseudo.end(), quiet.begin(), quiet.end());
        }
        std::vector<Move> safe;
        for (Move m : pseudo)
            if (leavesKingSafe(board, m)) safe.push_back(m);
        // The legal list need not keep generation order, so both sides are sorted. They stay
        // vectors, so a move listed twice would still be noticed.
        std::sort(legal.begin(), legal.end());
        std::sort(safe.begin(), safe.end());
        EXPECT_EQ(legal, safe) << fen;
    }
}

}  // namespace
}  // namespace tarnvale
