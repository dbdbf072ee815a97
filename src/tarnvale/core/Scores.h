#pragma once

#include <cstdint>
#include <string>

#include "tarnvale/core/Types.h"

namespace tarnvale {

// Mate scores and the text of a score. Mate scores lie above 31000 or below -31000; a mate
// count n > 0 means the side to move mates in n moves, n < 0 that it is mated in -n moves,
// n = 0 that it is mated now.
class Scores {
  public:
    Scores() = delete;

    // n > 0: 32000 - 2n; otherwise -31999 - 2n. Counts far outside the mate band wrap.
    static constexpr Score getMateScore(int32_t n) {
        const uint32_t twice = 2u * static_cast<uint32_t>(n);
        return static_cast<Score>(n > 0 ? 32000u - twice : static_cast<uint32_t>(-31999) - twice);
    }

    // Inverse of getMateScore for mate scores; meaningless for ordinary scores.
    static constexpr int32_t getMateCount(Score s) {
        return s > 0 ? (32000 - s) / 2 : (-31999 - s) / 2;
    }

    static constexpr bool isMateScore(Score s) { return s > 31000 || s < -31000; }

    // "M<n>" or "-M<n>" for a mate score, the number in decimal otherwise.
    static std::string toString(Score s);
};

}  // namespace tarnvale
