/*
 * Pins the hash keys in three ways: the generator is worked step by step from seed 17 to the first
 * key, chosen later draws are compared with fixed values, and the derived tables are recomputed
 * from the basic ones. Because the keys come from one sequence, inserting or moving a draw shifts
 * those after it, and the fixed values show this.
 */
#include "tarnvale/core/ZobristKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

using namespace tarnvale;

TEST(ZobristKeys, FirstDrawFromSeed17ByHand) {
    // Seeding: 17 ^ 0x5DEECE66D = 0x5DEECE67C.
    // hi: 0x5DEECE67C * 0x5DEECE66D + 0xB mod 2^48 = 0xBB78C4418AD7, bits 47..16 0xBB78C441.
    // lo: 0xBB78C4418AD7 * 0x5DEECE66D + 0xB mod 2^48 = 0xCBC3E2D94796, bits 47..16 0xCBC3E2D9.
    // lo is negative, so the upper half drops by one.
    const uint64_t mask = (uint64_t{1} << 48) - 1;
    const uint64_t s0 = (17 ^ 0x5DEECE66DULL) & mask;
    // Unsigned overflow drops multiples of 2^64, which 2^48 divides, so the low 48 bits left by
    // the mask are exact.
    const uint64_t s1 = (s0 * 0x5DEECE66DULL + 0xB) & mask;
    const uint64_t s2 = (s1 * 0x5DEECE66DULL + 0xB) & mask;
    ASSERT_EQ(s0, 0x5DEECE67CULL);
    ASSERT_EQ(s1, 0xBB78C4418AD7ULL);
    ASSERT_EQ(s2, 0xCBC3E2D94796ULL);
    const int64_t hi = static_cast<int32_t>(0xBB78C441U), lo = static_cast<int32_t>(0xCBC3E2D9U);
    EXPECT_LT(lo, 0);
    // The sum wraps in unsigned arithmetic: lo widens to 0xFFFFFFFFCBC3E2D9, which takes one from
    // the upper half, 0xBB78C441 to 0xBB78C440.
    EXPECT_EQ(ZobristKeys::SIDE,
              static_cast<uint64_t>(hi) * (uint64_t{1} << 32) + static_cast<uint64_t>(lo));
    EXPECT_EQ(ZobristKeys::SIDE, 0xBB78C440CBC3E2D9ULL);
}

TEST(ZobristKeys, DrawOrder) {
    // Draws 2, 17, 18, 19, 23 (white king on e1 is draw 17 + 4 * 13 + 5 + 1) and the last.
    EXPECT_EQ(ZobristKeys::CASTLING_RIGHTS[0], 0xB286DF1B97056C58ULL);
    EXPECT_EQ(ZobristKeys::CASTLING_RIGHTS[15], 0xC6017F1B69623723ULL);
    EXPECT_EQ(ZobristKeys::EP_SQUARE[0], 0xA6B1060C263C3549ULL);
    EXPECT_EQ(ZobristKeys::WHITE_PAWN[0], 0xE6534EBCE1163629ULL);
    EXPECT_EQ(ZobristKeys::BLACK_PAWN[0], 0x53161F8A702F3FB2ULL);
    EXPECT_EQ(ZobristKeys::WHITE_KING[4], 0x5D06F424A4DD68A5ULL);
    EXPECT_EQ(ZobristKeys::BLACK_QUEEN[63], 0xC92FECE28BEF07B9ULL);
}

TEST(ZobristKeys, PieceTableByCode) {
    const std::array<uint64_t, 64>* byCode[16] = {
        nullptr, &ZobristKeys::WHITE_PAWN,   &ZobristKeys::WHITE_KNIGHT, &ZobristKeys::WHITE_KING,
        nullptr, &ZobristKeys::WHITE_BISHOP, &ZobristKeys::WHITE_ROOK,   &ZobristKeys::WHITE_QUEEN,
        nullptr, &ZobristKeys::BLACK_PAWN,   &ZobristKeys::BLACK_KNIGHT, &ZobristKeys::BLACK_KING,
        nullptr, &ZobristKeys::BLACK_BISHOP, &ZobristKeys::BLACK_ROOK,   &ZobristKeys::BLACK_QUEEN};
    std::set<uint64_t> seen{ZobristKeys::SIDE};
    for (uint64_t key : ZobristKeys::CASTLING_RIGHTS) seen.insert(key);
    for (uint64_t key : ZobristKeys::EP_SQUARE) seen.insert(key);
    for (int code = 0; code < 16; code++) {
        for (int sq = 0; sq < 64; sq++) {
            if (byCode[code] == nullptr) {
                // Codes without a piece have zero keys, so xoring one in changes nothing. They
                // stay out of the set, which a zero would raise to 850.
                EXPECT_EQ(ZobristKeys::PIECE[code][sq], 0u) << code;
            } else {
                EXPECT_EQ(ZobristKeys::PIECE[code][sq], (*byCode[code])[sq]) << code;
                seen.insert(ZobristKeys::PIECE[code][sq]);
            }
        }
    }
    // 1 side key, 16 rights, 64 squares and 12 * 64 piece keys.
    EXPECT_EQ(seen.size(), 849u);  // no two draws alike
}

TEST(ZobristKeys, CastlingKeys) {
    using Z = ZobristKeys;
    // One xor moves king and rook and passes the turn: e1 to g1 is 4 to 6, h1 to f1 is 7 to 5.
    // Black's codes are 8 higher and its squares 56 higher.
    EXPECT_EQ(Z::WKSC, Z::PIECE[3][4] ^ Z::PIECE[3][6] ^ Z::PIECE[6][7] ^ Z::PIECE[6][5] ^ Z::SIDE);
    EXPECT_EQ(Z::WQSC, Z::PIECE[3][4] ^ Z::PIECE[3][2] ^ Z::PIECE[6][0] ^ Z::PIECE[6][3] ^ Z::SIDE);
    EXPECT_EQ(Z::BKSC,
              Z::PIECE[11][60] ^ Z::PIECE[11][62] ^ Z::PIECE[14][63] ^ Z::PIECE[14][61] ^ Z::SIDE);
    EXPECT_EQ(Z::BQSC,
              Z::PIECE[11][60] ^ Z::PIECE[11][58] ^ Z::PIECE[14][56] ^ Z::PIECE[14][59] ^ Z::SIDE);
}
