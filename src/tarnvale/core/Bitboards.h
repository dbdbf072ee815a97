#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "tarnvale/core/Types.h"

namespace tarnvale {

namespace detail {

using SquareMap = std::array<uint8_t, 64>;
using SquareSets = std::array<Bitboard, 64>;
using SlideTable = std::array<Bitboard, 4096>;

// Squares on the diagonals 0..n-1 of one direction (n = 0..15), diagonal k holding
// min(k, 14 - k) + 1 squares.
constexpr int diagonalsBefore(int n) {
    return n <= 8 ? n * (n + 1) / 2 : 64 - (15 - n) * (16 - n) / 2;
}

// Files become consecutive bits: file h first, each file from the first rank up.
constexpr SquareMap buildToRot90() {
    SquareMap map{};
    for (int sq = 0; sq < 64; sq++) map[sq] = static_cast<uint8_t>((7 - (sq & 7)) * 8 + (sq >> 3));
    return map;
}

// h1-a8 diagonals in rising order of file + rank, each by rising file.
constexpr SquareMap buildToRot45() {
    SquareMap map{};
    for (int sq = 0; sq < 64; sq++) {
        const int file = sq & 7, line = file + (sq >> 3);
        const int first = line <= 7 ? 0 : line - 7;
        map[sq] = static_cast<uint8_t>(diagonalsBefore(line) + file - first);
    }
    return map;
}

// a1-h8 diagonals in falling order of file - rank, each by rising file.
constexpr SquareMap buildToRot315() {
    SquareMap map{};
    for (int sq = 0; sq < 64; sq++) {
        const int file = sq & 7, line = 7 - file + (sq >> 3);
        const int first = line <= 7 ? 7 - line : 0;
        map[sq] = static_cast<uint8_t>(diagonalsBefore(line) + file - first);
    }
    return map;
}

constexpr SquareMap invert(const SquareMap& map) {
    SquareMap inverse{};
    for (int sq = 0; sq < 64; sq++) inverse[map[sq]] = static_cast<uint8_t>(sq);
    return inverse;
}

constexpr SquareMap buildFileShift() {
    SquareMap shift{};
    for (int sq = 0; sq < 64; sq++) shift[sq] = static_cast<uint8_t>((7 - (sq & 7)) * 8 + 1);
    return shift;
}

// One more than the rotated index of the first square of sq's h1-a8 diagonal.
constexpr SquareMap buildDiaDownShift() {
    SquareMap shift{};
    for (int sq = 0; sq < 64; sq++) {
        shift[sq] = static_cast<uint8_t>(diagonalsBefore((sq & 7) + (sq >> 3)) + 1);
    }
    return shift;
}

// One more than the rotated index of the first square of sq's a1-h8 diagonal.
constexpr SquareMap buildDiaUpShift() {
    SquareMap shift{};
    for (int sq = 0; sq < 64; sq++) {
        shift[sq] = static_cast<uint8_t>(diagonalsBefore(7 - (sq & 7) + (sq >> 3)) + 1);
    }
    return shift;
}

// Length of sq's h1-a8 (down) or a1-h8 (up) diagonal.
constexpr int diaDownLength(int sq) {
    const int line = (sq & 7) + (sq >> 3);
    return line <= 7 ? line + 1 : 15 - line;
}
constexpr int diaUpLength(int sq) {
    const int line = 7 - (sq & 7) + (sq >> 3);
    return line <= 7 ? line + 1 : 15 - line;
}

constexpr SquareSets buildBits(const SquareMap& map) {
    SquareSets bits{};
    for (int sq = 0; sq < 64; sq++) bits[sq] = Bitboard{1} << (map[sq] & 63);
    return bits;
}

// For every set bit i of bb, bit map[i] of the result.
constexpr Bitboard rotate(Bitboard bb, const SquareMap& map) {
    Bitboard result = 0;
    while (bb != 0) {
        result |= Bitboard{1} << (map[std::countr_zero(bb)] & 63);
        bb &= bb - 1;
    }
    return result;
}

// Reach of a slider at pos on an eight-position line with occupancy occ, up to and
// including the first occupied position each way.
constexpr int computeSlides(int pos, int occ) {
    int result = 0;
    for (int b = pos + 1; b <= 7; b++) {
        result |= 1 << b;
        if ((occ & (1 << b)) != 0) break;
    }
    for (int b = pos - 1; b >= 0; b--) {
        result |= 1 << b;
        if ((occ & (1 << b)) != 0) break;
    }
    return result;
}

constexpr SlideTable buildRankSlides() {
    SlideTable table{};
    for (int sq = 0; sq < 64; sq++) {
        for (int o = 0; o < 64; o++) {
            const auto pattern = static_cast<Bitboard>(computeSlides(sq & 7, o * 2));
            table[sq * 64 + o] = pattern << (sq & 0x38);
        }
    }
    return table;
}

// A line of a rotated layout: the slider's position is its rotated index minus the
// index of the line's first square (shift - 1).
constexpr SlideTable buildRotatedSlides(const SquareMap& toRot, const SquareMap& fromRot,
                                        const SquareMap& shift, int (*length)(int)) {
    SlideTable table{};
    for (int sq = 0; sq < 64; sq++) {
        const int start = shift[sq] - 1;
        const int pos = toRot[sq] - start;
        const int lengthMask = (1 << length(sq)) - 1;
        for (int o = 0; o < 64; o++) {
            const auto pattern = static_cast<Bitboard>(computeSlides(pos, o * 2) & lengthMask);
            table[sq * 64 + o] = rotate(pattern << (start & 63), fromRot);
        }
    }
    return table;
}

constexpr int fullFileLength(int) {
    return 8;
}

// Leaper table: sq + d for each step d that stays on the board and moves at most two files.
constexpr SquareSets initSlow(std::initializer_list<int> steps) {
    SquareSets table{};
    for (int sq = 63; sq >= 0; sq--) {
        for (int d : steps) {
            const int to = sq + d;
            if (to < 0 || to > 63) continue;
            const int fileChange = (to & 7) - (sq & 7);
            if (fileChange < -2 || fileChange > 2) continue;
            table[sq] |= Bitboard{1} << to;
        }
    }
    return table;
}

constexpr uint32_t DE_BRUIJN = 0x077CB531U;

constexpr std::array<int32_t, 32> buildLsbIndex(int32_t offset) {
    std::array<int32_t, 32> index{};
    for (int i = 0; i < 32; i++) index[(DE_BRUIJN << i) >> 27] = i + offset;
    return index;
}

constexpr SquareMap buildIdentity() {
    SquareMap map{};
    for (int sq = 0; sq < 64; sq++) map[sq] = static_cast<uint8_t>(sq);
    return map;
}

inline constexpr SquareMap IDENTITY = buildIdentity();
inline constexpr SquareMap TO_ROT_90 = buildToRot90();
inline constexpr SquareMap TO_ROT_45 = buildToRot45();
inline constexpr SquareMap TO_ROT_315 = buildToRot315();
inline constexpr SquareMap FROM_ROT_90 = invert(TO_ROT_90);
inline constexpr SquareMap FROM_ROT_45 = invert(TO_ROT_45);
inline constexpr SquareMap FROM_ROT_315 = invert(TO_ROT_315);
inline constexpr SquareMap FILE_SHIFT = buildFileShift();
inline constexpr SquareMap DIA_DOWN_SHIFT = buildDiaDownShift();
inline constexpr SquareMap DIA_UP_SHIFT = buildDiaUpShift();

}  // namespace detail

// Bitboard tables: single bits in the normal and rotated layouts, layout maps, slide
// tables (index sq * 64 + occupancy index), leaper sets and the lowest-bit scan.
//
// Slide lookup, shift counts taken & 63 (a shift of 64 shifts by nothing):
//   rank           (pieces     >> ((sq & 0x38) + 1))   & 63  -> RANK_SLIDES
//   file           (pieces_90  >> FILE_SHIFT[sq])      & 63  -> FILE_SLIDES
//   h1-a8 diagonal (pieces_45  >> DIA_DOWN_SHIFT[sq])  & 63  -> DIA_DOWN_SLIDES
//   a1-h8 diagonal (pieces_315 >> DIA_UP_SHIFT[sq])    & 63  -> DIA_UP_SLIDES
class Bitboards {
  public:
    Bitboards() = delete;

    // Rotated index of each square: 90 files, 45 h1-a8 diagonals, 315 a1-h8 diagonals.
    static constexpr std::array<uint8_t, 64> TO_ROT_90 = detail::TO_ROT_90;
    static constexpr std::array<uint8_t, 64> TO_ROT_45 = detail::TO_ROT_45;
    static constexpr std::array<uint8_t, 64> TO_ROT_315 = detail::TO_ROT_315;
    // The square at each rotated index.
    static constexpr std::array<uint8_t, 64> FROM_ROT_90 = detail::FROM_ROT_90;
    static constexpr std::array<uint8_t, 64> FROM_ROT_45 = detail::FROM_ROT_45;
    static constexpr std::array<uint8_t, 64> FROM_ROT_315 = detail::FROM_ROT_315;

    static constexpr std::array<Bitboard, 64> BIT = detail::buildBits(detail::IDENTITY);
    static constexpr std::array<Bitboard, 64> BIT_90 = detail::buildBits(detail::TO_ROT_90);
    static constexpr std::array<Bitboard, 64> BIT_45 = detail::buildBits(detail::TO_ROT_45);
    static constexpr std::array<Bitboard, 64> BIT_315 = detail::buildBits(detail::TO_ROT_315);

    // One more than the rotated index of the first square of sq's line; 1..64.
    static constexpr std::array<uint8_t, 64> FILE_SHIFT = detail::FILE_SHIFT;
    static constexpr std::array<uint8_t, 64> DIA_DOWN_SHIFT = detail::DIA_DOWN_SHIFT;
    static constexpr std::array<uint8_t, 64> DIA_UP_SHIFT = detail::DIA_UP_SHIFT;

    static constexpr std::array<Bitboard, 4096> RANK_SLIDES = detail::buildRankSlides();
    static constexpr std::array<Bitboard, 4096> FILE_SLIDES = detail::buildRotatedSlides(
        detail::TO_ROT_90, detail::FROM_ROT_90, detail::FILE_SHIFT, detail::fullFileLength);
    static constexpr std::array<Bitboard, 4096> DIA_DOWN_SLIDES = detail::buildRotatedSlides(
        detail::TO_ROT_45, detail::FROM_ROT_45, detail::DIA_DOWN_SHIFT, detail::diaDownLength);
    static constexpr std::array<Bitboard, 4096> DIA_UP_SLIDES = detail::buildRotatedSlides(
        detail::TO_ROT_315, detail::FROM_ROT_315, detail::DIA_UP_SHIFT, detail::diaUpLength);

    static constexpr std::array<Bitboard, 64> KING_MOVES =
        detail::initSlow({-1, 7, 8, 9, 1, -9, -8, -7});
    static constexpr std::array<Bitboard, 64> KNIGHT_MOVES =
        detail::initSlow({-17, 17, -6, 6, -15, 15, -10, 10});
    static constexpr std::array<Bitboard, 64> WHITE_PAWN_CAPS = detail::initSlow({7, 9});
    static constexpr std::array<Bitboard, 64> BLACK_PAWN_CAPS = detail::initSlow({-7, -9});

    // De Bruijn bit-scan tables for the low and the high half of a bitboard.
    static constexpr std::array<int32_t, 32> LSB_LOWER_INDEX = detail::buildLsbIndex(0);
    static constexpr std::array<int32_t, 32> LSB_UPPER_INDEX = detail::buildLsbIndex(32);

    // Index of the lowest set bit; 32 for an empty set.
    static constexpr int first(Bitboard bb) { return bb == 0 ? 32 : std::countr_zero(bb); }

    // Number of set bits, for sets of a few squares.
    static constexpr int countFew(Bitboard bb) {
        int count = 0;
        for (; bb != 0; bb &= bb - 1) count++;
        return count;
    }
};

}  // namespace tarnvale
