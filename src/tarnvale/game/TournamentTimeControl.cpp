/*
 * Spreads the time left over the moves remaining in the period. The move notifications keep a
 * count of plies beside the base class's clock steps, and getTargetTime derives the moves to go
 * from it.
 */
#include "tarnvale/game/TournamentTimeControl.h"

#include "tarnvale/game/SuddenDeathTimeControl.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {

TournamentTimeControl::TournamentTimeControl(int32_t moveLimit, int64_t timeLimit,
                                             std::shared_ptr<Clock> clock)
    : TimeControl(std::move(clock)), timeLimit(timeLimit), moveLimit(moveLimit) {
    // The fields are already initialised, so toString can describe the rejected values.
    if (moveLimit <= 0)
        throw InvalidArgumentError("invalid tournament time control: " + toString());
    timeLeft = {timeLimit, timeLimit};
}

std::string TournamentTimeControl::toString() const {
    return std::to_string(moveLimit) + "/" + std::to_string(timeLimit / 1000);
}

void TournamentTimeControl::reset() {
    Lock lock(mutex);
    TimeControl::reset();
    timeLeft = {timeLimit, timeLimit};
    pliesDone = 0;
}

void TournamentTimeControl::notifyMoveDone(Side side) {
    Lock lock(mutex);
    TimeControl::notifyMoveDone(side);
    // Counted after the base step, so a call that throws leaves the count unchanged. Moves made
    // with no clock running count as well.
    ++pliesDone;
}

void TournamentTimeControl::notifyMoveUnDone(Side side) {
    Lock lock(mutex);
    TimeControl::notifyMoveUnDone(side);
    // Moves taken back beyond the counted ones leave the count at 0.
    if (pliesDone > 0) --pliesDone;
}

int64_t TournamentTimeControl::getTargetTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    const int64_t left = timeLeft[side];
    // Plies of both sides are counted, so two make one move. With a limit of 40 and 10 plies done,
    // 35 moves remain, and 280000 ms give a target of 8000.
    const int64_t movesToGo = int64_t{moveLimit} - pliesDone / 2;
    // Past the period the clock adds nothing: the rest is played as sudden death.
    const int64_t target =
        movesToGo > 0 ? left / movesToGo : SuddenDeathTimeControl::targetFor(left);
    return allocation(target, side);
}

std::string TournamentTimeControl::getName() const {
    return "tournament";
}

int64_t TournamentTimeControl::getMaxTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    const int64_t left = timeLeft[side];
    int64_t max = left / 10;
    if (max < 1000 && left > 5000) max = 1250;
    return allocation(max, side);
}

}  // namespace tarnvale
