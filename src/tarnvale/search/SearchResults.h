#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;

// One report of a search: where it stands and its principal variation.
class SearchResults {
  public:
    SearchResults(int64_t time, int64_t nodes, int32_t depth, int32_t movesDone, int32_t movesTotal,
                  Move move, Score score, std::vector<Move> pv);

    // Iteration depth in plies; 0 for a root without moves.
    int32_t getDepth() const { return depth; }
    // Milliseconds since the search began.
    int64_t getTime() const { return time; }
    int64_t getNodes() const { return nodes; }
    int32_t getMovesDone() const { return movesDone; }
    int32_t getMovesTotal() const { return movesTotal; }
    // The best root move, NO_MOVE for none.
    Move getMove() const { return move; }
    Score getScore() const { return score; }
    int32_t getPvLength() const { return static_cast<int32_t>(pv.size()); }
    Move getPvMove(int32_t i) const { return pv.at(static_cast<size_t>(i)); }
    const std::vector<Move>& getPv() const { return pv; }
    // The report closes its iteration.
    bool isPlyCompleted() const { return movesDone == movesTotal; }

    // The variation as move text, played on board (which is left as it was); empty without one.
    std::string getPvString(Board& board, bool numbered) const;
    // Result row: depth, progress, time, nodes, score, then the numbered variation wrapped at 79.
    std::string toString(Board& board) const;

  private:
    int32_t depth;
    int64_t time;
    int64_t nodes;
    int32_t movesDone;
    int32_t movesTotal;
    Move move;
    Score score;
    std::vector<Move> pv;
};

}  // namespace tarnvale
