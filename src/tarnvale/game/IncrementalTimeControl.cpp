/*
 * Runs a clock that credits an increment to the mover as each timed move is completed. One
 * counter, mvs, serves both sides and decides whether a move earns the increment, so doing and
 * undoing moves must keep it balanced.
 */
#include "tarnvale/game/IncrementalTimeControl.h"

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

IncrementalTimeControl::IncrementalTimeControl(int64_t timeLimit, int64_t increase,
                                               std::shared_ptr<Clock> clock)
    : TimeControl(std::move(clock)), timeLimit(timeLimit), increase(increase) {
    timeLeft = {timeLimit, timeLimit};
}

std::string IncrementalTimeControl::toString() const {
    // Times are held in milliseconds and printed in whole seconds: 300000 and 2000 give "300+2".
    return std::to_string(timeLimit / 1000) + "+" + std::to_string(increase / 1000);
}

void IncrementalTimeControl::reset() {
    Lock lock(mutex);
    TimeControl::reset();
    timeLeft = {timeLimit, timeLimit};
    mvs = 0;
}

void IncrementalTimeControl::notifyMoveDone(Side side) {
    Lock lock(mutex);
    checkSide(side);
    if (running != -1) {
        if (running != side) throw IllegalStateError("clock is running for oppenent");
        // The increment is credited between stopping the mover's clock and starting the
        // opponent's. With an idle clock the move is merely counted.
        stopClock();
        if (mvs != 0) timeLeft[side] += increase;
        startClock(1 - side);
    }
    ++mvs;
}

void IncrementalTimeControl::notifyMoveUnDone(Side side) {
    Lock lock(mutex);
    checkSide(side);
    if (running != -1) {
        TimeControl::notifyMoveUnDone(side);
        // Only a move made with mvs above 0 had earned the increment.
        if (mvs > 1) timeLeft[side] -= increase;
    }
    if (mvs > 0) --mvs;
}

int64_t IncrementalTimeControl::getTargetTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    // With 300000 ms left and an increment of 2000, 12000 + 2000 = 14000 goes into allocation.
    return allocation(timeLeft[side] / 25 + increase, side);
}

std::string IncrementalTimeControl::getName() const {
    return "incremental";
}

int64_t IncrementalTimeControl::getMaxTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    const int64_t left = timeLeft[side];
    int64_t max = left / 10 + increase;
    // Lifts small maxima while time remains: 6000 ms left without increment gives 600, raised to
    // 1000.
    if (max < 1000 && left > 5000) max = 1000;
    return allocation(max, side);
}

}  // namespace tarnvale
