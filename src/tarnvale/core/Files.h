#pragma once

#include <array>

#include "tarnvale/core/Types.h"

namespace tarnvale {

namespace detail {

constexpr Bitboard FILE_A_MASK = 0x0101010101010101ULL;

constexpr std::array<Bitboard, 8> buildFileSquares() {
    std::array<Bitboard, 8> files{};
    for (int f = 0; f < 8; f++) files[f] = FILE_A_MASK << f;
    return files;
}

constexpr std::array<Bitboard, 8> buildAdjacentFiles() {
    std::array<Bitboard, 8> adjacent{};
    for (int f = 0; f < 8; f++) {
        if (f > 0) adjacent[f] |= FILE_A_MASK << (f - 1);
        if (f < 7) adjacent[f] |= FILE_A_MASK << (f + 1);
    }
    return adjacent;
}

}  // namespace detail

// Names and masks of the files a..h.
class Files {
  public:
    Files() = delete;

    static constexpr std::array<const char*, 8> NAME = {"a", "b", "c", "d", "e", "f", "g", "h"};
    static constexpr std::array<Bitboard, 8> SQUARES = detail::buildFileSquares();
    // The neighbouring files of each file.
    static constexpr std::array<Bitboard, 8> ADJACENT_FILES = detail::buildAdjacentFiles();
    // Everything but file h: mask before a shift one file towards h.
    static constexpr Bitboard LEFT = ~(detail::FILE_A_MASK << 7);
    // Everything but file a: mask before a shift one file towards a.
    static constexpr Bitboard RIGHT = ~detail::FILE_A_MASK;
};

}  // namespace tarnvale
