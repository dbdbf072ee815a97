/*
 * Writes scores as text: 31996 gives M2, -31993 gives -M3, -31999 gives M0.
 */
#include "tarnvale/core/Scores.h"

namespace tarnvale {

std::string Scores::toString(Score s) {
    if (!isMateScore(s)) return std::to_string(s);
    const int32_t n = getMateCount(s);
    std::string text = n < 0 ? "-M" : "M";
    text += std::to_string(n < 0 ? -n : n);
    return text;
}

}  // namespace tarnvale
