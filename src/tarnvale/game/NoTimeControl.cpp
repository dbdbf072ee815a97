/*
 * Answers the time questions with constants, so play is never limited or forfeited. The side is
 * still checked where one is passed, so a bad value is caught here too.
 */
#include "tarnvale/game/NoTimeControl.h"

namespace tarnvale {

NoTimeControl::NoTimeControl(std::shared_ptr<Clock> clock) : TimeControl(std::move(clock)) {}

std::string NoTimeControl::toString() const {
    // The PGN notation for a game without time control.
    return "-";
}

bool NoTimeControl::timeForfeit(Side side) {
    checkSide(side);
    return false;
}

bool NoTimeControl::mayAllocateUnlimitedTime() const {
    return true;
}

int64_t NoTimeControl::getTimeLeft(Side side) const {
    checkSide(side);
    return 0;
}

int64_t NoTimeControl::getTargetTime(Side side) const {
    checkSide(side);
    return NO_LIMIT;
}

std::string NoTimeControl::getName() const {
    return "none";
}

int64_t NoTimeControl::getMaxTime(Side side) const {
    checkSide(side);
    return NO_LIMIT;
}

}  // namespace tarnvale
