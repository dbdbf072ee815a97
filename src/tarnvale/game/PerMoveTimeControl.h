#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// A fixed time for every move; both clocks are refilled after each move.
class PerMoveTimeControl : public TimeControl {
  public:
    explicit PerMoveTimeControl(int64_t timePerMove,
                                std::shared_ptr<Clock> clock = Clock::system());

    std::string toString() const override;
    void reset() override;
    void notifyMoveUnDone(Side side) override;
    void notifyMoveDone(Side side) override;
    int64_t getTargetTime(Side side) const override;
    std::string getName() const override;
    int64_t getMaxTime(Side side) const override;

  private:
    const int64_t timePerMove;
};

}  // namespace tarnvale
