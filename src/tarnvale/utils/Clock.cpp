/*
 * Implements the shared clock on std::chrono::steady_clock, so changes to the system's date and
 * time do not disturb measured intervals.
 */
#include "tarnvale/utils/Clock.h"

#include <chrono>

namespace tarnvale {

namespace {

class SteadyClock final : public Clock {
  public:
    int64_t nowMillis() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    // Built on the first call; concurrent first calls still get one instance.
    static const std::shared_ptr<Clock> instance = std::make_shared<SteadyClock>();
    return instance;
}

}  // namespace tarnvale
