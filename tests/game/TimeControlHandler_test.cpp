#include "tarnvale/game/TimeControlHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ManualClock.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/game/TimeControlListener.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;

// Counts timeouts; can be told to throw on the first one.
class Listener : public TimeControlListener {
  public:
    void timeout() override {
        int n;
        {
            std::lock_guard<std::mutex> lock(mutex);
            n = ++count;
        }
        changed.notify_all();
        if (throwFirst && n == 1) throw std::runtime_error("listener failed");
    }
    bool waitFor(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return count >= n; });
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

    bool throwFirst = false;

  private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

class TimeControlHandlerTest : public ::testing::Test {
  protected:
    std::shared_ptr<TimeControl> make(const char* text) {
        return TimeControl::createInstance(text, clock);
    }

    // Stands in for the game: its side to move, written under the game's lock.
    std::function<Side()> sideToMove() {
        return [this] { return side; };
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Side side = WHITE;
    std::recursive_mutex gameLock;
    Listener listener;
};

TEST_F(TimeControlHandlerTest, ChecksOnlyTheRunningClockOfTheSideToMove) {
    const auto tc = make("<10");
    TimeControlHandler handler(sideToMove(), gameLock, tc, listener);
    tc->startClock(BLACK);
    clock->advance(20000);
    EXPECT_FALSE(handler.check());  // Black has overstepped, but White is to move
    tc->stopClock();
    tc->startClock(WHITE);
    clock->advance(10000);
    EXPECT_FALSE(handler.check());  // exactly used up
    clock->advance(1);
    EXPECT_TRUE(handler.check());
    EXPECT_EQ(listener.calls(), 1);
    EXPECT_FALSE(tc->isClockRunning());
    EXPECT_EQ(tc->getTimeLeft(WHITE), 0);
    EXPECT_FALSE(handler.check());  // reported once
    EXPECT_EQ(listener.calls(), 1);
}

TEST_F(TimeControlHandlerTest, WatcherReportsAForfeitAndSurvivesErrors) {
    listener.throwFirst = true;
    const auto tc = make("<10");
    TimeControlHandler handler(sideToMove(), gameLock, tc, listener, 1ms);
    handler.start();
    handler.start();  // already running: no second thread
    tc->startClock(WHITE);
    clock->advance(10001);
    ASSERT_TRUE(listener.waitFor(1));
    // The listener threw; the watcher goes on with a new clock.
    const auto next = make("5");
    next->startClock(WHITE);
    handler.setTimeControl(next);
    clock->advance(5001);
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(handler.getTimeControl(), next);
    handler.stop();
    EXPECT_EQ(listener.calls(), 2);
}

TEST_F(TimeControlHandlerTest, ClockSwapsAndMovesRaceSafelyWithTheWatcher) {
    TimeControlHandler handler(sideToMove(), gameLock, make("600"), listener, 1ms);
    handler.start();
    for (int i = 0; i < 200; ++i) {
        auto tc = make(i % 2 ? "300+5" : "*60");
        {
            // A move and its clock step, as the game makes them.
            std::lock_guard<std::recursive_mutex> lock(gameLock);
            side = 1 - side;
            tc->startClock(side);
        }
        handler.setTimeControl(std::move(tc));  // the old clock dies here unless in use
        if (i % 50 == 0) std::this_thread::sleep_for(2ms);
    }
    handler.stop();
    EXPECT_EQ(listener.calls(), 0);
}

TEST_F(TimeControlHandlerTest, StopWakesTheWatcherAtOnce) {
    TimeControlHandler handler(sideToMove(), gameLock, make("600"), listener);
    handler.start();
    std::this_thread::sleep_for(20ms);  // let it reach its 900 ms wait
    const auto start = std::chrono::steady_clock::now();
    handler.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    handler.start();  // can run again after a stop; the destructor joins it
}

}  // namespace
}  // namespace tarnvale
