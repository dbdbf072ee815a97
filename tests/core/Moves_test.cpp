/*
 * Tests how Moves builds move words from squares or text, judges them against a board, and writes
 * them back as notation and numbered lines. Tables of positions carry the expected word or the
 * exact refusal text. Refusals arrive as InvalidArgumentError and are turned into strings by
 * refusalOf, with "(accepted)" standing for no exception. Where a method may play moves on the
 * board while it works, a Snapshot taken before and after shows that the board was restored. Move
 * numbers, check marks and the mate test are covered along with the case of several threads
 * writing at once.
 */
#include "tarnvale/core/Moves.h"

#include <gtest/gtest.h>

#include "TestBoards.h"

#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {
namespace {

using test::boardOf;
using test::sq;

// Runs the call and returns the message of the exception, so that acceptance and refusal fit into
// one table column. Only InvalidArgumentError is caught; an exception of another type escapes and
// fails the test.
std::string refusalOf(auto&& call) {
    try {
        call();
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "(accepted)";
}

// The created word is thrown away; only the verdict counts here. Promotion 0 means that no piece
// was named.
std::string createError(const Board& board, std::string_view from, std::string_view to,
                        Piece promotion = 0) {
    return refusalOf([&] { Moves::create(sq(from), sq(to), promotion, board); });
}

std::string parseError(const Board& board, std::string_view text) {
    return refusalOf([&] { Moves::parse(text, board); });
}

// The board's position, side, rights, e.p. square, counters and chain tip.
struct Snapshot {
    // Copies the text and the key but keeps only a pointer to the state, so a snapshot is useful
    // just while its board lives.
    explicit Snapshot(const Board& b)
        : fen(Position(b).toString()), key(b.getKey()), state(b.getState()) {}
    // Compares member by member. The state is compared by address, so an undo has to lead back to
    // the very same chain entry, not to an equal one.
    bool operator==(const Snapshot&) const = default;
    std::string fen;
    uint64_t key;
    const BoardState* state;
};

// ---- building moves and legality reasons

TEST(MovesCreate, BuildsWords) {
    // The caller gives squares only: the moving piece, the captured piece and the special flags
    // are taken from the board.
    Board board;
    EXPECT_EQ(Moves::create(sq("e2"), sq("e4"), 0, board), makeMove(sq("e2"), sq("e4"), 1));
    EXPECT_EQ(Moves::create(sq("g1"), sq("f3"), 0, board), makeMove(sq("g1"), sq("f3"), 2));

    Board castle = boardOf("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The king's two-file step is turned into the complete castling word.
    EXPECT_EQ(Moves::create(sq("e1"), sq("g1"), 0, castle), WKSC_MOVE);
    EXPECT_EQ(Moves::create(sq("e1"), sq("c1"), 0, castle), WQSC_MOVE);
    Board blackCastle = boardOf("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_EQ(Moves::create(sq("e8"), sq("g8"), 0, blackCastle), BKSC_MOVE);
    EXPECT_EQ(Moves::create(sq("e8"), sq("c8"), 0, blackCastle), BQSC_MOVE);

    Board ep = boardOf("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(Moves::create(sq("e5"), sq("d6"), 0, ep), 0x2091000 | (sq("e5") << 6) | sq("d6"));
    Board promotion = boardOf("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // The arguments after the squares are the moving piece, the captured piece and the promotion:
    // pawn 1 takes knight 10 and becomes knight 2.
    EXPECT_EQ(Moves::create(sq("a7"), sq("b8"), 2, promotion),
              makeMove(sq("a7"), sq("b8"), 1, 10, 2));
}

TEST(MovesCreate, RefusalReasons) {
    // The promotion code includes the colour, and the reason "(accepted)" marks a legal move.
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        Piece promotion;
        const char* reason;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // The texts also fix which check speaks first. Promotion to 15 on e4 is refused for the piece,
    // not for the rank, while 7 on e3 is refused for the rank. For castling, the squares the king
    // crosses count: a bishop on c4 reaches f1 and forbids the king side, but a rook on b1 that
    // attacks only b8 does not stop Black's queen side, where a rook on d1 does.
    const Case cases[] = {
        {start, "e2", "e5", 0, "invalid pawn advance"},
        {start, "e2", "d3", 0, "cannot move pawn sideward without capturing"},
        {start, "g1", "g3", 0, "white knight cannot attack g3"},
        {start, "a1", "a3", 0, "white rook cannot attack a3"},
        {start, "e7", "e5", 0, "it's opponent's turn"},
        {start, "e1", "g1", 0, "white king side castling not legal"},
        {start, "e1", "c1", 0, "white queen side castling not legal"},
        {start, "d1", "d2", 0, "capturing own piece"},
        {start, "e2", "e4", 15, "promotion to invalid piece: 15"},
        {start, "e2", "e4", 3, "promotion to invalid piece: 3"},
        {start, "g1", "f3", 2, "only pawns may promote"},
        {start, "e2", "e3", 7, "promotion only on last rank"},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3", "e5", 0, "invalid pawn advance"},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e4", 0, "invalid pawn jump"},
        // The captured piece comes from the board: a blocked pawn "captures" straight ahead.
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", "e4", "e5", 0, "invalid pawn capture"},
        {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2", "e4", 0, "invalid pawn capture"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1", "g1", 0, "white king side castling not legal"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 0, "(accepted)"},
        {"4k3/8/8/8/1b6/8/8/4K2R w K - 0 1", "e1", "g1", 0, "cannot castle while begin checked"},
        {"4k3/8/8/8/8/8/8/b3K2R w K - 0 1", "e1", "g1", 0, "(accepted)"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 7, "only pawns may promote"},
        {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1", "g1", 0, "white king side castling not legal"},
        {"4k3/8/8/8/8/8/4p3/R3K3 w Q - 0 1", "e1", "c1", 0, "white queen side castling not legal"},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1", "c1", 0, "white queen side castling not legal"},
        {"r3k3/8/8/8/8/8/8/1R2K3 b q - 0 1", "e8", "c8", 0, "(accepted)"},
        {"r3k3/8/8/8/8/8/8/3RK3 b q - 0 1", "e8", "c8", 0, "black queen side castling not legal"},
        {"4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8", "g8", 0, "(accepted)"},
        {"4k2r/8/8/8/8/8/8/4KR2 b k - 0 1", "e8", "g8", 0, "black king side castling not legal"},
        // Castling words name their king: Black's cannot be played on White's turn.
        {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", "e8", "g8", 0, "it's opponent's turn"},
        // King safety.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "c3", 0, "illegal move"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e5", 0, "(accepted)"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "d2", 0, "illegal move"},
        {"4k3/8/8/8/8/8/4r3/3K4 w - - 0 1", "d1", "e1", 0, "illegal move"},
        {"4k3/8/8/8/8/8/8/3K3r w - - 0 1", "d1", "e1", 0, "illegal move"},
        {"4k3/4r3/8/8/4K3/8/8/8 w - - 0 1", "e4", "e3", 0, "illegal move"},
        {"4k3/4r3/8/8/4K3/8/8/8 w - - 0 1", "e4", "d3", 0, "(accepted)"},
        {"4k3/4r3/8/b7/8/8/3B4/4K3 w - - 0 1", "d2", "e3", 0, "illegal move"},
        {"4k3/4r3/8/8/8/8/3B4/4K3 w - - 0 1", "d2", "e3", 0, "(accepted)"},
        {"4k3/4r3/8/8/8/8/3B4/4K3 w - - 0 1", "d2", "c3", 0, "illegal move"},
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5", "d6", 0, "(accepted)"},
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5", "d6", 0, "illegal move"},
        {"4k3/8/8/8/1b6/2n5/8/4K3 w - - 0 1", "e1", "f2", 0, "(accepted)"},
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "d2", "b1", 0, "illegal move"},
        {"4k3/8/8/8/1b6/2n5/3N4/4K3 w - - 0 1", "d2", "b1", 0, "(accepted)"},
        {"4k3/8/8/8/1b6/5n2/8/R3K3 w - - 0 1", "a1", "a4", 0, "illegal move"},
        // Promotions: a pawn never stands on its last rank.
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7", "e8", 0, "missing promotion piece"},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7", "e8", 6, "(accepted)"},
        {"4K3/8/8/8/8/8/k3p3/8 b - - 0 1", "e2", "e1", 0, "missing promotion piece"},
        {"4K3/8/8/8/8/8/k3p3/8 b - - 0 1", "e2", "e1", 7, "promotion to invalid piece: 7"},
        {"4K3/8/8/8/8/8/k3p3/8 b - - 0 1", "e2", "e1", 13, "(accepted)"},
    };
    // Each case gets its own board, so no outcome depends on the row before it.
    for (const Case& c : cases) {
        Board board = boardOf(c.fen);
        const Snapshot before(board);
        EXPECT_EQ(createError(board, c.from, c.to, c.promotion), c.reason)
            << c.fen << " " << c.from << c.to;
        // Holds for accepted moves too, because create must not leave the move played.
        EXPECT_EQ(Snapshot(board), before);
    }
    Board board;
    // Square indexes run from 0 to 63, and both the origin and the target are checked.
    EXPECT_EQ(refusalOf([&] { Moves::create(64, 0, 0, board); }), "invalid square index 64");
    EXPECT_EQ(refusalOf([&] { Moves::create(0, -1, 0, board); }), "invalid square index -1");
}

TEST(MovesIsLegal, ReasonsForWordsTheBoardDoesNotHold) {
    Board board = boardOf("4k3/8/8/3b4/8/8/4P3/4K1N1 w - - 0 1");
    // An empty optional means legal and is shown as "legal"; otherwise it holds the reason.
    const auto reason = [&](Move m) { return Moves::isLegal(m, board, false).value_or("legal"); };
    // create takes the captured piece from the board, so it cannot produce such contradictions.
    // These words are built by hand and name a piece that the board does not have on that square.
    EXPECT_EQ(reason(makeMove(sq("g1"), sq("d5"), 2, 10)),
              "invalid capture because black bishop is on d5 while black knight should be there");
    EXPECT_EQ(reason(makeMove(sq("g1"), sq("f3"), 2, 10)),
              "invalid capture because black knight is not on square f3");
    EXPECT_EQ(reason(makeMove(sq("e3"), sq("e4"), 1)), "moving piece not on source square e3");
    // The position has no en passant square, so the flag alone cannot make the move legal.
    EXPECT_EQ(reason(MOVE_EP | makeMove(sq("e2"), sq("d3"), 1, 9)),
              "invalid en passant capture to non-en passant square");
    EXPECT_EQ(reason(makeMove(sq("e2"), sq("e3"), 1, 13)),
              "invalid capture because black bishop is not on square e3");
    EXPECT_EQ(reason(makeMove(sq("e1"), sq("e2"), 3)),
              "invalid non-capture because e2 is not empty");
    Board straight = boardOf("4k3/8/8/8/8/4b3/4P3/4K3 w - - 0 1");
    // The captured piece is the right one this time; what fails is the direction, since a pawn may
    // not take straight ahead.
    EXPECT_EQ(Moves::isLegal(makeMove(sq("e2"), sq("e3"), 1, 13), straight, false).value(),
              "invalid pawn capture");
    // The same call returns an empty optional for an ordinary double step.
    EXPECT_EQ(Moves::isLegal(makeMove(sq("e2"), sq("e4"), 1), board, false), std::nullopt);
}

TEST(MovesIsLegal, InCheck) {
    // The flag chooses between "(accepted)" and "illegal move", so each refused row must fail for
    // king safety and not for an earlier reason.
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool legal;
    };
    // The e.p. rows need care because two squares are emptied at once. From c5 the pawn lands on
    // d6 and shuts the rook h6 off from b6, but with a bishop on d4 its departure opens the line
    // d4-c5-b6, and the move is illegal.
    const Case cases[] = {
        // Rook e8 checks e4: the king may not step back along the file.
        {"4k3/4r3/8/8/4K3/8/8/8 w - - 0 1", "e4", "e3", false},
        {"4k3/4r3/8/8/4K3/8/8/8 w - - 0 1", "e4", "d3", true},
        {"4k3/4r3/8/8/4K3/8/8/8 w - - 0 1", "e4", "e5", false},
        {"4k3/8/8/8/4K3/8/8/4r3 w - - 0 1", "e4", "e5", false},
        // Blocking, capturing, and a pinned blocker.
        {"4k3/4r3/8/8/8/8/3B4/4K3 w - - 0 1", "d2", "e3", true},
        {"4k3/4r3/8/b7/8/8/3B4/4K3 w - - 0 1", "d2", "e3", false},
        {"4k3/4r3/8/8/8/8/3B4/4K3 w - - 0 1", "d2", "c3", false},
        {"4k3/4r3/8/8/1B6/8/8/4K3 w - - 0 1", "b4", "e7", true},
        // Knight check: only a capture or a king move.
        {"4k3/8/8/8/8/3n4/8/1B2K3 w - - 0 1", "b1", "d3", true},
        {"4k3/8/8/8/8/3n4/8/4K1B1 w - - 0 1", "g1", "f2", false},
        // Double check: only king moves.
        {"4k3/4r3/8/8/8/3n4/8/RB2K3 w - - 0 1", "b1", "d3", false},
        {"4k3/4r3/8/8/8/3n4/8/RB2K3 w - - 0 1", "e1", "d2", true},
        {"4k3/4r3/8/8/8/3n4/8/RB2K3 w - - 0 1", "e1", "f2", false},
        {"4k3/4r3/8/8/8/3n4/8/RB2K3 w - - 0 1", "e1", "e2", false},
        // E.p. capture of the checking pawn.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5", "d6", true},
        {"k3r3/8/8/2PpP3/4K3/8/8/8 w - d6 0 1", "e5", "d6", false},
        {"4k3/5b2/8/3pP3/2K5/8/8/8 w - d6 0 1", "e5", "d6", false},
        // E.p. capture landing between king and checker.
        {"8/8/1K5r/2Pp4/8/8/8/7k w - d6 0 1", "c5", "d6", true},
        {"8/8/1K5r/2Pp4/3b4/8/8/7k w - d6 0 1", "c5", "d6", false},
        // Three checkers (only a text makes this): e2-e1 stays on the rook's file.
        {"4r2k/8/8/1b6/8/8/4K3/6n1 w - - 0 1", "e2", "e1", false},
        {"4r2k/8/8/1b6/8/8/4K3/6n1 w - - 0 1", "e2", "f1", false},
        {"4r2k/8/8/1b6/8/8/4K3/6n1 w - - 0 1", "e2", "d2", true},
    };
    for (const Case& c : cases) {
        Board board = boardOf(c.fen);
        // Guards the table itself: a position without check would not exercise the rules this test
        // is about.
        ASSERT_TRUE(board.isChecked()) << c.fen;
        EXPECT_EQ(createError(board, c.from, c.to), c.legal ? "(accepted)" : "illegal move")
            << c.fen << " " << c.from << c.to;
    }
}

TEST(MovesIsValid, RefusesEveryWordThatIsNoMoveHere) {
    // One position offers many near misses: both sides have castling rights, b1 is occupied, d6 is
    // the en passant square and the rooks face each other on open files.
    Board board = boardOf("r3k2r/8/8/3pP3/8/8/8/RN2K2R w KQkq d6 0 1");
    const Move knight = makeMove(sq("b1"), sq("c3"), 2);
    const Move ep = 0x2091000 | (sq("e5") << 6) | sq("d6");
    // The word goes to isValid exactly as written, with no help from create.
    struct Case {
        Move word;
        bool valid;
    };
    // Valid words stand first, then variations that are each wrong in one respect: an extra bit, a
    // wrong piece code, a missing captured piece, a missing flag or an unreachable square.
    const Case cases[] = {
        {knight, true},
        {makeMove(sq("b1"), sq("d2"), 2), true},
        {WKSC_MOVE, true},
        {ep, true},
        {makeMove(sq("e5"), sq("e6"), 1), true},
        {makeMove(sq("h1"), sq("h8"), 6, 14), true},
        {makeMove(sq("a1"), sq("a8"), 6, 14), true},
        {NULL_MOVE, false},
        {NO_MOVE, false},
        {knight | (1 << 26), false},
        {knight | static_cast<Move>(0x80000000u), false},
        {makeMove(sq("b1"), sq("c3"), 0), false},      // no moving piece
        {makeMove(sq("b1"), sq("c3"), 4), false},      // no piece code
        {makeMove(sq("b1"), sq("c3"), 10), false},     // Black's piece
        {makeMove(sq("b1"), sq("d2"), 2, 11), false},  // a king as the captured piece
        {makeMove(sq("b1"), sq("d2"), 2, 1), false},   // an own piece as the captured piece
        {makeMove(sq("b1"), sq("d2"), 2, 12), false},  // no piece code captured
        {knight | MOVE_CASTLING, false},
        {WQSC_MOVE, false},  // b1 occupied
        {BKSC_MOVE, false},  // Black's castling
        {WKSC_MOVE | MOVE_EP, false},
        {makeMove(sq("e5"), sq("e6"), 1, 0, 7), false},  // promotion away from the last rank
        {makeMove(sq("b1"), sq("c3"), 2, 0, 7), false},  // promotion of a knight
        {makeMove(sq("e5"), sq("e6"), 1, 0, 15), false},
        {makeMove(sq("e1"), sq("e3"), 3), false},
        {makeMove(sq("e1"), sq("g1"), 3), false},      // castling without its bit
        {makeMove(sq("b1"), sq("h8"), 2, 14), false},  // not a knight's jump
        {makeMove(sq("a1"), sq("h8"), 6, 14), false},  // not a rook line
        {makeMove(sq("h1"), sq("h8"), 6), false},      // the captured piece is missing
        {makeMove(sq("e5"), sq("e7"), 1), false},
        {makeMove(sq("e5"), sq("d6"), 1), false},         // sideward without capture or e.p.
        {0x2091000 | (sq("c5") << 6) | sq("d6"), false},  // no pawn on the origin
        {0x2091000 | (sq("e5") << 6) | sq("f6"), false},  // not the e.p. square
        {0x2011000 | (sq("e5") << 6) | sq("d6"), false},  // e.p. of an own pawn
    };
    // Failures print the word in hexadecimal, which keeps its bit groups readable.
    for (const Case& c : cases)
        EXPECT_EQ(Moves::isValid(c.word, board), c.valid) << std::hex << c.word;

    // A pawn capture never wraps around the board edge.
    Board edge = boardOf("4k3/8/8/8/p7/8/7P/4K3 w - - 0 1");
    // h2 is 15 and a4 is 24, a distance of 9. That is the same distance as a real diagonal capture
    // such as e4 to f5 (28 to 37), so the distance alone is not enough and the file has to be
    // checked too.
    EXPECT_FALSE(Moves::isValid(makeMove(sq("h2"), sq("a4"), 1, 9), edge));
    // Every 32-bit pattern is safe to test.
    uint32_t w = 1;
    // Tries 1 << 20, or 1048576, words. doMove is reached only after isValid has agreed, and
    // undoMove only if doMove has really played the word, so the board returns to the start
    // position of the loop each time.
    for (int i = 0; i < (1 << 20); ++i, w = w * 2654435761u + 12345u) {
        // A word that passes may be played: the board must hold together.
        if (Moves::isValid(static_cast<Move>(w), board) && board.doMove(static_cast<Move>(w)))
            board.undoMove();
    }
}

TEST(MovesIsValid, AcceptsEveryGeneratedMove) {
    Board board = boardOf("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    std::array<Move, MAX_GENERATED_MOVES> moves{};
    // The inner call writes the captures from index 0, and its end index is where the quiet moves
    // begin. The result is therefore the total length of one list without a gap.
    const int end =
        board.generateNonCaptures(moves.data(), board.generateCaptures(moves.data(), 0));
    for (int i = 0; i < end; ++i)
        EXPECT_TRUE(Moves::isValid(moves[i], board)) << std::hex << moves[i];
}

// ---- reading

TEST(MovesLooksLikeAMove, Table) {
    // No board is involved, so only the form of the text is judged. "xx e4" passes because it ends
    // in a square.
    for (const char* text : {"e4", "Nf3", "exd5", "e7e8q", "O-O", "O-O-O", "Kxe2", "a8=Q", "xx e4"})
        EXPECT_TRUE(Moves::looksLikeAMove(text)) << text;
    // "0-0" is rejected here although parse accepts it as castling. Code that asks this question
    // first never gets as far as parse with that spelling.
    for (const char* text : {"0-0", "O-O+", "o-o", "hint", "new", "quit", "", "e", "E4", "i9"})
        EXPECT_FALSE(Moves::looksLikeAMove(text)) << text;
}

TEST(MovesParse, Accepted) {
    // The squares and the promotion say which move the text stands for; the expected word is then
    // built from them by create.
    struct Case {
        const char* fen;
        const char* text;
        const char* from;
        const char* to;
        Piece promotion;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* promo = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
    // The texts cover long and short forms, optional marks such as "+" and "e.p.", and hints by
    // file or rank. Promotion letters take the mover's colour: "e1=N" played by Black gives code
    // 10, while White's "e7e8n" gives 2.
    const Case cases[] = {
        {start, "e4", "e2", "e4", 0},
        {start, "e2e4", "e2", "e4", 0},
        {start, "e2-e4", "e2", "e4", 0},
        {start, "Pe2e4", "e2", "e4", 0},
        {start, "e3", "e2", "e3", 0},
        {start, "Nf3", "g1", "f3", 0},
        {start, "g1f3", "g1", "f3", 0},
        {start, "Ngf3", "g1", "f3", 0},
        {start, "Nc3", "b1", "c3", 0},
        {start, "Nc3+", "b1", "c3", 0},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exd5", "e4", "d5", 0},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4xd5", "e4", "d5", 0},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 2", "Nc6", "b8", "c6", 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e5", "e7", "e5", 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d6", "d7", "d6", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1", "d2", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N1d2", "b1", "d2", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3", "d2", 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", "e1", "g1", 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "0-0", "e1", "g1", 0},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", "e8", "c8", 0},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "0-0-0", "e8", "c8", 0},
        {promo, "e7e8q", "e7", "e8", 7},
        {promo, "e8=Q", "e7", "e8", 7},
        {promo, "e8Q", "e7", "e8", 7},
        {promo, "e7e8n", "e7", "e8", 2},
        {promo, "e8=R+", "e7", "e8", 6},
        {"4K3/8/8/8/8/8/k3p3/8 b - - 0 1", "e1=N", "e2", "e1", 10},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5", "d6", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6 e.p.", "e5", "d6", 0},
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "Kxe2", "e1", "e2", 0},
    };
    for (const Case& c : cases) {
        Board board = boardOf(c.fen);
        Move expected = 0;
        // If create refused the reference move, the comparison below would run against 0, so the
        // test stops here instead.
        ASSERT_NO_THROW(expected = Moves::create(sq(c.from), sq(c.to), c.promotion, board))
            << c.fen << " " << c.text;
        Move parsed = 0;
        EXPECT_NO_THROW(parsed = Moves::parse(c.text, board)) << c.fen << " " << c.text;
        // The whole word is compared, including the captured piece and the flags, so a correct
        // pair of squares is not enough.
        EXPECT_EQ(parsed, expected) << c.fen << " " << c.text;
    }
    Board ep = boardOf("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // Checked on the flag itself, because the comparison with create would miss an error that both
    // methods share.
    EXPECT_TRUE(isEpCapture(Moves::parse("exd6", ep)));
    Board castle = boardOf("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(Moves::parse("O-O", castle), WKSC_MOVE);
}

TEST(MovesParse, Refused) {
    struct Case {
        const char* fen;
        const char* text;
        const char* message;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* promo = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
    // Errors in the text are reported with the part that is missing, errors on the board with the
    // reason known from create. "N3" reads N as a file and fails there. "Nd2" is ambiguous because
    // the knights on b1 and f3 both reach d2. "e8=K" counts as naming no promotion piece at all.
    const Case cases[] = {
        {start, "", "insufficient information"},
        {start, "e", "insufficient information"},
        {start, "Nf", "destination square missing"},
        {start, "hint", "destination square missing"},
        {start, "1-0", "destination file missing"},
        {start, "0-1", "destination square missing"},
        {start, "N3", "square has invalid file 'N'"},
        {start, "E4", "square has invalid file 'E'"},
        {start, "Nd4", "white knight cannot attack d4"},
        {start, "e5", "white pawn cannot attack e5"},
        {start, "Ke2", "capturing own piece"},
        {start, "e3e4", "cannot determine moving piece"},
        {start, "e2e5", "invalid pawn advance"},
        {start, "e4Q", "promotion only on last rank"},
        {start, "e7e5", "it's opponent's turn"},
        {start, "O-O", "white king side castling not legal"},
        {start, "O-O-O", "white queen side castling not legal"},
        {start, "Ng1e3", "white knight cannot attack e3"},
        {start, "Nf3=Q", "only pawns may promote"},
        {start, "bxa1", "white pawn cannot attack a1"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "ambiguous move"},
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "O-O", "white king side castling not legal"},
        {promo, "e8", "missing promotion piece"},
        {promo, "e7e8", "missing promotion piece"},
        {promo, "e8=K", "missing promotion piece"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "h8",
         "black pawn cannot attack h8"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e8g8",
         "black king side castling not legal"},
    };
    for (const Case& c : cases) {
        Board board = boardOf(c.fen);
        // parse may look at several candidate pieces before it gives up, and none of that may
        // remain visible on the board.
        const Snapshot before(board);
        EXPECT_EQ(parseError(board, c.text), c.message) << c.fen << " '" << c.text << "'";
        EXPECT_EQ(Snapshot(board), before);
    }
}

// ---- writing

std::string san(std::string_view fen, std::string_view from, std::string_view to,
                Piece promotion = 0) {
    Board board = boardOf(fen);
    const Snapshot before(board);
    const std::string text = Moves::toSan(Moves::create(sq(from), sq(to), promotion, board), board);
    EXPECT_EQ(Snapshot(board), before) << fen;
    return text;
}

TEST(MovesToSan, Texts) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    EXPECT_EQ(san(start, "e2", "e4"), "e4");
    EXPECT_EQ(san(start, "g1", "f3"), "Nf3");
    // A pawn capture always starts with the file of origin.
    EXPECT_EQ(san("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4", "d5"),
              "exd5");
    EXPECT_EQ(san("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6"), "exd6");
    EXPECT_EQ(san("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "b8", 2), "axb8=N");
    // The black king stands on h2, off the lines of the new queen on a8, so no check mark follows.
    EXPECT_EQ(san("1n6/P7/8/8/8/8/7k/4K3 w - - 0 1", "a7", "a8", 7), "a8=Q");
    EXPECT_EQ(san("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1", "c1"), "O-O-O");
    EXPECT_EQ(san("4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3", "e5"), "Nxe5");
    EXPECT_EQ(san("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1", "d2"), "Kxd2");
}

TEST(MovesToSan, Disambiguation) {
    // The file is tried first, the rank when another piece shares the file, and both when neither
    // is enough. With knights on b1, b3 and f1, the file b also fits b3 and the rank 1 also fits
    // f1, so the text must be "Nb1d2".
    EXPECT_EQ(san("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1", "d2"), "Nbd2");
    EXPECT_EQ(san("4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1", "d2"), "N1d2");
    EXPECT_EQ(san("4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "b1", "d2"), "Nb1d2");
    // The king on e2 leaves the first rank open, so both rooks reach d1.
    EXPECT_EQ(san("4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1", "d1"), "Rad1");
    EXPECT_EQ(san("4k3/8/8/8/8/8/4K3/R2q3R w - - 0 1", "h1", "d1"), "Rhxd1");
    // A pinned piece that reaches the square still counts.
    EXPECT_EQ(san("4k3/4r3/8/8/8/2N1N3/8/4K3 w - - 0 1", "c3", "d5"), "Ncd5");
    // Pawns never carry more than their file.
    EXPECT_EQ(san("4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "c4", "d5"), "cxd5");
}

TEST(MovesToSan, CheckMateAndRefusal) {
    // The pawns on f7, g7 and h7 take the king's flight squares. In the next line h7 is free, so
    // the same rook move is only check.
    EXPECT_EQ(san("6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "a1", "a8"), "Ra8#");
    EXPECT_EQ(san("6k1/5pp1/8/8/8/8/8/R3K3 w Q - 0 1", "a1", "a8"), "Ra8+");
    // The rook gives the check after castling, from f1 here and from d1 in the next line. The mark
    // therefore depends on the position after the move, not on the moving king.
    EXPECT_EQ(san("5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1"), "O-O+");
    EXPECT_EQ(san("3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1"), "O-O-O+");
    EXPECT_EQ(san("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8", "h4"),
              "Qh4#");
    // The white king on e1 still stands between the rook on h1 and the king on a1, so there is no
    // check to mark.
    EXPECT_EQ(san("8/8/8/8/8/8/4P3/k3K2R w K - 0 1", "e2", "e4"), "e4");

    Board board;
    // The two special words have fixed texts and are not looked up on the board.
    EXPECT_EQ(Moves::toSan(NULL_MOVE, board), "=0=");
    EXPECT_EQ(Moves::toSan(NO_MOVE, board), "=/=");
    // Refused by the board (pinned knight), and words that are no move here.
    Board pinned = boardOf("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    const Snapshot before(pinned);
    // A trailing "$" marks a word that cannot be played here. The text before it is built from the
    // word alone, so it can describe a jump that no knight can make.
    EXPECT_EQ(Moves::toSan(makeMove(sq("e2"), sq("c3"), 2), pinned), "Nc3$");
    EXPECT_EQ(Moves::toSan(makeMove(sq("e7"), sq("e5"), 9), board), "e5$");
    EXPECT_EQ(Moves::toSan(makeMove(sq("b1"), sq("h8"), 2, 14), board), "Nxh8$");
    // The stray bit does not change the squares or the piece in the text, but it is enough to have
    // the word refused.
    EXPECT_EQ(Moves::toSan(makeMove(sq("b1"), sq("c3"), 2) | (1 << 27), board), "Nc3$");
    EXPECT_EQ(Snapshot(pinned), before);
}

// White's rook can go from a7 to a1 and check the king on h1 along a rank that Black can block on
// each square from b1 to g1.
constexpr const char* MANY_REPLIES = "4K3/R7/8/8/8/1nnnnnnn/1ppppppq/7k w - - 0 1";

// Besides the 24 promotions by blocking there are 4 by b2xa1, 12 knight moves and the queen's step
// to g1, which makes 41. A buffer sized for ordinary positions would be too small here.
TEST(MovesToSan, MateTestHasRoomForEveryEvasion) {
    // After Ra1+ Black has 41 replies: six pawns block with four promotions each.
    Board board = boardOf(MANY_REPLIES);
    const Move check = makeMove(sq("a7"), sq("a1"), 6);
    std::array<Move, MAX_GENERATED_MOVES> moves{};
    ASSERT_TRUE(board.doMove(check));
    EXPECT_EQ(board.generateCheckEvasions(moves.data(), 0), 41);
    // The filter removes nothing, so each of the replies is a real answer to the check.
    EXPECT_EQ(board.generateLegalMoves(moves.data(), 0), 41);
    // toSan expects the position before the move, so the check has to be taken back first.
    board.undoMove();
    EXPECT_EQ(Moves::toSan(check, board), "Ra1+");
}

TEST(MovesToPvString, Numbering) {
    Board board;
    const Snapshot before(board);
    const std::vector<Move> line = {makeMove(sq("e2"), sq("e4"), 1),
                                    makeMove(sq("e7"), sq("e5"), 9),
                                    makeMove(sq("g1"), sq("f3"), 2)};
    // White's moves get a number, and Black's follow without one.
    EXPECT_EQ(Moves::toPvString(line, board, true), "1. e4 e5 2. Nf3");
    EXPECT_EQ(Moves::toPvString(line, board, false), "e4 e5 Nf3");
    // The first number is written even when the line has no moves. Without numbering the text is
    // empty.
    EXPECT_EQ(Moves::toPvString({}, board, true), "1.");
    EXPECT_EQ(Moves::toPvString({}, board, false), "");
    EXPECT_EQ(Snapshot(board), before);

    Board black = boardOf("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12");
    // Plies count from 0 at White's first move: (12 - 1) * 2 + 1 for Black gives 23. The move
    // number in the text is derived back from it.
    ASSERT_EQ(black.getPly(), 23);
    const std::vector<Move> reply = {makeMove(sq("e7"), sq("e5"), 9),
                                     makeMove(sq("g1"), sq("f3"), 2)};
    // A line that opens with Black's move begins with "12...", and the next white move gets 13.
    EXPECT_EQ(Moves::toPvString(reply, black, true), "12... e5 13. Nf3");
    EXPECT_EQ(Moves::toPvString({}, black, true), "12...");

    Board mate = boardOf("6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1");
    const std::vector<Move> mating = {makeMove(sq("a1"), sq("a8"), 6)};
    EXPECT_EQ(Moves::toPvString(mating, mate, true), "1. Ra8#");
}

TEST(MovesToPvString, StopsAtTheFirstWordThatIsNotLegal) {
    // The text is what remains of the line; printed is the expected console output, with nullptr
    // where only its beginning is checked.
    struct Case {
        std::vector<Move> line;
        const char* text;
        const char* printed;
    };
    const Move e4 = makeMove(sq("e2"), sq("e4"), 1);
    const Move e5 = makeMove(sq("e7"), sq("e5"), 9);
    // The moves before the bad word are kept and the rest of the line is dropped, even if later
    // words would fit again. No number is added for a refused move, so the text ends with "e5" and
    // not with "2.". The first number is the exception, as it stands before the first word is
    // examined.
    const Case cases[] = {
        {{e4, e4}, "1. e4", "[toPvString] invalid pv move 'e4$'\n"},
        {{e4, e5, makeMove(sq("e1"), sq("e3"), 3)},
         "1. e4 e5",
         "[toPvString] invalid pv move 'Ke3$'\n"},
        {{e4, e5, NULL_MOVE, e4}, "1. e4 e5", "[toPvString] invalid pv move '=0='\n"},
        {{NO_MOVE}, "1.", "[toPvString] invalid pv move '=/='\n"},
        {{static_cast<Move>(0x7FFFFFFF)}, "1.", nullptr},
        {{makeMove(sq("e2"), sq("e3"), 1), makeMove(sq("d7"), sq("d6"), 9),
          makeMove(sq("f1"), sq("b5"), 5), makeMove(sq("b8"), sq("d7"), 10),
          makeMove(sq("b5"), sq("d7"), 5, 10)},
         "1. e3 d6 2. Bb5+ Nd7 3. Bxd7+",
         ""},
        // a7-a6 is played by the board but leaves the check standing.
        {{makeMove(sq("e2"), sq("e3"), 1), makeMove(sq("d7"), sq("d6"), 9),
          makeMove(sq("f1"), sq("b5"), 5), makeMove(sq("a7"), sq("a6"), 9)},
         "1. e3 d6 2. Bb5+",
         "[toPvString] invalid pv move 'a6$'\n"},
        {{makeMove(sq("e2"), sq("e3"), 1), makeMove(sq("d7"), sq("d6"), 9),
          makeMove(sq("f1"), sq("b5"), 5), makeMove(sq("b8"), sq("d7"), 10),
          makeMove(sq("b5"), sq("d7"), 5, 10), makeMove(sq("a7"), sq("a6"), 9)},
         "1. e3 d6 2. Bb5+ Nd7 3. Bxd7+",
         "[toPvString] invalid pv move 'a6$'\n"},
    };
    for (const Case& c : cases) {
        Board board;
        const Snapshot before(board);
        // Output is captured around this single call. Each capture must be ended before the next
        // one begins, so no statement that could leave the loop body stands between the two.
        testing::internal::CaptureStdout();
        const std::string text = Moves::toPvString(c.line, board, true);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, c.text);
        if (c.printed != nullptr) {
            EXPECT_EQ(printed, c.printed) << c.text;
        } else {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test for the prefix.
            EXPECT_EQ(printed.rfind("[toPvString] invalid pv move '", 0), 0u);
        }
        // The moves that were accepted have been played on the board one after the other, so they
        // must all be taken back, also when the line is cut short.
        EXPECT_EQ(Snapshot(board), before) << c.text;
    }
}

TEST(MovesToSan, ThreadsWriteSanAtTheSameTime) {
    // The position with 41 replies makes the mate test fill a long move list, so a buffer shared
    // between threads would be likely to show up as a wrong text.
    const Board shared = boardOf(MANY_REPLIES);
    const Move check = makeMove(sq("a7"), sq("a1"), 6);
    std::vector<std::thread> threads;
    // An array of bool gives each thread its own memory location. A std::vector<bool> packs its
    // bits, and the threads would then race on the same byte.
    std::array<bool, 4> ok{};
    for (size_t t = 0; t < ok.size(); ++t) {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs.
        threads.emplace_back([&, t] {
            // Each thread plays on its own copy; the shared board is only read.
            Board board(shared);
            bool all = true;
            for (int i = 0; i < 200; ++i) {
                // After the first wrong text the remaining calls are skipped, and the failure
                // stays recorded.
                all = all && Moves::toSan(check, board) == "Ra1+";
                all = all && Moves::toPvString(std::vector<Move>{check}, board, true) == "1. Ra1+";
            }
            ok[t] = all;
        });
    }
    // The results may be read only after the joins, which also keeps the captured locals alive
    // until the last thread is done.
    for (std::thread& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

}  // namespace
}  // namespace tarnvale
