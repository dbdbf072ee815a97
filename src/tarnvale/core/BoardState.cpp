/*
 * Builds, releases and copies the chain of board states, in which each state owns its successor
 * and merely points back to its predecessor.
 */
#include "tarnvale/core/BoardState.h"

#include <utility>

namespace tarnvale {

// The state after ply 4 with side 0 gets ply 5 and side 1; without a predecessor the defaults
// stay.
BoardState::BoardState(BoardState* prev) : previous(prev) {
    if (prev) {
        ply = prev->ply + 1;
        side = prev->side ^ 1;
    }
}

BoardState::~BoardState() {
    // Release the chain iteratively: a long game must not recurse once per ply.
    std::unique_ptr<BoardState> p = std::move(next);
    while (p) {
        // Taking the successor out first leaves the destructor of p no chain to release.
        std::unique_ptr<BoardState> n = std::move(p->next);
        p.reset();
        p = std::move(n);
    }
}

std::unique_ptr<BoardState> BoardState::getCopyOfStates() const {
    std::unique_ptr<BoardState> owned;
    for (const BoardState* s = this; s != nullptr; s = s->previous) {
        // Built unlinked, because the walk runs backwards and each new copy then takes ownership
        // of the later ones. Starting at idle 2, it copies the states with idle 2, 1 and 0.
        auto c = std::make_unique<BoardState>(nullptr);
        c->side = s->side;
        c->key = s->key;
        c->pawnKey = s->pawnKey;
        c->cr = s->cr;
        c->epSquare = s->epSquare;
        c->idle = s->idle;
        c->ply = s->ply;
        c->score = s->score;
        c->move = NO_MOVE;
        if (owned) {
            owned->previous = c.get();
            c->next = std::move(owned);
        }
        owned = std::move(c);
        if (s->idle == 0) break;
    }
    return owned;
}

std::string BoardState::toString() const {
    return "side=" + std::to_string(side) + " ply=" + std::to_string(ply) +
           " idle=" + std::to_string(idle);
}

}  // namespace tarnvale
