#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarnvale/core/Types.h"

namespace tarnvale {

// Square names: a1 = 0 up to h8 = 63.
constexpr Square A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr Square A2 = 8, B2 = 9, C2 = 10, D2 = 11, E2 = 12, F2 = 13, G2 = 14, H2 = 15;
constexpr Square A3 = 16, B3 = 17, C3 = 18, D3 = 19, E3 = 20, F3 = 21, G3 = 22, H3 = 23;
constexpr Square A4 = 24, B4 = 25, C4 = 26, D4 = 27, E4 = 28, F4 = 29, G4 = 30, H4 = 31;
constexpr Square A5 = 32, B5 = 33, C5 = 34, D5 = 35, E5 = 36, F5 = 37, G5 = 38, H5 = 39;
constexpr Square A6 = 40, B6 = 41, C6 = 42, D6 = 43, E6 = 44, F6 = 45, G6 = 46, H6 = 47;
constexpr Square A7 = 48, B7 = 49, C7 = 50, D7 = 51, E7 = 52, F7 = 53, G7 = 54, H7 = 55;
constexpr Square A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

namespace detail {

// Geometry of every pair of squares, pair index (from << 6) | to.
struct SquareGeometry {
    std::array<int8_t, 4096> dir8{};
    std::array<int8_t, 4096> dir4{};
    std::array<Bitboard, 4096> between{};
    std::array<uint8_t, 4096> distance{};
    // Rays in walk order: up, down, right, left, up-right, down-right, down-left, up-left.
    std::array<std::array<Bitboard, 64>, 8> rays{};
};

constexpr SquareGeometry buildSquareGeometry() {
    constexpr int steps[8] = {8, -8, 1, -1, 9, -7, -9, 7};
    constexpr int kinds[8] = {2, 2, 1, 1, 3, 4, 3, 4};
    constexpr int fileMoves[8] = {0, 0, 1, -1, 1, 1, -1, -1};
    SquareGeometry g;
    for (int s = 0; s < 64; s++) {
        for (int d = 0; d < 8; d++) {
            const int step = steps[d];
            const int fileMove = fileMoves[d];
            Bitboard passed = 0;
            for (int t = s + step; t >= 0 && t < 64; t += step) {
                if (fileMove > 0 && (t & 7) <= (s & 7)) break;
                if (fileMove < 0 && (t & 7) >= (s & 7)) break;
                const int pair = (s << 6) | t;
                g.dir4[pair] = static_cast<int8_t>(kinds[d]);
                g.dir8[pair] = static_cast<int8_t>(step);
                g.between[pair] = passed;
                passed |= Bitboard{1} << t;
            }
            g.rays[d][s] = passed;
        }
        for (int t = 0; t < 64; t++) {
            const int dr = (s >> 3) > (t >> 3) ? (s >> 3) - (t >> 3) : (t >> 3) - (s >> 3);
            const int df = (s & 7) > (t & 7) ? (s & 7) - (t & 7) : (t & 7) - (s & 7);
            g.distance[(s << 6) | t] = static_cast<uint8_t>(dr > df ? dr : df);
        }
    }
    return g;
}

inline constexpr SquareGeometry SQUARE_GEOMETRY = buildSquareGeometry();

}  // namespace detail

// Square names and the geometry of every pair of squares; pair index (from << 6) | to.
class Squares {
  public:
    Squares() = delete;

    static constexpr std::array<const char*, 64> NAME = {
        "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2",
        "f2", "g2", "h2", "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4",
        "c4", "d4", "e4", "f4", "g4", "h4", "a5", "b5", "c5", "d5", "e5", "f5", "g5",
        "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6", "a7", "b7", "c7", "d7",
        "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

    // Step from one square to the other along their common line (+-8 file, +-1 rank,
    // +-9 a1-h8 diagonal, +-7 h1-a8 diagonal); 0 when they share no line or are equal.
    static constexpr std::array<int8_t, 4096> DIR_8 = detail::SQUARE_GEOMETRY.dir8;
    // Kind of common line: 1 rank, 2 file, 3 a1-h8 diagonal, 4 h1-a8 diagonal; 0 none.
    static constexpr std::array<int8_t, 4096> DIR_4 = detail::SQUARE_GEOMETRY.dir4;
    // Squares strictly between two squares on a common line; 0 otherwise.
    static constexpr std::array<Bitboard, 4096> BETWEEN = detail::SQUARE_GEOMETRY.between;
    // King distance.
    static constexpr std::array<uint8_t, 4096> DISTANCE = detail::SQUARE_GEOMETRY.distance;

    // Rays from a square to the edge, the square itself excluded.
    static constexpr std::array<Bitboard, 64> UP = detail::SQUARE_GEOMETRY.rays[0];
    static constexpr std::array<Bitboard, 64> DOWN = detail::SQUARE_GEOMETRY.rays[1];
    static constexpr std::array<Bitboard, 64> RIGHT = detail::SQUARE_GEOMETRY.rays[2];
    static constexpr std::array<Bitboard, 64> LEFT = detail::SQUARE_GEOMETRY.rays[3];
    static constexpr std::array<Bitboard, 64> UP_RIGHT = detail::SQUARE_GEOMETRY.rays[4];
    static constexpr std::array<Bitboard, 64> DOWN_RIGHT = detail::SQUARE_GEOMETRY.rays[5];
    static constexpr std::array<Bitboard, 64> DOWN_LEFT = detail::SQUARE_GEOMETRY.rays[6];
    static constexpr std::array<Bitboard, 64> UP_LEFT = detail::SQUARE_GEOMETRY.rays[7];

    // "-" for NO_SQUARE, else the name; throws InvalidArgumentError for other values.
    static std::string toString(Square sq);
    // Reads the square written at position index of s: "-" gives NO_SQUARE, else a
    // lower-case file letter and a rank digit. Throws InvalidArgumentError.
    static Square parse(std::string_view s, int index);
};

}  // namespace tarnvale
