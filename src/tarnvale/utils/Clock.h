#pragma once

#include <cstdint>
#include <memory>

namespace tarnvale {

// Source of elapsed time in milliseconds. Only differences between readings matter.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t nowMillis() const = 0;

    // The monotonic clock of the system (std::chrono::steady_clock), shared by all users.
    static std::shared_ptr<Clock> system();
};

}  // namespace tarnvale
