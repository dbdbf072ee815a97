#pragma once

#include <cctype>
#include <string>

#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/core/Types.h"

namespace tarnvale::test {

// A move as a GUI sends it: origin, destination, a lower-case promotion letter.
inline std::string coordinates(Move m) {
    std::string s = std::string(Squares::NAME[moveFrom(m)]) + Squares::NAME[moveTo(m)];
    if (movePromotion(m) != 0)
        s += static_cast<char>(std::tolower(Pieces::UPPER_NAME[movePromotion(m)][0]));
    return s;
}

}  // namespace tarnvale::test
