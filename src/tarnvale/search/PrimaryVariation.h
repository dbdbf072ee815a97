#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;
class Table;

// Triangular principal-variation array: row p holds the best line found from search ply p on.
class PrimaryVariation {
  public:
    static constexpr int32_t PLIES = 64;

    // Row ply becomes move followed by row ply + 1 (ply 0..62).
    void update(Move move, int32_t ply);
    // Row ply becomes empty (ply 0..63).
    void cut(int32_t ply) {
        if (static_cast<uint32_t>(ply) < PLIES) pvlen[ply] = 0;
    }
    // Every row empty.
    void reset() { pvlen.fill(0); }
    // Lengthens row 0 with the table's moves, played on board (standing at the root; table
    // refers to the same board). Only moves that are valid and legal on the line are taken,
    // at most 64 in all, and the line ends after a move from a position seen twice before on
    // it. The board is back at the root afterwards.
    PrimaryVariation& extend(Board& board, Table& table);
    // The moves of row 0.
    std::vector<Move> toArray() const;

    int32_t getLength(int32_t ply) const { return pvlen[ply]; }
    Move getMove(int32_t ply, int32_t i) const { return pv[PLIES * ply + i]; }

  private:
    std::array<Move, PLIES * PLIES> pv{};
    std::array<int32_t, PLIES> pvlen{};
};

}  // namespace tarnvale
