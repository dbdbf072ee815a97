/*
 * Builds a time control from its text form and keeps the two clocks that the kinds of time control
 * share. The index running names the side whose clock ticks, or is -1 for none; while it ticks,
 * timeUsed and timeLeft hold the balances from before the start, and the getters add the elapsed
 * part on demand. Stopping books that part into both balances. Public methods call one another
 * with the mutex held, which is why it is recursive. The derived classes fill timeLeft and turn it
 * into target and maximum times.
 */
#include "tarnvale/game/TimeControl.h"

#include <algorithm>
#include <optional>

#include "tarnvale/game/IncrementalTimeControl.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/PerMoveTimeControl.h"
#include "tarnvale/game/SandclockTimeControl.h"
#include "tarnvale/game/SuddenDeathTimeControl.h"
#include "tarnvale/game/TournamentTimeControl.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Numbers.h"

namespace tarnvale {

TimeControl::TimeControl(std::shared_ptr<Clock> clock)
    : clock(clock ? std::move(clock) : Clock::system()) {}

// Tries the marked forms before the plain number, so each separator decides the kind: "40/300" is
// 40 moves in 300000 ms, "300+5" is a base of 300000 ms with 5000 ms increment, and "300" is
// sudden death.
std::shared_ptr<TimeControl> TimeControl::createInstance(std::string_view text,
                                                         std::shared_ptr<Clock> clock) {
    const std::string all(text);
    if (text.empty()) throw InvalidArgumentError("no valid time control: " + all);
    if (text == "-") return std::make_shared<NoTimeControl>(clock);

    if (text.front() == '*') {
        const std::optional<int32_t> seconds = Numbers::tryParseInt(text.substr(1));
        if (!seconds)
            throw InvalidArgumentError("invalid number of seconds for hourglass time control");
        // Widened to 64 bits before multiplying: from 2147484 seconds on, the product no longer
        // fits an int32_t.
        return std::make_shared<SandclockTimeControl>(int64_t{*seconds} * 1000, clock);
    }
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::optional<int32_t> moves = Numbers::tryParseInt(text.substr(0, slash));
        const std::optional<int32_t> seconds = Numbers::tryParseInt(text.substr(slash + 1));
        // A period of no moves would leave nothing to divide the time by.
        if (!moves || !seconds || *moves <= 0)
            throw InvalidArgumentError("invalid tournament time control: " + all);
        return std::make_shared<TournamentTimeControl>(*moves, int64_t{*seconds} * 1000, clock);
    }
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        const std::optional<int32_t> base = Numbers::tryParseInt(text.substr(0, plus));
        const std::optional<int32_t> increment = Numbers::tryParseInt(text.substr(plus + 1));
        if (!base || !increment)
            throw InvalidArgumentError("invalid incremental time control: " + all);
        return std::make_shared<IncrementalTimeControl>(int64_t{*base} * 1000,
                                                        int64_t{*increment} * 1000, clock);
    }
    if (text.find('<') != std::string_view::npos) {
        const std::optional<int32_t> seconds = Numbers::tryParseInt(text.substr(1));
        if (!seconds)
            throw InvalidArgumentError("invalid fixed time per move time control: " + all);
        return std::make_shared<PerMoveTimeControl>(int64_t{*seconds} * 1000, clock);
    }
    const std::optional<int32_t> seconds = Numbers::tryParseInt(text);
    if (!seconds) throw InvalidArgumentError("invalid time control: " + all);
    return std::make_shared<SuddenDeathTimeControl>(int64_t{*seconds} * 1000, clock);
}

void TimeControl::checkSide(Side side) {
    if (side != WHITE && side != BLACK)
        throw InvalidArgumentError("invalid side " + std::to_string(side));
}

int64_t TimeControl::elapsed() const {
    return clock->nowMillis() - tm;
}

int64_t TimeControl::stopRunningClock() {
    // The clock is read once, so used and left change by the same amount: 2500 ms turn 60000 left
    // into 57500. running must be a side here, since -1 would index outside the arrays.
    const int64_t e = elapsed();
    timeUsed[running] += e;
    timeLeft[running] -= e;
    running = -1;
    return e;
}

int64_t TimeControl::allocation(int64_t ms, Side side) const {
    Lock lock(mutex);
    // The floor is applied last and wins over the margin. With 1500 left, a wish of 2000 becomes
    // 1450; with 40 left, the minimum gives -10 and the result is 10.
    return std::max(std::min(ms, getTimeLeft(side) - SAFETY_MARGIN), MIN_ALLOCATION);
}

void TimeControl::startClock(Side side) {
    Lock lock(mutex);
    checkSide(side);
    if (running != -1) throw IllegalStateError("clock is already running");
    tm = clock->nowMillis();
    running = side;
}

void TimeControl::stopClock() {
    Lock lock(mutex);
    if (running == -1) throw IllegalStateError("no clock is running");
    stopRunningClock();
}

bool TimeControl::isClockRunning() const {
    Lock lock(mutex);
    return running != -1;
}

// Leaves timeLeft alone, because the starting time is known only to the derived class, which sets
// it in its own reset.
void TimeControl::reset() {
    Lock lock(mutex);
    timeUsed = {0, 0};
    running = -1;
}

void TimeControl::notifyMoveDone(Side side) {
    Lock lock(mutex);
    checkSide(side);
    // With no clock running, a move is accepted without any clock step.
    if (running == -1) return;
    if (running != side) throw IllegalStateError("clock is running for oppenent");
    // The lock spans both calls, so no other thread sees the moment when neither clock runs.
    // stopClock is virtual, so a derived stop rule applies here too.
    stopClock();
    startClock(1 - side);
}

void TimeControl::notifyMoveUnDone(Side side) {
    Lock lock(mutex);
    checkSide(side);
    if (running == -1) return;
    // Whichever clock runs is stopped, so side need not match it. The time spent stays booked;
    // taking a move back refunds nothing.
    stopClock();
    startClock(side);
}

bool TimeControl::timeForfeit(Side side) {
    Lock lock(mutex);
    checkSide(side);
    // Exactly 0 left is not yet a forfeit.
    if (running != side || getTimeLeft(side) >= 0) return false;
    stopClock();
    // Must follow stopClock, which books the elapsed time and would leave a negative balance.
    timeLeft[side] = 0;
    return true;
}

bool TimeControl::mayAllocateUnlimitedTime() const {
    return false;
}

int64_t TimeControl::getTimeUsed(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    return running == side ? timeUsed[side] + elapsed() : timeUsed[side];
}

int64_t TimeControl::getTimeLeft(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    return running == side ? timeLeft[side] - elapsed() : timeLeft[side];
}

}  // namespace tarnvale
