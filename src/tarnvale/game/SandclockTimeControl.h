#pragma once

#include "tarnvale/game/TimeControl.h"

namespace tarnvale {

// Sand glass: the time one side uses flows to the other side.
class SandclockTimeControl : public TimeControl {
  public:
    explicit SandclockTimeControl(int64_t initialSand,
                                  std::shared_ptr<Clock> clock = Clock::system());

    std::string toString() const override;
    void stopClock() override;
    void reset() override;
    int64_t getTargetTime(Side side) const override;
    std::string getName() const override;
    int64_t getMaxTime(Side side) const override;

  private:
    const int64_t initialSand;
};

}  // namespace tarnvale
