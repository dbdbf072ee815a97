#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tarnvale/core/Types.h"

namespace tarnvale {

// One ply of a board's history. States form a doubly linked chain; each state owns the
// one after it, so the addresses stay stable and a reached ply is reused, never freed.
class BoardState {
  public:
    explicit BoardState(BoardState* previous);
    ~BoardState();
    BoardState(const BoardState&) = delete;
    BoardState& operator=(const BoardState&) = delete;

    // The state after this one, created and linked on first use.
    BoardState* getNext() {
        if (!next) next = std::make_unique<BoardState>(this);
        return next.get();
    }

    // The state after this one if it has been created, else null.
    BoardState* getNextIfAny() const { return next.get(); }

    // Copies this state and the states before it back to the last one with idle 0 (or the
    // first of the chain); moves are not copied. Returns the owner of the earliest copy;
    // the copy of this state is the last state of that chain.
    std::unique_ptr<BoardState> getCopyOfStates() const;

    std::string toString() const;

    Side side = 0;
    uint64_t key = 0;
    uint64_t pawnKey = 0;
    CastlingRights cr = 0;
    Square epSquare = NO_SQUARE;
    // 64-bit: no game can run a counter that a position description starts into overflow.
    int64_t idle = 0;
    int64_t ply = 0;
    Score score = 0;
    Move move = NO_MOVE;
    BoardState* previous = nullptr;

  private:
    std::unique_ptr<BoardState> next;
};

}  // namespace tarnvale
