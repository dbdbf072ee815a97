#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class TimeControl;
class TimeControlListener;

// Clock watcher: a thread that checks at every poll whether the side to move has overstepped its
// time and then tells the listener. The side to move is read and the clock checked under the
// game's lock (Game::getMutex), so no move or clock step of the game falls between the two.
// sideToMove reads the game board's side to move; it is only called with gameLock held.
class TimeControlHandler {
  public:
    static constexpr std::chrono::milliseconds POLL_INTERVAL{900};

    // gameLock must outlive the handler.
    TimeControlHandler(std::function<Side()> sideToMove, std::recursive_mutex& gameLock,
                       std::shared_ptr<TimeControl> tc, TimeControlListener& listener,
                       std::chrono::milliseconds interval = POLL_INTERVAL);
    // Stops and joins the thread.
    ~TimeControlHandler();
    TimeControlHandler(const TimeControlHandler&) = delete;
    TimeControlHandler& operator=(const TimeControlHandler&) = delete;

    // Starts the thread; does nothing when it runs already.
    void start();
    // Wakes the thread, ends it and waits for it (unless called from the thread itself).
    void stop();

    // Replaces the watched clock; the old one stays alive as long as a check still uses it.
    void setTimeControl(std::shared_ptr<TimeControl> tc);
    std::shared_ptr<TimeControl> getTimeControl() const;

    // One check: true when the side to move forfeited on time and the listener was told.
    bool check();

  private:
    void run();

    const std::function<Side()> sideToMove;
    std::recursive_mutex& gameLock;
    TimeControlListener& listener;
    const std::chrono::milliseconds interval;

    mutable std::mutex mutex;  // guards tc, stopping and thread
    std::condition_variable wakeUp;
    std::shared_ptr<TimeControl> tc;
    bool stopping = false;
    std::thread thread;
};

}  // namespace tarnvale
