#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// A number of moves in a time; no time is added once the period is played out.
class TournamentTimeControl : public TimeControl {
  public:
    // moveLimit must be positive: throws InvalidArgumentError otherwise.
    TournamentTimeControl(int32_t moveLimit, int64_t timeLimit,
                          std::shared_ptr<Clock> clock = Clock::system());

    std::string toString() const override;
    void reset() override;
    void notifyMoveUnDone(Side side) override;
    void notifyMoveDone(Side side) override;
    int64_t getTargetTime(Side side) const override;
    std::string getName() const override;
    int64_t getMaxTime(Side side) const override;

  private:
    const int64_t timeLimit;
    const int32_t moveLimit;
    int32_t pliesDone = 0;
};

}  // namespace tarnvale
