/*
 * Checks the clocks behind the time control texts: how a text chooses the kind, how time is spent
 * and handed over, and how much of it a search may use. One manual clock is shared by the controls
 * a test makes, so elapsed time is exactly what the test advances. A control keeps stored time for
 * each side and adds the running time of one side on top; reporting a move switches the running
 * side, and taking it back switches again. The kinds differ in what a move does to the stored
 * time, which the later tests trace in milliseconds.
 */
#include "tarnvale/game/TimeControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ManualClock.h"
#include "tarnvale/game/IncrementalTimeControl.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/SandclockTimeControl.h"
#include "tarnvale/game/TournamentTimeControl.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {
namespace {

using testing::ManualClock;

// Each control gets the fixture's manual clock, so one advance is seen by all controls of a test
// whose clock is running.
class TimeControlTest : public ::testing::Test {
  protected:
    std::shared_ptr<TimeControl> make(const std::string& text) {
        return TimeControl::createInstance(text, clock);
    }
    // Runs side's clock for ms milliseconds.
    void spend(TimeControl& tc, Side side, int64_t ms) {
        // Needs a control with no clock running, since a second start throws. Stopping books the
        // time, so later reads work on stored time alone.
        tc.startClock(side);
        clock->advance(ms);
        tc.stopClock();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// One accepted text with what the new control must report. timeLeft is in milliseconds although
// the texts give seconds.
struct Form {
    const char* text;
    const char* name;
    const char* toString;
    int64_t timeLeft;
};

TEST_F(TimeControlTest, ReadsEveryForm) {
    // The seconds are multiplied by 1000, so "-5" gives -5000, and the largest 32-bit value needs
    // a 64-bit result. An increment is not part of the starting time: "300+5" begins with 300000.
    const Form forms[] = {
        {"600", "sudden death", "600", 600000},
        {"0", "sudden death", "0", 0},
        {"-5", "sudden death", "-5", -5000},
        {"2147483647", "sudden death", "2147483647", 2147483647000},
        {"-", "none", "-", 0},
        {"*180", "sandglass", "*180", 180000},
        {"40/5400", "tournament", "40/5400", 5400000},
        {"300+5", "incremental", "300+5", 300000},
        {"<10", "time per move", "<10", 10000},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.text);
        const auto tc = make(f.text);
        EXPECT_EQ(tc->getName(), f.name);
        EXPECT_EQ(tc->toString(), f.toString);
        EXPECT_FALSE(tc->isClockRunning());
        for (Side s : {WHITE, BLACK}) {
            EXPECT_EQ(tc->getTimeLeft(s), f.timeLeft);
            EXPECT_EQ(tc->getTimeUsed(s), 0);
        }
        // The text form reads back as the same clock.
        EXPECT_EQ(make(tc->toString())->toString(), f.toString);
    }
}

TEST_F(TimeControlTest, RefusesBadTextsWithTheirKindsMessage) {
    // The separator picks the kind and with it the message: "+600" is refused as incremental, not
    // as sudden death. With two signs one of them wins: the slash over the plus in "40/120+5", the
    // star over the slash in "*60/40". Blanks are not skipped, and 99999999999 is refused because
    // it does not fit the range of seconds.
    const std::pair<const char*, const char*> cases[] = {
        {"", "no valid time control: "},
        {"abc", "invalid time control: abc"},
        {" 600", "invalid time control:  600"},
        {"+600", "invalid incremental time control: +600"},
        {"10/x", "invalid tournament time control: 10/x"},
        {"40/120+5", "invalid tournament time control: 40/120+5"},
        {"0/300", "invalid tournament time control: 0/300"},
        {"-40/300", "invalid tournament time control: -40/300"},
        {"5+", "invalid incremental time control: 5+"},
        {"5+2+1", "invalid incremental time control: 5+2+1"},
        {"5<", "invalid fixed time per move time control: 5<"},
        {"<", "invalid fixed time per move time control: <"},
        {"*", "invalid number of seconds for hourglass time control"},
        {"*60/40", "invalid number of seconds for hourglass time control"},
        {"99999999999", "invalid time control: 99999999999"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            make(text);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // The constructor refuses zero moves itself, so the rule also holds for controls not made from
    // a text.
    EXPECT_THROW(TournamentTimeControl(0, 1000, clock), InvalidArgumentError);
}

// One row of expected search times. The spent time is taken from White's clock before the
// question, and all figures are milliseconds.
struct Allocation {
    const char* text;
    int64_t spent;  // by White before asking
    int64_t target;
    int64_t max;
};

TEST_F(TimeControlTest, TargetAndMaximumStayWithinTheTimeLeft) {
    // Results have a floor of 10, even with no time or less than none left, and a margin of 50 is
    // kept from the time left. With 9000 left, "300+5" gives 9000 / 25 + 5000 = 5360 and 9000 / 10
    // + 5000 = 5900. With 1000 left the sums exceed the clock, so both become 1000 - 50 = 950.
    const Allocation cases[] = {
        // sudden death: L/30 and L/10, 1000 when that is lower and L above 5000
        {"600", 0, 20000, 60000},
        {"600", 600000 - 9000, 300, 1000},
        {"600", 600000 - 5000, 166, 500},
        {"600", 600000 - 100, 10, 10},
        {"600", 600000, 10, 10},
        {"600", 700000, 10, 10},
        {"0", 0, 10, 10},
        {"-5", 0, 10, 10},
        // incremental: L/25 + inc and L/10 + inc, never more than the time left
        {"300+5", 0, 17000, 35000},
        {"300+5", 300000 - 9000, 5360, 5900},
        {"300+5", 300000 - 1000, 950, 950},
        {"300+5", 300000, 10, 10},
        {"300+5", 400000, 10, 10},
        // sand glass: L/2 and L - 5000, or L - 50 below 5000
        {"*180", 0, 90000, 175000},
        {"*180", 180000 - 3000, 1500, 2950},
        {"*180", 180000 - 30, 10, 10},
        {"*180", 180000, 10, 10},
        {"*180", 190000, 10, 10},
        // per move: the whole move time less the margin, maximum 250 below it
        {"<10", 0, 9950, 9750},
        {"<0", 0, 10, 10},
        {"<-3", 0, 10, 10},
        // tournament at its start: 40 moves to go
        {"40/5400", 0, 135000, 540000},
        {"40/5400", 5400000 - 9000, 225, 1250},
        {"40/5400", 5400000 - 4000, 100, 400},
        {"40/5400", 5400000, 10, 10},
        // none
        {"-", 0, 2147483647, 2147483647},
    };
    for (const Allocation& a : cases) {
        SCOPED_TRACE(std::string(a.text) + " spent " + std::to_string(a.spent));
        const auto tc = make(a.text);
        if (a.spent) spend(*tc, WHITE, a.spent);
        EXPECT_EQ(tc->getTargetTime(WHITE), a.target);
        EXPECT_EQ(tc->getMaxTime(WHITE), a.max);
    }
}

TEST_F(TimeControlTest, AllocationCountsTheRunningTime) {
    const auto tc = make("600");
    tc->startClock(WHITE);
    clock->advance(599000);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 1000);
    // The 950 is the 1000 really left less the margin of 50. A search that looked at the stored
    // 600000 alone would get 20000 and lose on time.
    EXPECT_EQ(tc->getTargetTime(WHITE), 950);
    EXPECT_EQ(tc->getMaxTime(WHITE), 950);
    clock->advance(2000);
    // 601000 have now run on a clock of 600000, so the time left is negative and the floor of 10
    // applies.
    EXPECT_EQ(tc->getTargetTime(WHITE), 10);
}

TEST_F(TimeControlTest, TournamentPlaysSuddenDeathOnceItsMovesAreUsedUp) {
    const auto tc = make("40/5400");
    // The plies count both sides together, and a move is complete after two: 20 plies are 10 moves
    // and leave 30 of 40, while 78 and 79 both leave one. From 80 on none would be left, and the
    // share is a thirtieth, as in sudden death.
    const struct {
        int plies;
        int64_t target;
    } cases[] = {
        {20, 5400000 / 30},   // 30 moves to go
        {78, 5400000 - 50},   // last move of the period: all but the margin
        {79, 5400000 - 50},   //
        {80, 5400000 / 30},   // move 41: nothing to divide by
        {81, 5400000 / 30},   //
        {200, 5400000 / 30},  // far past the period
    };
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plies);
        // done carries over from row to row, so the rows must have rising plies. No clock runs, so
        // the reports count moves and the time left stays at 5400000.
        for (; done < c.plies; ++done) tc->notifyMoveDone(done % 2);
        EXPECT_EQ(tc->getTargetTime(WHITE), c.target);
        EXPECT_EQ(tc->getMaxTime(WHITE), 540000);
    }
    tc->reset();
    // Back to 40 moves to go: the reset clears the move count too.
    EXPECT_EQ(tc->getTargetTime(WHITE), 5400000 / 40);
}

TEST_F(TimeControlTest, ClockMisuseFailsAndChangesNothing) {
    const auto tc = make("600");
    // Runs a call that must be refused and compares the text. Other exception types escape and
    // fail the test.
    auto expectError = [](auto&& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const IllegalStateError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    expectError([&] { tc->stopClock(); }, "no clock is running");
    tc->startClock(BLACK);
    clock->advance(700);
    expectError([&] { tc->startClock(WHITE); }, "clock is already running");
    expectError([&] { tc->notifyMoveDone(WHITE); }, "clock is running for oppenent");
    // Neither refused call stopped or restarted Black's clock, so the 700 are still counted from
    // its start.
    EXPECT_EQ(tc->getTimeLeft(BLACK), 600000 - 700);
    EXPECT_EQ(tc->getTimeUsed(BLACK), 700);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 600000);

    const auto inc = make("300+5");
    inc->notifyMoveDone(WHITE);  // no clock: counted only
    inc->startClock(WHITE);
    expectError([&] { inc->notifyMoveDone(BLACK); }, "clock is running for oppenent");
    clock->advance(1000);
    inc->notifyMoveDone(WHITE);  // the second move earns the increment
    // 300000 - 1000 + 5000 = 304000. The refused report for Black in between neither stopped
    // White's clock nor booked an increment.
    EXPECT_EQ(inc->getTimeLeft(WHITE), 300000 - 1000 + 5000);

    // A side is 0 or 1, so 2 and -1 are refused on either end.
    EXPECT_THROW(tc->getTimeLeft(2), InvalidArgumentError);
    EXPECT_THROW(tc->timeForfeit(-1), InvalidArgumentError);
}

TEST_F(TimeControlTest, MovesHandTheClockOver) {
    const auto tc = make("600");
    tc->notifyMoveDone(WHITE);  // no clock runs: nothing
    EXPECT_FALSE(tc->isClockRunning());
    tc->startClock(BLACK);
    clock->advance(1500);
    tc->notifyMoveDone(BLACK);
    // Black's clock was stopped at 1500 by the move and White's started in the same step, so these
    // 400 belong to White alone.
    clock->advance(400);
    EXPECT_EQ(tc->getTimeLeft(BLACK), 600000 - 1500);
    EXPECT_EQ(tc->getTimeUsed(WHITE), 400);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 600000 - 400);
    // Take-back: White's move is undone, Black is to move again and its clock runs.
    tc->notifyMoveUnDone(BLACK);
    // White's 400 stay spent. Black goes on from the 1500 already used, so 100 more make 1600.
    clock->advance(100);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 600000 - 400);
    EXPECT_EQ(tc->getTimeLeft(BLACK), 600000 - 1600);
    tc->stopClock();
    tc->notifyMoveUnDone(WHITE);  // no clock runs: nothing started
    EXPECT_FALSE(tc->isClockRunning());
    tc->reset();
    EXPECT_EQ(tc->getTimeLeft(BLACK), 600000);
    EXPECT_EQ(tc->getTimeUsed(BLACK), 0);
}

TEST_F(TimeControlTest, IncrementAfterTheFirstMoveAndTakenBackWithTheMove) {
    const auto tc = make("300+5");
    tc->startClock(WHITE);
    clock->advance(1000);
    tc->notifyMoveDone(WHITE);  // first move: no increment
    EXPECT_EQ(tc->getTimeLeft(WHITE), 299000);
    clock->advance(2000);
    tc->notifyMoveDone(BLACK);
    // 300000 - 2000 + 5000. Only the very first move of the game earns nothing; Black's first move
    // is the second one and gets its increment.
    EXPECT_EQ(tc->getTimeLeft(BLACK), 298000 + 5000);
    clock->advance(3000);
    tc->notifyMoveDone(WHITE);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 296000 + 5000);
    // Taking back White's move takes its increment back, and White's clock runs again.
    tc->notifyMoveUnDone(WHITE);
    // 301000 - 5000. The 3000 spent on the move stay spent, so taking back does not refund
    // thinking time.
    EXPECT_EQ(tc->getTimeLeft(WHITE), 296000);
    clock->advance(10);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 295990);
    tc->notifyMoveUnDone(BLACK);
    // 303000 - 5000. White's 10 are booked by this call, which is why 295990 is the stored figure
    // below.
    EXPECT_EQ(tc->getTimeLeft(BLACK), 298000);
    // The first move earned nothing, so taking it back costs nothing.
    tc->notifyMoveUnDone(WHITE);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 295990);
    // Now the next move is the first again.
    tc->notifyMoveDone(WHITE);
    // The count is back at zero, so this move is again treated as the first: no increment, and no
    // time has passed.
    EXPECT_EQ(tc->getTimeLeft(WHITE), 295990);
}

TEST_F(TimeControlTest, SandFlowsToTheOpponent) {
    const auto tc = make("*180");
    tc->startClock(WHITE);
    clock->advance(4000);
    EXPECT_EQ(tc->getTimeLeft(BLACK), 180000);  // the sand flows when the clock stops
    tc->notifyMoveDone(WHITE);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 176000);
    EXPECT_EQ(tc->getTimeLeft(BLACK), 184000);
    clock->advance(200000);
    // Black had 184000 and used 200000. The whole 200000 flows to White, 176000 + 200000 = 376000,
    // although Black's own time is set to 0 and not to -16000.
    EXPECT_TRUE(tc->timeForfeit(BLACK));
    EXPECT_EQ(tc->getTimeLeft(BLACK), 0);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 376000);
    EXPECT_FALSE(tc->isClockRunning());
}

TEST_F(TimeControlTest, PerMoveRefillsBothSidesAfterEveryMove) {
    const auto tc = make("<10");
    tc->notifyMoveDone(WHITE);  // no clock: still refills
    tc->startClock(BLACK);
    clock->advance(3000);
    tc->notifyMoveDone(BLACK);
    // The move time is full again, but the time used keeps adding up and is not refilled.
    EXPECT_EQ(tc->getTimeLeft(BLACK), 10000);
    EXPECT_EQ(tc->getTimeUsed(BLACK), 3000);
    clock->advance(9000);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 1000);
    // Taking back does not refill: White's clock stops with its 1000, while Black's starts again
    // from the full 10000 it got after its move.
    tc->notifyMoveUnDone(BLACK);
    EXPECT_EQ(tc->getTimeLeft(BLACK), 10000);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 1000);
    clock->advance(10001);
    EXPECT_TRUE(tc->timeForfeit(BLACK));
}

TEST_F(TimeControlTest, ForfeitOnlyForTheSideWhoseClockRuns) {
    const auto tc = make("1");
    tc->startClock(WHITE);
    clock->advance(1000);
    // The time must be below 0; the last millisecond may be used up.
    EXPECT_FALSE(tc->timeForfeit(WHITE));  // exactly 0 left
    clock->advance(1);
    EXPECT_FALSE(tc->timeForfeit(BLACK));  // not Black's clock
    EXPECT_TRUE(tc->isClockRunning());
    tc->stopClock();  // White's stored time is now negative, but no clock runs
    EXPECT_FALSE(tc->timeForfeit(WHITE));
    tc->startClock(WHITE);
    // The stored time is already -1, so starting the clock is enough and no further time has to
    // pass.
    EXPECT_TRUE(tc->timeForfeit(WHITE));
    EXPECT_FALSE(tc->isClockRunning());
    EXPECT_EQ(tc->getTimeLeft(WHITE), 0);
    // The forfeit stopped the clock and set the time to 0, so it is reported once.
    EXPECT_FALSE(tc->timeForfeit(WHITE));

    NoTimeControl none(clock);
    none.startClock(WHITE);
    clock->advance(1000000);
    // Without a time control the time left stays at 0 however long the clock runs. That 0 must not
    // be taken for a forfeit, while the time used is still counted.
    EXPECT_FALSE(none.timeForfeit(WHITE));
    EXPECT_EQ(none.getTimeLeft(WHITE), 0);
    EXPECT_EQ(none.getTimeUsed(WHITE), 1000000);
    EXPECT_TRUE(none.mayAllocateUnlimitedTime());
    EXPECT_FALSE(make("600")->mayAllocateUnlimitedTime());
}

}  // namespace
}  // namespace tarnvale
