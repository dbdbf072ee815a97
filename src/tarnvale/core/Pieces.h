/*
 * Holds the constant data and small bit tests that are looked up by piece code. A code keeps its
 * type in the low three bits and its colour in the bit above, so the 16-entry arrays take the
 * whole code as index without masking. The piece-square tables are typed in as diagrams with the
 * eighth rank on top, and flipv turns them at compile time into arrays that start at a1.
 */
#pragma once

#include <array>
#include <cstdint>

#include "tarnvale/core/Types.h"

namespace tarnvale {

namespace detail {

// The table mirrored top to bottom: entry sq takes the entry of (7 - rank) * 8 + file.
constexpr std::array<int8_t, 64> flipv(const std::array<int8_t, 64>& table) {
    // XOR with 56 inverts the three rank bits and keeps the file: e2 is 12 and reads entry 52, e4
    // is 28 and reads entry 36. Flipping twice restores the table.
    std::array<int8_t, 64> flipped{};
    for (int sq = 0; sq < 64; sq++) flipped[sq] = table[sq ^ 56];
    return flipped;
}

// White's piece-square tables as seen from White, eighth rank first.
constexpr std::array<int8_t, 64> WHITE_PAWN_DIAGRAM = {0,  0,  0,  0,   0,   0,  0,  0,   //
                                                       20, 20, 20, 20,  20,  20, 20, 20,  //
                                                       20, 20, 20, 20,  20,  20, 20, 20,  //
                                                       3,  3,  6,  20,  20,  6,  3,  3,   //
                                                       2,  2,  3,  20,  20,  3,  2,  2,   //
                                                       2,  2,  2,  5,   5,   2,  2,  2,   //
                                                       0,  0,  -5, -10, -10, -5, 0,  0,   //
                                                       0,  0,  0,  0,   0,   0,  0,  0};

// Index 0 is a8 here, so the last row is White's home rank: b1 costs 10 and the four centre
// squares earn 25.
constexpr std::array<int8_t, 64> WHITE_KNIGHT_DIAGRAM = {-10, -6,  -5, -5, -5, -5, -6,  -10,  //
                                                         -6,  -2,  10, 10, 10, 10, -2,  -6,   //
                                                         -5,  10,  15, 15, 15, 15, 10,  -5,   //
                                                         -5,  10,  15, 25, 25, 15, 10,  -5,   //
                                                         -5,  10,  15, 25, 25, 15, 10,  -5,   //
                                                         -5,  10,  15, 15, 15, 15, 10,  -5,   //
                                                         -3,  -3,  10, 10, 10, 10, -3,  -3,   //
                                                         -11, -10, -5, -5, -5, -5, -10, -11};

// Both long diagonals rise 1, 5, 7, 15 from corner to centre, while the other edge squares cost 3.
constexpr std::array<int8_t, 64> WHITE_BISHOP_DIAGRAM = {1,  -3, -3, -3, -3, -3, -3, 1,   //
                                                         -3, 5,  1,  1,  1,  1,  5,  -3,  //
                                                         -3, 1,  7,  2,  2,  7,  1,  -3,  //
                                                         -3, 1,  2,  15, 15, 2,  1,  -3,  //
                                                         -3, 1,  2,  15, 15, 2,  1,  -3,  //
                                                         -3, 1,  7,  4,  4,  7,  1,  -3,  //
                                                         -3, 5,  1,  2,  2,  1,  5,  -3,  //
                                                         1,  -3, -3, -3, -3, -3, -3, 1};

}  // namespace detail

// Piece letters, names, material values and piece-square tables, by piece code.
class Pieces {
  public:
    Pieces() = delete;

    // Codes 4, 8 and 12 belong to no piece and read "?". Position::toString writes these letters
    // into the board field, so they must match what parse accepts.
    static constexpr std::array<const char*, 16> NAME = {"-", "P", "N", "K", "?", "B", "R", "Q",
                                                         "?", "p", "n", "k", "?", "b", "r", "q"};
    // Both halves are the same, which drops the colour from the letter.
    static constexpr std::array<const char*, 16> UPPER_NAME = {
        "-", "P", "N", "K", "?", "B", "R", "Q", "?", "P", "N", "K", "?", "B", "R", "Q"};
    // Codes without a piece give an empty text here, not "?".
    static constexpr std::array<const char*, 16> LONG_NAME = {
        "none", "white pawn",   "white knight", "white king",
        "",     "white bishop", "white rook",   "white queen",
        "",     "black pawn",   "black knight", "black king",
        "",     "black bishop", "black rook",   "black queen"};
    // Material by piece type: the one source of every material figure of the engine.
    static constexpr int32_t PAWN_VALUE = 100;
    static constexpr int32_t KNIGHT_VALUE = 310;
    static constexpr int32_t BISHOP_VALUE = 325;
    static constexpr int32_t ROOK_VALUE = 510;
    static constexpr int32_t QUEEN_VALUE = 900;
    // Larger than the 13500 of fifteen queens, the most that can stand beside a king when a side
    // has at most 16 pieces.
    static constexpr int32_t KING_VALUE = 16384;
    // Black's half repeats White's with the same sign, so code that wants a balance must subtract
    // by side itself.
    static constexpr std::array<int32_t, 16> MATERIAL_VALUE = {
        0, PAWN_VALUE, KNIGHT_VALUE, KING_VALUE, 0, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE,
        0, PAWN_VALUE, KNIGHT_VALUE, KING_VALUE, 0, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE};

    // Bonuses by square, a1 first, from the owner's point of view.
    static constexpr std::array<int8_t, 64> PV_WHITE_PAWN =
        detail::flipv(detail::WHITE_PAWN_DIAGRAM);
    // The flip moves the diagram's bottom row to the front, so index 0 becomes a1.
    static constexpr std::array<int8_t, 64> PV_WHITE_KNIGHT =
        detail::flipv(detail::WHITE_KNIGHT_DIAGRAM);
    static constexpr std::array<int8_t, 64> PV_WHITE_BISHOP =
        detail::flipv(detail::WHITE_BISHOP_DIAGRAM);
    // A second flip gives each black piece the value White has on the mirrored square: a black
    // pawn on e7 (52) reads -10, as does a white one on e2 (12). Values stay positive when good
    // for Black.
    static constexpr std::array<int8_t, 64> PV_BLACK_PAWN = detail::flipv(PV_WHITE_PAWN);
    static constexpr std::array<int8_t, 64> PV_BLACK_KNIGHT = detail::flipv(PV_WHITE_KNIGHT);
    static constexpr std::array<int8_t, 64> PV_BLACK_BISHOP = detail::flipv(PV_WHITE_BISHOP);

    // True for the upper-case letters B, K, N, P, Q, R only.
    static constexpr bool isPieceLetter(char c) {
        return c == 'B' || c == 'K' || c == 'N' || c == 'P' || c == 'Q' || c == 'R';
    }
    // FEN letter to piece code; throws InvalidArgumentError for any other character.
    static Piece parse(char c);
    // The piece of the same type in the colour side.
    static constexpr Piece color(Piece piece, Side side) {
        // The old colour is masked off first, so a piece of either side can be passed.
        return pieceOf(side, piece & TYPE_MASK);
    }
    static constexpr bool isSlider(Piece piece) { return (piece & SLIDER_BIT) != 0; }
    static constexpr bool isPawn(Piece piece) { return (piece & TYPE_MASK) == PAWN; }
    // An empty square also yields 0, the value of White, so test for EMPTY before relying on the
    // colour.
    static constexpr Side getColor(Piece piece) { return piece >> 3; }
    static constexpr int32_t getType(Piece piece) { return piece & TYPE_MASK; }
};

}  // namespace tarnvale
