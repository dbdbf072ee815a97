/*
 * Gives each rank its digit and its eight-square mask, the masks computed at compile time.
 */
#pragma once

#include <array>

#include "tarnvale/core/Types.h"

namespace tarnvale {

namespace detail {

constexpr std::array<Bitboard, 8> buildRankSquares() {
    std::array<Bitboard, 8> ranks{};
    // Index r covers bits 8r to 8r+7: r = 1 gives 0xFF00, the squares a2 to h2.
    for (int r = 0; r < 8; r++) ranks[r] = Bitboard{0xFF} << (8 * r);
    return ranks;
}

}  // namespace detail

// Names and masks of the ranks 1..8.
class Ranks {
  public:
    Ranks() = delete;

    static constexpr std::array<const char*, 8> NAME = {"1", "2", "3", "4", "5", "6", "7", "8"};
    static constexpr std::array<Bitboard, 8> SQUARES = detail::buildRankSquares();
};

}  // namespace tarnvale
