#pragma once

#include <array>
#include <cstdint>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;

namespace detail {

// The 48-bit linear congruential generator (multiplier 0x5DEECE66D, increment 0xB).
class KeyGenerator {
  public:
    constexpr explicit KeyGenerator(uint64_t seed) : state((seed ^ MULTIPLIER) & MASK) {}

    // Bits 47..16 of the next state as a signed 32-bit value.
    constexpr int32_t next32() {
        state = (state * MULTIPLIER + 0xB) & MASK;
        return static_cast<int32_t>(static_cast<uint32_t>(state >> 16));
    }

    // (hi << 32) + lo, lo sign-extended, wrapping.
    constexpr uint64_t next64() {
        const auto hi = static_cast<uint32_t>(next32());
        const auto lo = static_cast<uint64_t>(static_cast<int64_t>(next32()));
        return (static_cast<uint64_t>(hi) << 32) + lo;
    }

  private:
    static constexpr uint64_t MULTIPLIER = 0x5DEECE66DULL;
    static constexpr uint64_t MASK = (uint64_t{1} << 48) - 1;
    uint64_t state;
};

struct KeySet {
    uint64_t side = 0;
    std::array<uint64_t, 16> castlingRights{};
    std::array<uint64_t, 64> epSquare{};
    // By piece code; codes 0, 4, 8 and 12 stay zero.
    std::array<std::array<uint64_t, 64>, 16> piece{};
};

constexpr KeySet buildKeySet() {
    // Per square after the en-passant key: white and black pawn, knight, king, bishop,
    // rook, queen.
    constexpr int pieceOrder[12] = {1, 9, 2, 10, 3, 11, 5, 13, 6, 14, 7, 15};
    KeyGenerator generator(17);
    KeySet keys;
    keys.side = generator.next64();
    for (auto& key : keys.castlingRights) key = generator.next64();
    for (int sq = 0; sq < 64; sq++) {
        keys.epSquare[sq] = generator.next64();
        for (int piece : pieceOrder) keys.piece[piece][sq] = generator.next64();
    }
    return keys;
}

inline constexpr KeySet KEY_SET = buildKeySet();

}  // namespace detail

// The random numbers that make up the position and pawn keys, the same in every run.
class ZobristKeys {
  public:
    ZobristKeys() = delete;

    static constexpr uint64_t SIDE = detail::KEY_SET.side;
    static constexpr std::array<uint64_t, 16> CASTLING_RIGHTS = detail::KEY_SET.castlingRights;
    static constexpr std::array<uint64_t, 64> EP_SQUARE = detail::KEY_SET.epSquare;

    // Piece keys by piece code and square; all zero for codes 0, 4, 8 and 12.
    static constexpr std::array<std::array<uint64_t, 64>, 16> PIECE = detail::KEY_SET.piece;

    static constexpr std::array<uint64_t, 64> WHITE_PAWN = PIECE[1];
    static constexpr std::array<uint64_t, 64> WHITE_KNIGHT = PIECE[2];
    static constexpr std::array<uint64_t, 64> WHITE_KING = PIECE[3];
    static constexpr std::array<uint64_t, 64> WHITE_BISHOP = PIECE[5];
    static constexpr std::array<uint64_t, 64> WHITE_ROOK = PIECE[6];
    static constexpr std::array<uint64_t, 64> WHITE_QUEEN = PIECE[7];
    static constexpr std::array<uint64_t, 64> BLACK_PAWN = PIECE[9];
    static constexpr std::array<uint64_t, 64> BLACK_KNIGHT = PIECE[10];
    static constexpr std::array<uint64_t, 64> BLACK_KING = PIECE[11];
    static constexpr std::array<uint64_t, 64> BLACK_BISHOP = PIECE[13];
    static constexpr std::array<uint64_t, 64> BLACK_ROOK = PIECE[14];
    static constexpr std::array<uint64_t, 64> BLACK_QUEEN = PIECE[15];

    // Castling: king and rook moved and the side to move toggled in one exclusive or.
    static constexpr uint64_t WKSC =
        WHITE_KING[4] ^ WHITE_KING[6] ^ WHITE_ROOK[7] ^ WHITE_ROOK[5] ^ SIDE;
    static constexpr uint64_t WQSC =
        WHITE_KING[4] ^ WHITE_KING[2] ^ WHITE_ROOK[0] ^ WHITE_ROOK[3] ^ SIDE;
    static constexpr uint64_t BKSC =
        BLACK_KING[60] ^ BLACK_KING[62] ^ BLACK_ROOK[63] ^ BLACK_ROOK[61] ^ SIDE;
    static constexpr uint64_t BQSC =
        BLACK_KING[60] ^ BLACK_KING[58] ^ BLACK_ROOK[56] ^ BLACK_ROOK[59] ^ SIDE;

    // Position key of the board's current state from scratch: pieces, side, castling
    // rights (always) and en-passant square.
    static uint64_t createKey(const Board& board);
};

}  // namespace tarnvale
