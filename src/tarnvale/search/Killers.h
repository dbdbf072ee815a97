#pragma once

#include <array>
#include <cstdint>

#include "tarnvale/core/Types.h"

namespace tarnvale {

// The last two quiet moves that cut off at each search ply (0..63); NO_MOVE for none.
class Killers {
  public:
    static constexpr int32_t PLIES = 64;

    Move getPrimary(int32_t ply) const { return inRange(ply) ? killer1[ply] : NO_MOVE; }
    Move getSecondary(int32_t ply) const { return inRange(ply) ? killer2[ply] : NO_MOVE; }
    // Makes move the primary killer of the ply; a different former primary becomes secondary.
    void apply(Move move, int32_t ply);
    void clear();

  private:
    static bool inRange(int32_t ply) { return static_cast<uint32_t>(ply) < PLIES; }

    std::array<Move, PLIES> killer1{};
    std::array<Move, PLIES> killer2{};
};

}  // namespace tarnvale
