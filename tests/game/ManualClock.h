#pragma once

#include <atomic>
#include <cstdint>

#include "tarnvale/utils/Clock.h"

namespace tarnvale::testing {

// A clock that moves only when told to.
class ManualClock : public Clock {
  public:
    int64_t nowMillis() const override { return now.load(); }
    void advance(int64_t ms) { now += ms; }

  private:
    std::atomic<int64_t> now{1'000'000};
};

}  // namespace tarnvale::testing
