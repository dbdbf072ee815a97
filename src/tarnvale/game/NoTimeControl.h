/*
 * Declares the time control that Game starts with until another is set.
 */
#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// No limits: unlimited allocations, never a forfeit, time left always 0.
class NoTimeControl : public TimeControl {
  public:
    // The largest signed 32-bit value; as milliseconds it is nearly 25 days, and it still fits
    // code that keeps times in 32 bits.
    static constexpr int64_t NO_LIMIT = 2147483647;

    explicit NoTimeControl(std::shared_ptr<Clock> clock = Clock::system());

    std::string toString() const override;
    bool timeForfeit(Side side) override;
    bool mayAllocateUnlimitedTime() const override;
    int64_t getTimeLeft(Side side) const override;
    int64_t getTargetTime(Side side) const override;
    std::string getName() const override;
    int64_t getMaxTime(Side side) const override;
};

}  // namespace tarnvale
