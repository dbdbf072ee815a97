/*
 * Models a sandglass: stopping one side's clock adds the amount stopRunningClock returns to the
 * other side's time. Both sides start, and restart on reset, with the same sand.
 */
#include "tarnvale/game/SandclockTimeControl.h"

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

SandclockTimeControl::SandclockTimeControl(int64_t initialSand, std::shared_ptr<Clock> clock)
    : TimeControl(std::move(clock)), initialSand(initialSand) {
    timeLeft = {initialSand, initialSand};
}

std::string SandclockTimeControl::toString() const {
    std::string text = "*";
    return text += std::to_string(initialSand / 1000);
}

void SandclockTimeControl::stopClock() {
    Lock lock(mutex);
    if (running == -1) throw IllegalStateError("no clock is running");
    // Taken while running still names a side; from -1 it would come out as 2, outside timeLeft.
    const Side other = 1 - running;
    timeLeft[other] += stopRunningClock();
}

void SandclockTimeControl::reset() {
    Lock lock(mutex);
    TimeControl::reset();
    timeLeft = {initialSand, initialSand};
}

int64_t SandclockTimeControl::getTargetTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    // Half the sand: 20000 ms left gives 10000.
    return allocation(timeLeft[side] / 2, side);
}

std::string SandclockTimeControl::getName() const {
    return "sandglass";
}

int64_t SandclockTimeControl::getMaxTime(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    const int64_t left = timeLeft[side];
    // Holds back 5000 ms, or 50 when less than 5000 is left: 20000 gives 15000, 3000 gives 2950.
    return allocation(left - 5000 < 0 ? left - 50 : left - 5000, side);
}

}  // namespace tarnvale
