#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// A base time plus an increment for every move after the first.
class IncrementalTimeControl : public TimeControl {
  public:
    IncrementalTimeControl(int64_t timeLimit, int64_t increase,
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
    const int64_t increase;
    int32_t mvs = 0;  // moves counted; the move made at 0 earns no increment
};

}  // namespace tarnvale
