#pragma once

#include <array>
#include <cstdint>

#include "tarnvale/core/Types.h"

namespace tarnvale {

// Cut-off credit of quiet moves by origin and destination square (the low 12 bits of a move).
class History {
  public:
    // An entry reaching this value ages the whole table.
    static constexpr int32_t LIMIT = 65536;

    int32_t getScore(Move move) const { return scores[move & 0xFFF]; }
    // Adds 2^(depth & 31) to the move's entry; at LIMIT or more every entry is shifted right by
    // 8 as an unsigned value.
    void apply(Move move, int32_t depth);
    void clear() { scores.fill(0); }

  private:
    std::array<int32_t, 4096> scores{};
};

}  // namespace tarnvale
