/*
 * Gives each move the same budget by overwriting the remaining times after the base class has done
 * its clock step. The refill has to come last, or the base step's changes to timeLeft would
 * remain.
 */
#include "tarnvale/game/PerMoveTimeControl.h"

namespace tarnvale {

PerMoveTimeControl::PerMoveTimeControl(int64_t timePerMove, std::shared_ptr<Clock> clock)
    : TimeControl(std::move(clock)), timePerMove(timePerMove) {
    timeLeft = {timePerMove, timePerMove};
}

std::string PerMoveTimeControl::toString() const {
    std::string text = "<";
    return text += std::to_string(timePerMove / 1000);
}

void PerMoveTimeControl::reset() {
    Lock lock(mutex);
    TimeControl::reset();
    timeLeft = {timePerMove, timePerMove};
}

void PerMoveTimeControl::notifyMoveUnDone(Side side) {
    Lock lock(mutex);
    TimeControl::notifyMoveUnDone(side);
    // Taking back refills just the side whose move is undone, while a completed move refills both.
    timeLeft[side] = timePerMove;
}

void PerMoveTimeControl::notifyMoveDone(Side side) {
    Lock lock(mutex);
    TimeControl::notifyMoveDone(side);
    timeLeft = {timePerMove, timePerMove};
}

int64_t PerMoveTimeControl::getTargetTime(Side side) const {
    return allocation(timePerMove, side);
}

std::string PerMoveTimeControl::getName() const {
    return "time per move";
}

int64_t PerMoveTimeControl::getMaxTime(Side side) const {
    // Stays 250 ms below the budget: 10000 gives 9750 before allocation.
    return allocation(timePerMove - 250, side);
}

}  // namespace tarnvale
