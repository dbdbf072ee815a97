/*
 * Collects the best line during a search and completes it from the table for display. update
 * builds the rows from the deepest ply upwards, so row ply + 1 must be settled, or cut, before row
 * ply takes it over.
 */
#include "tarnvale/search/PrimaryVariation.h"

#include <algorithm>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/search/Table.h"

namespace tarnvale {

void PrimaryVariation::update(Move move, int32_t ply) {
    if (static_cast<uint32_t>(ply) >= PLIES - 1) return;
    // At most 63 moves are copied, which with the new one fill a row of 64. If row 1 holds two
    // moves, row 0 ends up with three.
    const int32_t n = std::min(pvlen[ply + 1], PLIES - 1);
    Move* row = &pv[PLIES * ply];
    const Move* next = &pv[PLIES * (ply + 1)];
    row[0] = move;
    std::copy(next, next + n, row + 1);
    pvlen[ply] = n + 1;
}

PrimaryVariation& PrimaryVariation::extend(Board& board, Table& table) {
    const int64_t rootPly = board.getPly();
    uint64_t keys[PLIES];
    int32_t i = 0;
    for (; i < pvlen[0]; i++) {
        // The key is stored before the move, so keys[i] is the position from which pv[i] is
        // played.
        keys[i] = board.getKey();
        if (!board.doMove(pv[i])) {
            pvlen[0] = i;  // the line ends before a move the board refuses
            break;
        }
    }
    if (i < PLIES) {
        for (Move m = table.lookupMove(); m != NO_MOVE; m = table.lookupMove()) {
            // A table move may come from another position sharing the lock: play only what
            // fits this one.
            if (!Moves::isValid(m, board) || Moves::isLegal(m, board, board.isChecked())) break;
            keys[i] = board.getKey();
            if (!board.doMove(m)) break;
            int32_t seen = 0;
            for (int32_t j = 0; j < i; j++) seen += keys[j] == keys[i];
            pv[i] = m;
            pvlen[0] = i + 1;
            // A third visit to the same position ends the line; its move is still kept. Without
            // this test, a repetition in the table would be followed until the row is full.
            if (seen >= 2 || i + 1 >= PLIES) break;
            i++;
        }
    }
    while (board.getPly() != rootPly) board.undoMove();
    return *this;
}

std::vector<Move> PrimaryVariation::toArray() const {
    return std::vector<Move>(pv.begin(), pv.begin() + pvlen[0]);
}

}  // namespace tarnvale
