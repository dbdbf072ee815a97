/*
 * Budgets a single stock of time per side that is never topped up: the target is a thirtieth of
 * what is left and the maximum a tenth, both then bounded by the base class.
 */
#include "tarnvale/game/SuddenDeathTimeControl.h"

namespace tarnvale {

SuddenDeathTimeControl::SuddenDeathTimeControl(int64_t timeLimit, std::shared_ptr<Clock> clock)
    : TimeControl(std::move(clock)), timeLimit(timeLimit) {
    timeLeft = {timeLimit, timeLimit};
}

int64_t SuddenDeathTimeControl::maxFor(int64_t left) {
    // A tenth of the time left, raised to one second when more than five remain: 20000 gives 2000,
    // 8000 gives 1000 instead of 800, and 4000 stays at 400.
    const int64_t max = left / 10;
    return max < 1000 && left > 5000 ? 1000 : max;
}

std::string SuddenDeathTimeControl::toString() const {
    return std::to_string(timeLimit / 1000);
}

void SuddenDeathTimeControl::reset() {
    Lock lock(mutex);
    TimeControl::reset();
    timeLeft = {timeLimit, timeLimit};
}

int64_t SuddenDeathTimeControl::getTargetTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    return allocation(targetFor(timeLeft[side]), side);
}

std::string SuddenDeathTimeControl::getName() const {
    return "sudden death";
}

int64_t SuddenDeathTimeControl::getMaxTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    return allocation(maxFor(timeLeft[side]), side);
}

}  // namespace tarnvale
