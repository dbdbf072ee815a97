/*
 * Checks square names, parsing and the precomputed geometry tables. Tables for two squares share
 * one index built from both numbers, while ray tables are indexed by a single square. Hand-written
 * samples cover the cases where neighbouring indexes are not neighbours on the board, and one
 * exhaustive test then derives each entry again from file and rank. The file and rank masks are
 * checked last, by literals and by how they combine.
 */
#include "tarnvale/core/Squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "tarnvale/core/Files.h"
#include "tarnvale/core/Ranks.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/utils/Errors.h"

using namespace tarnvale;

namespace {

// Builds the index 64 * from + to, from 0 to 4095. The order matters for signed tables: A1 to H8
// is 63, but H8 to A1 is 4032.
constexpr int pair(Square from, Square to) {
    return (from << 6) | to;
}

Bitboard bits(std::initializer_list<Square> squares) {
    Bitboard bb = 0;
    // The shifted one has to be 64 bits wide; a plain int could not reach squares from 32 upwards.
    for (Square sq : squares) bb |= Bitboard{1} << sq;
    return bb;
}

// Returns the message, or "no error" when the parser accepts the text, so that a wrongly accepted
// case shows up as a mismatch.
std::string parseError(std::string_view s, int index) {
    try {
        Squares::parse(s, index);
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Squares, NamesAndToString) {
    EXPECT_STREQ(Squares::NAME[A1], "a1");
    EXPECT_STREQ(Squares::NAME[H1], "h1");
    EXPECT_STREQ(Squares::NAME[A8], "a8");
    EXPECT_STREQ(Squares::NAME[H8], "h8");
    EXPECT_EQ(Squares::toString(NO_SQUARE), "-");
    EXPECT_EQ(Squares::toString(E4), "e4");
    // NO_SQUARE is written as "-", so it must not be mixed up with other indexes outside 0 to 63,
    // such as -2, which are refused.
    for (Square bad : {64, -2, 1000}) {
        try {
            Squares::toString(bad);
            // Reached only if toString did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const InvalidArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), "invalid square index " + std::to_string(bad));
        }
    }
}

TEST(Squares, ParseReadsEveryNameBack) {
    for (Square sq = 0; sq < 64; sq++) EXPECT_EQ(Squares::parse(Squares::NAME[sq], 0), sq);
    EXPECT_EQ(Squares::parse("-", 0), NO_SQUARE);
    // A dash at the index is a complete answer and needs no second character, while a letter alone
    // is refused.
    EXPECT_EQ(Squares::parse("e3-", 2), NO_SQUARE);
    EXPECT_EQ(Squares::parse("xe3", 1), E3);
    EXPECT_EQ(Squares::parse("e4xd5", 3), D5);
    EXPECT_EQ(Squares::parse("h8=Q", 0), H8);  // the rest is not looked at
}

TEST(Squares, ParseErrors) {
    struct Case {
        const char* text;
        int index;
        const char* message;
    };
    // The index is checked before the text is read, and 2147483647 must not overflow when the next
    // position is worked out. After that the file is judged before the rank, so "e-" complains
    // about the rank.
    const Case cases[] = {
        {"e", 0, "invalid square"},
        {"xe", 1, "invalid square"},
        {"", 0, "invalid square"},     // index outside the text
        {"e4", 2, "invalid square"},   // index outside the text
        {"e4", -1, "invalid square"},  // index outside the text
        {"e4", 2147483647, "invalid square"},
        {"i1", 0, "square has invalid file 'i'"},
        {"E4", 0, "square has invalid file 'E'"},
        {"`1", 0, "square has invalid file '`'"},
        {"a9", 0, "square has invalid rank '9'"},
        {"a0", 0, "square has invalid rank '0'"},
        {"e-", 0, "square has invalid rank '-'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseError(c.text, c.index), c.message) << c.text << " at " << c.index;
    }
}

TEST(Squares, LineDirectionsAndKinds) {
    struct Case {
        Square from, to;
        int dir8, dir4;
    };
    // dir8 is the signed step from one square toward the other, and dir4 the kind of line, which
    // is the same both ways. H1 and A2 are indexes 7 and 8, yet share no line, so index
    // differences alone cannot fill these tables.
    const Case cases[] = {
        {E1, E8, 8, 2}, {E8, E1, -8, 2},    {A1, H1, 1, 1}, {H1, A1, -1, 1},
        {A1, H8, 9, 3}, {H8, A1, -9, 3},    {H1, A8, 7, 4}, {A8, H1, -7, 4},
        {A1, B3, 0, 0}, {E4, E4, 0, 0},     {H1, A2, 0, 0},  // one index apart, but no common rank
        {A2, H1, 0, 0}, {H1, A3, 0, 0},                      // nine apart, but no common diagonal
        {A3, H1, 0, 0}, {A1, H1 + 8, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Squares::DIR_8[pair(c.from, c.to)], c.dir8) << c.from << "->" << c.to;
        EXPECT_EQ(Squares::DIR_4[pair(c.from, c.to)], c.dir4) << c.from << "->" << c.to;
    }
}

TEST(Squares, BetweenAndDistanceSamples) {
    // Both end squares are left out, and the result is the same in either direction. Adjacent
    // squares and squares without a common line both give 0, so 0 alone does not prove that two
    // squares are aligned.
    EXPECT_EQ(Squares::BETWEEN[pair(A1, H8)], bits({B2, 18, 27, 36, 45, 54}));
    EXPECT_EQ(Squares::BETWEEN[pair(H8, A1)], Squares::BETWEEN[pair(A1, H8)]);
    EXPECT_EQ(Squares::BETWEEN[pair(E1, E8)], bits({12, E3, E4, 36, 44, 52}));
    EXPECT_EQ(Squares::BETWEEN[pair(H1, A8)], bits({G2, 21, 28, D5, 42, 49}));
    EXPECT_EQ(Squares::BETWEEN[pair(E1, G1)], bits({5}));
    EXPECT_EQ(Squares::BETWEEN[pair(A1, B1)], 0u);
    EXPECT_EQ(Squares::BETWEEN[pair(A1, B3)], 0u);
    EXPECT_EQ(Squares::BETWEEN[pair(E4, E4)], 0u);
    EXPECT_EQ(Squares::BETWEEN[pair(H1, A2)], 0u);
    EXPECT_EQ(Squares::DISTANCE[pair(A1, H8)], 7);
    EXPECT_EQ(Squares::DISTANCE[pair(A1, B3)], 2);
    // The distance is the larger of the file and rank differences, as a king walks: H1 to A2 is 7
    // files and 1 rank, hence 7.
    EXPECT_EQ(Squares::DISTANCE[pair(H1, A2)], 7);
    EXPECT_EQ(Squares::DISTANCE[pair(E4, E4)], 0);
}

TEST(Squares, RaySamples) {
    // A ray leaves out its own square, so it is empty at the edge it points to.
    EXPECT_EQ(Squares::UP[H8], 0u);
    EXPECT_EQ(Squares::RIGHT[H1], 0u);
    EXPECT_EQ(Squares::UP_LEFT[A1], 0u);
    EXPECT_EQ(Squares::DOWN_LEFT[A8], 0u);
    EXPECT_EQ(Squares::UP[E4], bits({36, 44, 52, E8}));
    EXPECT_EQ(Squares::DOWN[E4], bits({E3, 12, E1}));
    EXPECT_EQ(Squares::RIGHT[E4], bits({29, 30, 31}));
    EXPECT_EQ(Squares::LEFT[E4], bits({24, 25, 26, 27}));
    EXPECT_EQ(Squares::UP_RIGHT[E4], bits({37, 46, 55}));
    EXPECT_EQ(Squares::UP_LEFT[E4], bits({D5, 42, 49, A8}));
    EXPECT_EQ(Squares::DOWN_RIGHT[E4], bits({21, G2, H1}));
    EXPECT_EQ(Squares::DOWN_LEFT[E4], bits({19, 10, 1}));
    // A ray runs on to the edge and includes it, unlike BETWEEN, which stops before the far
    // square.
    EXPECT_EQ(Squares::UP_RIGHT[A1], Squares::BETWEEN[pair(A1, H8)] | bits({H8}));
}

// Every table against the squares' coordinates.
TEST(Squares, AllPairsAgreeWithCoordinates) {
    const std::array<const std::array<Bitboard, 64>*, 8> rays = {
        &Squares::UP,       &Squares::DOWN,    &Squares::RIGHT,      &Squares::LEFT,
        &Squares::UP_RIGHT, &Squares::UP_LEFT, &Squares::DOWN_RIGHT, &Squares::DOWN_LEFT};
    // The steps must stay in the same order as the tables above, since one index d is used for
    // both.
    const int rayStep[8] = {8, -8, 1, -1, 9, 7, -7, -9};
    for (Square from = 0; from < 64; from++) {
        std::array<Bitboard, 8> rayFound{};
        for (Square to = 0; to < 64; to++) {
            const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
            int step = 0, kind = 0;
            // Equal squares have both differences 0 and would pass for a shared file, so they are
            // kept out and leave step and kind at 0.
            if (from != to) {
                if (df == 0)
                    step = dr > 0 ? 8 : -8, kind = 2;
                else if (dr == 0)
                    step = df > 0 ? 1 : -1, kind = 1;
                else if (df == dr)
                    step = dr > 0 ? 9 : -9, kind = 3;
                else if (df == -dr)
                    step = dr > 0 ? 7 : -7, kind = 4;
            }
            Bitboard between = 0;
            if (step != 0) {
                // The walk ends exactly on the target because step is set only for squares on a
                // common line; with step 0 it would never end.
                for (Square t = from + step; t != to; t += step) between |= Bitboard{1} << t;
                for (int d = 0; d < 8; d++) {
                    // Each target on a line belongs to the one ray with that step, so after the
                    // inner loop rayFound holds all eight rays of this square.
                    if (rayStep[d] == step) rayFound[d] |= Bitboard{1} << to;
                }
            }
            const int p = pair(from, to);
            ASSERT_EQ(Squares::DIR_8[p], step) << from << "->" << to;
            ASSERT_EQ(Squares::DIR_4[p], kind) << from << "->" << to;
            ASSERT_EQ(Squares::BETWEEN[p], between) << from << "->" << to;
            ASSERT_EQ(Squares::DISTANCE[p], std::max(std::abs(df), std::abs(dr)));
        }
        for (int d = 0; d < 8; d++) ASSERT_EQ((*rays[d])[from], rayFound[d]) << from << " " << d;
    }
}

TEST(FilesAndRanks, Masks) {
    EXPECT_STREQ(Files::NAME[0], "a");
    EXPECT_STREQ(Files::NAME[7], "h");
    EXPECT_STREQ(Ranks::NAME[0], "1");
    EXPECT_STREQ(Ranks::NAME[7], "8");
    EXPECT_EQ(Files::SQUARES[0], 0x0101010101010101u);
    EXPECT_EQ(Files::SQUARES[7], 0x8080808080808080u);
    // Files at the edge have one neighbour only; file a must not wrap round to file h.
    EXPECT_EQ(Files::ADJACENT_FILES[0], Files::SQUARES[1]);
    EXPECT_EQ(Files::ADJACENT_FILES[4], Files::SQUARES[3] | Files::SQUARES[5]);
    EXPECT_EQ(Files::ADJACENT_FILES[7], Files::SQUARES[6]);
    // LEFT is all but file h and RIGHT all but file a, so they overlap on six files and are not
    // halves of the board.
    EXPECT_EQ(Files::LEFT, ~Files::SQUARES[7]);
    EXPECT_EQ(Files::RIGHT, ~Files::SQUARES[0]);
    EXPECT_EQ(Ranks::SQUARES[0], 0xFFu);
    EXPECT_EQ(Ranks::SQUARES[7], 0xFF00000000000000u);
    Bitboard all = 0;
    for (int i = 0; i < 8; i++) {
        // File i and rank i meet on the long diagonal at square 9 * i, for example 27 (d4) for i =
        // 3.
        EXPECT_EQ(Files::SQUARES[i] & Ranks::SQUARES[i], Bitboard{1} << (i * 9));
        all |= Files::SQUARES[i];
    }
    EXPECT_EQ(all, ~Bitboard{0});
}
