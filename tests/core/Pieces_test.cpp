/*
 * Pins down the numeric contracts behind piece codes and packed move words. A code holds the type
 * in its low three bits and the colour in bit 3, so 3 is the white king and 11 the black one. The
 * name, value and square tables are indexed by code or square and checked against literal samples,
 * then against each other by symmetry. The last test takes move words apart with the accessor
 * functions and rebuilds them with makeMove, so a change of bit layout shows up from both sides.
 */
#include "tarnvale/core/Pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "tarnvale/core/Squares.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/utils/Errors.h"

using namespace tarnvale;

namespace {

// Turns the exception into its text so that a loop can compare messages. A call that does not
// throw yields "no error", which matches no expected message, and an exception of another type
// escapes and fails the test.
std::string parseError(char c) {
    try {
        Pieces::parse(c);
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Pieces, ParseEveryLetterBackToItsCode) {
    for (Piece p = 0; p < 16; p++) {
        // Codes 0, 4, 8 and 12 name no piece and have '-' or '?' as their letter, so they cannot
        // make the round trip. The test on the low bits catches both 4 and 12.
        if (p == 0 || (p & 7) == 4 || p == 8) continue;
        EXPECT_EQ(Pieces::parse(Pieces::NAME[p][0]), p) << Pieces::NAME[p];
    }
    EXPECT_EQ(Pieces::parse('k'), 11);
    EXPECT_EQ(Pieces::parse('Q'), 7);
}

TEST(Pieces, ParseErrors) {
    for (char c : {'x', '-', '?', 'L', ' ', '1'}) {
        EXPECT_EQ(parseError(c), std::string("invalid piece letter '") + c + "'");
    }
}

TEST(Pieces, PieceLettersAreUpperCaseOnly) {
    for (char c : {'B', 'K', 'N', 'P', 'Q', 'R'}) EXPECT_TRUE(Pieces::isPieceLetter(c)) << c;
    for (char c : {'b', 'k', 'n', 'p', 'q', 'r', 'A', 'x', '-', '\0'}) {
        EXPECT_FALSE(Pieces::isPieceLetter(c)) << c;
    }
}

TEST(Pieces, NamesAndValuesByCode) {
    struct Case {
        Piece code;
        const char *name, *upper, *longName;
        int32_t value;
    };
    const Case cases[] = {
        {0, "-", "-", "none", 0},
        {1, "P", "P", "white pawn", 100},
        {3, "K", "K", "white king", 16384},
        {4, "?", "?", "", 0},
        {7, "Q", "Q", "white queen", 900},
        {8, "?", "?", "", 0},
        {10, "n", "N", "black knight", 310},
        {12, "?", "?", "", 0},
        {13, "b", "B", "black bishop", 325},
        {14, "r", "R", "black rook", 510},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Pieces::NAME[c.code], c.name) << c.code;
        EXPECT_STREQ(Pieces::UPPER_NAME[c.code], c.upper) << c.code;
        EXPECT_STREQ(Pieces::LONG_NAME[c.code], c.longName) << c.code;
        EXPECT_EQ(Pieces::MATERIAL_VALUE[c.code], c.value) << c.code;
    }
    // Values carry no sign for the colour: black pieces count as positive too, so a caller has to
    // subtract them itself.
    for (Piece p = 0; p < 8; p++)
        EXPECT_EQ(Pieces::MATERIAL_VALUE[p], Pieces::MATERIAL_VALUE[p + 8]);
}

TEST(Pieces, CodeHelpers) {
    EXPECT_EQ(Pieces::color(6, BLACK), 14);
    EXPECT_EQ(Pieces::color(14, WHITE), 6);
    // The colour bit is set, not toggled: 6 becomes 14, but 9 is black already and stays 9.
    EXPECT_EQ(Pieces::color(9, BLACK), 9);
    EXPECT_EQ(Pieces::getColor(13), BLACK);
    EXPECT_EQ(Pieces::getColor(7), WHITE);
    EXPECT_EQ(Pieces::getType(15), 7);
    for (Piece p : {5, 6, 7, 13, 14, 15}) EXPECT_TRUE(Pieces::isSlider(p)) << p;
    for (Piece p : {0, 1, 2, 3, 9, 10, 11}) EXPECT_FALSE(Pieces::isSlider(p)) << p;
    EXPECT_TRUE(Pieces::isPawn(1));
    EXPECT_TRUE(Pieces::isPawn(9));
    EXPECT_FALSE(Pieces::isPawn(2));
    EXPECT_FALSE(Pieces::isPawn(0));
}

TEST(Pieces, PieceSquareTables) {
    struct Case {
        const std::array<int8_t, 64>& table;
        Square sq;
        int value;
    };
    const Case cases[] = {
        {Pieces::PV_WHITE_PAWN, D2, -10},   {Pieces::PV_WHITE_PAWN, D7, 20},
        {Pieces::PV_WHITE_PAWN, 34, 6},  // c5
        {Pieces::PV_WHITE_KNIGHT, A1, -11}, {Pieces::PV_WHITE_KNIGHT, A8, -10},
        {Pieces::PV_WHITE_BISHOP, E3, 4},   {Pieces::PV_WHITE_BISHOP, D6, 2},
        {Pieces::PV_BLACK_KNIGHT, A8, -11}, {Pieces::PV_BLACK_KNIGHT, A1, -10},
        {Pieces::PV_BLACK_PAWN, D7, -10},   {Pieces::PV_BLACK_PAWN, D2, 20},
        {Pieces::PV_BLACK_BISHOP, 44, 4},   {Pieces::PV_BLACK_BISHOP, H8, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table[c.sq], c.value) << c.sq;
    for (Square sq = 0; sq < 64; sq++) {
        // Flips the rank and keeps the file: D2 is 11, so (7 - 1) * 8 + 3 = 51, which is D7. A
        // black table must equal the white one read through this mirror.
        const Square mirrored = (7 - (sq >> 3)) * 8 + (sq & 7);
        EXPECT_EQ(Pieces::PV_BLACK_PAWN[sq], Pieces::PV_WHITE_PAWN[mirrored]);
        EXPECT_EQ(Pieces::PV_BLACK_KNIGHT[sq], Pieces::PV_WHITE_KNIGHT[mirrored]);
        EXPECT_EQ(Pieces::PV_BLACK_BISHOP[sq], Pieces::PV_WHITE_BISHOP[mirrored]);
    }
}

TEST(MoveWords, CastlingAndEnPassantWordsDecode) {
    struct Case {
        Move move;
        Square from, to;
        Piece piece;
    };
    const Case castlings[] = {
        {WKSC_MOVE, 4, 6, 3},
        {WQSC_MOVE, 4, 2, 3},
        {BKSC_MOVE, 60, 62, 11},
        {BQSC_MOVE, 60, 58, 11},
    };
    for (const Case& c : castlings) {
        EXPECT_EQ(moveFrom(c.move), c.from);
        EXPECT_EQ(moveTo(c.move), c.to);
        EXPECT_EQ(movePiece(c.move), c.piece);
        EXPECT_EQ(moveCaptured(c.move), 0);
        EXPECT_EQ(movePromotion(c.move), 0);
        EXPECT_TRUE(isCastling(c.move));
        EXPECT_FALSE(isEpCapture(c.move));
        EXPECT_TRUE(isSpecial(c.move));
        EXPECT_FALSE(isCapture(c.move));
        // The low 12 bits are from * 64 + to, for example 4 * 64 + 6 = 262 for white castling king
        // side. Only the king's move is stored; the rook's has to be derived from it.
        EXPECT_EQ(c.move & 0xFFF, (c.from << 6) | c.to);
        EXPECT_EQ(c.move, makeMove(c.from, c.to, c.piece) | MOVE_CASTLING);
    }
    // e5xd6 en passant and a black promotion capture
    const Move ep = 0x2091000 | (36 << 6) | 43;
    // The literal has 1 at bit 12, 9 at bit 16 and a flag at bit 25. The captured pawn is recorded
    // although square 43 itself is empty.
    EXPECT_EQ(ep, makeMove(36, 43, 1, 9) | MOVE_EP);
    EXPECT_TRUE(isEpCapture(ep));
    EXPECT_TRUE(isCapture(ep));
    EXPECT_FALSE(isCastling(ep));
    // Arguments are from, to, piece, captured and promotion. The promotion is a full coloured
    // code, 15 for a black queen, and does not make the move special.
    const Move promo = makeMove(9, 0, 9, 6, 15);
    EXPECT_EQ(movePromotion(promo), 15);
    EXPECT_EQ(moveCaptured(promo), 6);
    EXPECT_FALSE(isSpecial(promo));
}
