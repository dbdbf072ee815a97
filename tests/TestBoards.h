#pragma once

#include <string_view>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

// Small helpers shared by the board, move and search tests.
namespace tarnvale::test {

// Square of a name such as "e4".
constexpr Square sq(std::string_view name) {
    return (name[0] - 'a') + 8 * (name[1] - '1');
}

// A board set up from a FEN text.
inline Board boardOf(std::string_view fen) {
    Board b;
    b.setPosition(Position(fen));
    return b;
}

}  // namespace tarnvale::test
