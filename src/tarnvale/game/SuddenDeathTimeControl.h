#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// The whole game in one period.
class SuddenDeathTimeControl : public TimeControl {
  public:
    explicit SuddenDeathTimeControl(int64_t timeLimit,
                                    std::shared_ptr<Clock> clock = Clock::system());

    // The sudden-death rule, also used by the tournament clock once its period is played out.
    static int64_t targetFor(int64_t left) { return left / 30; }
    static int64_t maxFor(int64_t left);

    std::string toString() const override;
    void reset() override;
    int64_t getTargetTime(Side side) const override;
    std::string getName() const override;
    int64_t getMaxTime(Side side) const override;

  private:
    const int64_t timeLimit;
};

}  // namespace tarnvale
