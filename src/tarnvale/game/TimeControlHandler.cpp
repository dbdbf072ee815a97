/*
 * Polls the clock of the side to move on a background thread and reports a forfeit to the
 * listener. start launches run, which calls check once per interval until stop sets the flag and
 * wakes it. The handler's own mutex is released before check takes the game lock, so the two are
 * not held together. Since a forfeit stops the clock, later polls do not report it again.
 */
#include "tarnvale/game/TimeControlHandler.h"

#include <exception>
#include <iostream>

#include "tarnvale/game/TimeControl.h"
#include "tarnvale/game/TimeControlListener.h"

namespace tarnvale {

TimeControlHandler::TimeControlHandler(std::function<Side()> sideToMove,
                                       std::recursive_mutex& gameLock,
                                       std::shared_ptr<TimeControl> tc,
                                       TimeControlListener& listener,
                                       std::chrono::milliseconds interval)
    : sideToMove(std::move(sideToMove)),
      gameLock(gameLock),
      listener(listener),
      interval(interval),
      tc(std::move(tc)) {}

TimeControlHandler::~TimeControlHandler() {
    stop();
    std::lock_guard<std::mutex> lock(mutex);
    if (thread.joinable()) thread.detach();  // only when destroyed on its own thread
}

void TimeControlHandler::start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (thread.joinable()) return;
    stopping = false;
    // run begins by taking this mutex, so the new thread waits until its handle is stored.
    thread = std::thread(&TimeControlHandler::run, this);
}

void TimeControlHandler::stop() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // The handle is moved out under the lock and joined after it is released, because run
        // needs the mutex to see the flag. A thread cannot join itself, hence the id test. A
        // caller on another thread must not hold gameLock, as check may be waiting for it.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            finished = std::move(thread);
    }
    wakeUp.notify_all();
    if (finished.joinable()) finished.join();
}

void TimeControlHandler::setTimeControl(std::shared_ptr<TimeControl> newTc) {
    std::lock_guard<std::mutex> lock(mutex);
    tc = std::move(newTc);
}

std::shared_ptr<TimeControl> TimeControlHandler::getTimeControl() const {
    std::lock_guard<std::mutex> lock(mutex);
    return tc;
}

bool TimeControlHandler::check() {
    // The local copy keeps the clock alive if setTimeControl replaces it during the check.
    const std::shared_ptr<TimeControl> clock = getTimeControl();
    if (!clock) return false;
    bool forfeit;
    {
        std::lock_guard<std::recursive_mutex> lock(gameLock);
        forfeit = clock->timeForfeit(sideToMove());
    }
    // The listener acts on the game itself, so no lock is held while it runs.
    if (forfeit) listener.timeout();
    return forfeit;
}

void TimeControlHandler::run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        lock.unlock();
        try {
            // An exception leaving a thread function would end the process, so it is logged and
            // polling goes on.
            check();
        } catch (const std::exception& e) {
            std::cerr << "time control handler: " << e.what() << std::endl;
        } catch (...) {
            std::cerr << "time control handler: unknown error" << std::endl;
        }
        lock.lock();
        // The predicate ignores spurious wake-ups, and stop cuts the wait short.
        wakeUp.wait_for(lock, interval, [this] { return stopping; });
    }
}

}  // namespace tarnvale
