#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tarnvale/core/Types.h"
#include "tarnvale/utils/Clock.h"

namespace tarnvale {

// The chess clock of a game: one clock per side, at most one running, and the rule of one kind
// of time control for the target and maximum thinking time. Times are milliseconds.
//
// Every operation locks the clock's own mutex, so a clock may be read and run from any thread.
// Sequences that must not be interleaved with the clock watcher (a move on the board followed by
// the clock step) are serialised by the game's lock, which is always taken before this one.
class TimeControl {
  public:
    // No allocation is ever below this, however little time is left.
    static constexpr int64_t MIN_ALLOCATION = 10;
    // Every allocation stays this far below the time left on the side's clock.
    static constexpr int64_t SAFETY_MARGIN = 50;

    virtual ~TimeControl() = default;
    TimeControl(const TimeControl&) = delete;
    TimeControl& operator=(const TimeControl&) = delete;

    // A new clock of the kind the text describes: "-", "*S", "M/S", "S+I", "<S" or "S" (seconds).
    // Throws InvalidArgumentError.
    static std::shared_ptr<TimeControl> createInstance(
        std::string_view text, std::shared_ptr<Clock> clock = Clock::system());

    // Text form, the one createInstance reads.
    virtual std::string toString() const = 0;
    // True when side's clock runs and has gone below zero; its clock is then stopped and its time
    // left set to 0. A side whose clock does not run never forfeits here.
    virtual bool timeForfeit(Side side);
    virtual void stopClock();
    virtual void reset();
    // A move has been taken back and side is to move again.
    virtual void notifyMoveUnDone(Side side);
    // Side has just moved.
    virtual void notifyMoveDone(Side side);
    virtual bool mayAllocateUnlimitedTime() const;
    virtual int64_t getTimeLeft(Side side) const;
    virtual int64_t getTargetTime(Side side) const = 0;
    virtual std::string getName() const = 0;
    virtual int64_t getMaxTime(Side side) const = 0;

    void startClock(Side side);
    bool isClockRunning() const;
    int64_t getTimeUsed(Side side) const;

  protected:
    explicit TimeControl(std::shared_ptr<Clock> clock);

    using Lock = std::lock_guard<std::recursive_mutex>;

    // Milliseconds since the running clock was started. Caller holds the mutex.
    int64_t elapsed() const;
    // Base stop step; returns the elapsed time it booked. Caller holds the mutex, a clock runs.
    int64_t stopRunningClock();
    // ms kept within [MIN_ALLOCATION, time left - SAFETY_MARGIN] for side.
    int64_t allocation(int64_t ms, Side side) const;
    static void checkSide(Side side);

    mutable std::recursive_mutex mutex;
    std::array<int64_t, 2> timeUsed{};
    int64_t tm = 0;
    std::array<int64_t, 2> timeLeft{};
    Side running = -1;
    std::shared_ptr<Clock> clock;
};

}  // namespace tarnvale
