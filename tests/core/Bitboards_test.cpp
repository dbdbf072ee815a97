/*
 * Checks the bitboard tables and bit helpers against slower code that works out the same answers
 * directly. Squares run from 0 (a1) to 63 (h8), rank by rank. The sliding tests turn an occupancy
 * with rotate, read a table through one of the four lookup helpers and compare the result with
 * walk, which steps over the unrotated board. Samples and board totals cover the leaper tables.
 * Random boards come from fixed seeds, so a failure repeats on the next run.
 */
#include "tarnvale/core/Bitboards.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "tarnvale/core/Squares.h"
#include "tarnvale/core/Types.h"

using namespace tarnvale;

namespace {

Bitboard bits(std::initializer_list<Square> squares) {
    Bitboard bb = 0;
    for (Square sq : squares) bb |= Bitboard{1} << sq;
    return bb;
}

// Moves each set bit i to map[i], so the map has to be one-to-one or two squares would merge. With
// TO_ROT_90, e4 (28) has file 4 and rank 3 counted from 0 and goes to (7 - 4) * 8 + 3 = 27.
Bitboard rotate(Bitboard bb, const std::array<uint8_t, 64>& map) {
    Bitboard result = 0;
    for (int i = 0; i < 64; i++) {
        if ((bb >> i) & 1) result |= Bitboard{1} << map[i];
    }
    return result;
}

// Squares reached from sq by repeated (file, rank) steps, up to the first occupied square.
Bitboard walk(Square sq, Bitboard occupied, std::initializer_list<std::array<int, 2>> dirs) {
    Bitboard result = 0;
    for (const auto& d : dirs) {
        int f = (sq & 7) + d[0], r = (sq >> 3) + d[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            // The square is added before the occupancy test, so the blocker counts as reached
            // whatever its colour.
            result |= Bitboard{1} << (r * 8 + f);
            if ((occupied >> (r * 8 + f)) & 1) break;
        }
    }
    return result;
}

// The lookups exactly as the board makes them, shift counts & 63.
Bitboard rankLookup(Square sq, Bitboard pieces) {
    // Six bits are enough for eight squares: a piece on an edge square cannot shorten the slide,
    // as the ray ends there anyway. For e4 (28) the shift is 24 + 1 = 25, which brings b4 to bit 0
    // and g4 to bit 5.
    return Bitboards::RANK_SLIDES[sq * 64 + ((pieces >> (((sq & 0x38) + 1) & 63)) & 63)];
}
Bitboard fileLookup(Square sq, Bitboard pieces90) {
    return Bitboards::FILE_SLIDES[sq * 64 + ((pieces90 >> (Bitboards::FILE_SHIFT[sq] & 63)) & 63)];
}
Bitboard diaDownLookup(Square sq, Bitboard pieces45) {
    // A corner can hold the shift 64, which is undefined for a 64-bit operand; the mask turns it
    // into 0. The index then carries unrelated bits, which does no harm only because all 64
    // entries of such a square are empty.
    return Bitboards::DIA_DOWN_SLIDES[sq * 64 +
                                      ((pieces45 >> (Bitboards::DIA_DOWN_SHIFT[sq] & 63)) & 63)];
}
Bitboard diaUpLookup(Square sq, Bitboard pieces315) {
    return Bitboards::DIA_UP_SLIDES[sq * 64 +
                                    ((pieces315 >> (Bitboards::DIA_UP_SHIFT[sq] & 63)) & 63)];
}

// Fixed-seed xorshift for reproducible occupancies.
uint64_t nextRandom(uint64_t& s) {
    // The state must not start at zero, since shifts and XORs would keep it there.
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// The layouts as printed, eighth rank first.
constexpr std::array<int, 64> ROT_45_DIAGRAM = {
    28, 36, 43, 49, 54, 58, 61, 63, 21, 29, 37, 44, 50, 55, 59, 62, 15, 22, 30, 38, 45, 51,
    56, 60, 10, 16, 23, 31, 39, 46, 52, 57, 6,  11, 17, 24, 32, 40, 47, 53, 3,  7,  12, 18,
    25, 33, 41, 48, 1,  4,  8,  13, 19, 26, 34, 42, 0,  2,  5,  9,  14, 20, 27, 35};
constexpr std::array<int, 64> ROT_315_DIAGRAM = {
    63, 62, 60, 57, 53, 48, 42, 35, 61, 59, 56, 52, 47, 41, 34, 27, 58, 55, 51, 46, 40, 33,
    26, 20, 54, 50, 45, 39, 32, 25, 19, 14, 49, 44, 38, 31, 24, 18, 13, 9,  43, 37, 30, 23,
    17, 12, 8,  5,  36, 29, 22, 16, 11, 7,  4,  2,  28, 21, 15, 10, 6,  3,  1,  0};

static_assert(Bitboards::first(0) == 32);
// On an empty rank e4 reaches bits 24 to 31 except 28, and 0xFF without bit 4 is 0xEF, shifted up
// by 24.
static_assert(Bitboards::RANK_SLIDES[28 * 64] == 0xEF000000ULL);

}  // namespace

TEST(Bitboards, RotationMaps) {
    for (Square sq = 0; sq < 64; sq++) {
        // The diagrams list a8 first while squares count from a1; XOR with 56 flips the rank and
        // keeps the file, so a1 (0) is found at 56 and h8 (63) at 7.
        const int printed = sq ^ 56;
        EXPECT_EQ(Bitboards::TO_ROT_45[sq], ROT_45_DIAGRAM[printed]) << sq;
        EXPECT_EQ(Bitboards::TO_ROT_315[sq], ROT_315_DIAGRAM[printed]) << sq;
        EXPECT_EQ(Bitboards::TO_ROT_90[sq], (7 - (sq & 7)) * 8 + (sq >> 3)) << sq;
        EXPECT_EQ(Bitboards::FROM_ROT_90[Bitboards::TO_ROT_90[sq]], sq);
        EXPECT_EQ(Bitboards::FROM_ROT_45[Bitboards::TO_ROT_45[sq]], sq);
        EXPECT_EQ(Bitboards::FROM_ROT_315[Bitboards::TO_ROT_315[sq]], sq);
        EXPECT_EQ(Bitboards::BIT[sq], Bitboard{1} << sq);
        EXPECT_EQ(rotate(Bitboards::BIT[sq], Bitboards::TO_ROT_90), Bitboards::BIT_90[sq]);
        EXPECT_EQ(rotate(Bitboards::BIT[sq], Bitboards::TO_ROT_45), Bitboards::BIT_45[sq]);
        EXPECT_EQ(rotate(Bitboards::BIT[sq], Bitboards::TO_ROT_315), Bitboards::BIT_315[sq]);
    }
}

TEST(Bitboards, ShiftTables) {
    struct Case {
        Square sq;
        int file, down, up;
    };
    // Each shift is one more than the lowest rotated bit of the line, to skip its edge square. The
    // e-file lies on rotated bits 24 to 31, hence 25 for e4. The 64s belong to corners whose
    // diagonal is a single square.
    const Case cases[] = {
        {A1, 57, 1, 29}, {H1, 1, 29, 1},   {A8, 57, 29, 64},
        {H8, 1, 64, 29}, {E4, 25, 29, 22}, {B1, 49, 2, 22},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bitboards::FILE_SHIFT[c.sq], c.file) << c.sq;
        EXPECT_EQ(Bitboards::DIA_DOWN_SHIFT[c.sq], c.down) << c.sq;
        EXPECT_EQ(Bitboards::DIA_UP_SHIFT[c.sq], c.up) << c.sq;
    }
}

TEST(Bitboards, SlideSamples) {
    EXPECT_EQ(Bitboards::RANK_SLIDES[E4 * 64], bits({A4, 25, 26, 27, 29, 30, H4}));
    EXPECT_EQ(Bitboards::DIA_UP_SLIDES[A1 * 64], bits({B2, 18, 27, E5, 45, 54, H8}));
    // Index bit 0 is the first inner square, b2 here, so a piece on it stops the slide after one
    // step.
    EXPECT_EQ(Bitboards::DIA_UP_SLIDES[A1 * 64 + 1], bits({B2}));
    EXPECT_EQ(Bitboards::DIA_DOWN_SLIDES[A8 * 64], bits({B7, 42, 35, E4, 21, G2, H1}));
    EXPECT_EQ(Bitboards::FILE_SLIDES[E4 * 64 + 63], bits({E3, E5}));
    for (int o = 0; o < 64; o++) {
        EXPECT_EQ(Bitboards::DIA_DOWN_SLIDES[A1 * 64 + o], 0u) << o;
        EXPECT_EQ(Bitboards::DIA_DOWN_SLIDES[H8 * 64 + o], 0u) << o;
        EXPECT_EQ(Bitboards::DIA_UP_SLIDES[H1 * 64 + o], 0u) << o;
        EXPECT_EQ(Bitboards::DIA_UP_SLIDES[A8 * 64 + o], 0u) << o;
    }
}

// Lookups through the rotated occupancies against walking the board, for every square and
// many occupancies of every density, so that bits of neighbouring lines are exercised too.
TEST(Bitboards, LookupsMatchWalkingTheBoard) {
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int n = 0; n < 3000; n++) {
        Bitboard occupied = nextRandom(seed);
        // ANDing draws thins the board: about half the squares are filled without it, a quarter
        // after one AND and an eighth after two.
        if (n % 3 == 1) occupied &= nextRandom(seed);
        if (n % 3 == 2) occupied &= nextRandom(seed) & nextRandom(seed);
        if (n == 0) occupied = 0;
        if (n == 1) occupied = ~Bitboard{0};
        const Bitboard occ90 = rotate(occupied, Bitboards::TO_ROT_90);
        const Bitboard occ45 = rotate(occupied, Bitboards::TO_ROT_45);
        const Bitboard occ315 = rotate(occupied, Bitboards::TO_ROT_315);
        for (Square sq = 0; sq < 64; sq++) {
            ASSERT_EQ(rankLookup(sq, occupied), walk(sq, occupied, {{1, 0}, {-1, 0}}))
                << sq << " " << occupied;
            ASSERT_EQ(fileLookup(sq, occ90), walk(sq, occupied, {{0, 1}, {0, -1}}))
                << sq << " " << occupied;
            ASSERT_EQ(diaDownLookup(sq, occ45), walk(sq, occupied, {{-1, 1}, {1, -1}}))
                << sq << " " << occupied;
            ASSERT_EQ(diaUpLookup(sq, occ315), walk(sq, occupied, {{1, 1}, {-1, -1}}))
                << sq << " " << occupied;
        }
    }
}

TEST(Bitboards, LeaperTables) {
    EXPECT_EQ(Bitboards::KING_MOVES[H1], bits({G1, G2, H2}));
    EXPECT_EQ(Bitboards::KING_MOVES[A1], bits({B1, 8, B2}));
    EXPECT_EQ(Bitboards::KING_MOVES[E4], bits({27, 29, 19, E3, 21, 35, E5, 37}));
    EXPECT_EQ(Bitboards::KNIGHT_MOVES[A1], bits({B3, C2}));
    EXPECT_EQ(Bitboards::KNIGHT_MOVES[H8], bits({G1 + 40, 53}));  // g6, f7
    EXPECT_EQ(Bitboards::KNIGHT_MOVES[H1], bits({G1 + 16, 13}));  // g3, f2
    EXPECT_EQ(Bitboards::WHITE_PAWN_CAPS[A1], bits({B2}));
    EXPECT_EQ(Bitboards::WHITE_PAWN_CAPS[H2], bits({G1 + 16}));
    EXPECT_EQ(Bitboards::WHITE_PAWN_CAPS[H8], 0u);
    EXPECT_EQ(Bitboards::WHITE_PAWN_CAPS[E4], bits({35, 37}));
    EXPECT_EQ(Bitboards::BLACK_PAWN_CAPS[A8], bits({B7}));
    EXPECT_EQ(Bitboards::BLACK_PAWN_CAPS[E4], bits({19, 21}));
    EXPECT_EQ(Bitboards::BLACK_PAWN_CAPS[A1], 0u);
    int kings = 0, knights = 0, whitePawns = 0, blackPawns = 0;
    for (Square sq = 0; sq < 64; sq++) {
        kings += std::popcount(Bitboards::KING_MOVES[sq]);
        knights += std::popcount(Bitboards::KNIGHT_MOVES[sq]);
        whitePawns += std::popcount(Bitboards::WHITE_PAWN_CAPS[sq]);
        blackPawns += std::popcount(Bitboards::BLACK_PAWN_CAPS[sq]);
    }
    // Totals can catch a wrong entry that the samples miss. Kings: 4 corners * 3 + 24 edge squares
    // * 5 + 36 inner squares * 8 = 420. Pawns: seven ranks with 2 * 8 - 2 = 14 captures each give
    // 98.
    EXPECT_EQ(kings, 420);
    EXPECT_EQ(knights, 336);
    EXPECT_EQ(whitePawns, 98);
    EXPECT_EQ(blackPawns, 98);
}

namespace {

// Second way to find the lowest set bit. x & -x keeps only that bit, the product has a different
// top five-bit pattern for each bit, and the table maps the pattern back. For 4 the product is
// 0x1DF2D4C4, its top five bits are 3, and entry 3 is 2. Zero falls through to the upper table
// with index 0 and gives 32.
int deBruijnFirst(Bitboard bb) {
    const auto lo = static_cast<uint32_t>(bb), hi = static_cast<uint32_t>(bb >> 32);
    if (lo != 0) return Bitboards::LSB_LOWER_INDEX[((lo & (0U - lo)) * 0x077CB531U) >> 27];
    return Bitboards::LSB_UPPER_INDEX[((hi & (0U - hi)) * 0x077CB531U) >> 27];
}

}  // namespace

TEST(Bitboards, FirstAndDeBruijnTables) {
    const int32_t start[8] = {0, 1, 28, 2, 29, 14, 24, 3};
    for (int i = 0; i < 8; i++) EXPECT_EQ(Bitboards::LSB_LOWER_INDEX[i], start[i]);
    EXPECT_EQ(Bitboards::first(1), 0);
    EXPECT_EQ(Bitboards::first(Bitboard{1} << 63), 63);
    EXPECT_EQ(Bitboards::first(Bitboard{1} << 32), 32);
    EXPECT_EQ(Bitboards::first(0), 32);
    EXPECT_EQ(Bitboards::first(0xFFFFFFFF00000000ULL), 32);
    EXPECT_EQ(Bitboards::first(0x8000000080000000ULL), 31);
    EXPECT_EQ(deBruijnFirst(0), 32);
    uint64_t seed = 12345;
    for (int n = 0; n < 20000; n++) {
        Bitboard bb = nextRandom(seed);
        bb <<= n % 64;                                // lowest bit anywhere
        if (n % 5 == 0) bb &= 0xFFFFFFFF00000000ULL;  // only the upper half
        ASSERT_EQ(Bitboards::first(bb), deBruijnFirst(bb)) << bb;
    }
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(deBruijnFirst(Bitboard{1} << i), i);
        ASSERT_EQ(Bitboards::first(~Bitboard{0} << i), i);
    }
}

TEST(Bitboards, CountFew) {
    EXPECT_EQ(Bitboards::countFew(0), 0);
    EXPECT_EQ(Bitboards::countFew(Bitboard{1} << 63), 1);
    EXPECT_EQ(Bitboards::countFew(bits({A1, E4, H8})), 3);
    EXPECT_EQ(Bitboards::countFew(~Bitboard{0}), 64);
    uint64_t seed = 777;
    for (int n = 0; n < 1000; n++) {
        // C++ leaves the order of the two draws open, but AND gives the same board either way.
        const Bitboard bb = nextRandom(seed) & nextRandom(seed);
        ASSERT_EQ(Bitboards::countFew(bb), std::popcount(bb));
    }
}
