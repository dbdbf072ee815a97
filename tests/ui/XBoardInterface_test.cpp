/*
 * Drives the xboard protocol front end with command lines and compares what it prints, and what it
 * changes in the engine, with the expected results. Commands go straight into processCommand on
 * the test's thread, without an input loop, while standard output is captured and split into
 * lines. Settings such as the clock, the count of moves and force mode last from one command to
 * the next, so the order within a list matters and separate cases get a fresh front end. Later
 * tests ask the engine itself for times, depth, board and side, or call the notification methods
 * directly.
 */
#include "tarnvale/ui/XBoardInterface.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StdoutCapture.h"
#include "TestBoards.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Output.h"

using tarnvale::Board;
using tarnvale::Engine;
using tarnvale::Move;
using tarnvale::Output;
using tarnvale::SearchResults;
using tarnvale::Table;
using tarnvale::XBoardInterface;
using tarnvale::test::sq;
using tarnvale::test::StdoutCapture;

namespace {

using Lines = std::vector<std::string>;

// An engine with the xboard front end as the program builds it, driven on the test's thread.
struct Front {
    // Declaration order matters here: the engine is built on the table and the output, and the
    // front end on the engine, so each has to exist before the one that takes it.
    Table table{1024};
    Output out{std::nullopt};
    Engine engine{table, out};
    XBoardInterface xb{engine, out};

    Front() { xb.intro(); }
    // Some cases leave the engine thinking, as "white" does, so it is shut down while the front
    // end and the table still exist.
    ~Front() { engine.shutdown(); }

    // Every line written while the commands ran.
    Lines run(const Lines& commands) {
        StdoutCapture capture;
        // A true result means the loop would go on. "quit" returns false and so cannot be passed
        // through here.
        for (const std::string& c : commands) EXPECT_TRUE(xb.processCommand(c)) << c;
        return capture.finish();
    }
};

// A '*' in an expected line stands for any text.
void expectLines(const Lines& expected, const Lines& actual, const std::string& what) {
    // Stops at a different count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(expected.size(), actual.size()) << what << "\n" << ::testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& e = expected[i];
        // Only lines with a '*' are matched as patterns. In the others a '?' or '[' must stand for
        // itself, as in "Error (engine not thinking): ?".
        if (e.find('*') != std::string::npos) {
            EXPECT_EQ(0, ::fnmatch(e.c_str(), actual[i].c_str(), FNM_NOESCAPE)) << what << "\n"
                                                                                << e << "\n"
                                                                                << actual[i];
        } else {
            EXPECT_EQ(e, actual[i]) << what;
        }
    }
}

// One session: all input lines go to the same front end, and expected holds the complete output in
// order, so a command without a reply must really print nothing.
struct Case {
    Lines input;
    Lines expected;
};

// Worked example for the move count: after "level 2 5 0", e2e4 leaves one move in the period, so
// 10000 ms gives a target of 10000. After e7e5 a new period of two begins and the target is 5000,
// and undo brings back 10000. With "level 40 5 0" set after two plies the count starts at 0; undo
// wraps it to 39, one move is left, and 39000 ms gives 39000. Remove wraps it to 38, two are left,
// and the target is 19500.
TEST(XBoardInterface, CommandRepliesFollowTheTable) {
    // The "time" argument is in hundredths of a second, the reply is target/max in milliseconds.
    // With 40 moves to go, 30000 means 300000 ms: the target is 300000 / 40 = 7500 and the max 2.5
    // times that, 18750. With 0 moves a period the divisor is 30 and half the increment is added:
    // 120000 / 30 + 12000 / 2 = 10000. The max is also held to a tenth of the clock, here 12000
    // instead of 25000. The floors are 100 for the target and 10 for the max.
    const Case cases[] = {
        {{"xboard"},
         {"feature done=0", "feature ping=1", "feature myname=\"Tarnvale 0.2.42\"",
          "feature variants=\"normal\"", "feature pause=0", "feature sigint=0", "feature sigterm=0",
          "feature setboard=1", "feature playother=1", "feature analyze=0", "feature name=1",
          "feature san=0", "feature done=1"}},
        // Lines that are ignored or only change settings.
        {{"protover 2", "accepted ping", "rejected usermove", "random", "otim 100",
          "result 1-0 {White mates}", "draw", "post", "nopost", "easy", "computer", "name Ann",
          "sd 5", "st 5"},
         {}},
        {{"ping 7", "ping -3", "ping", "ping 7x", "pingpong", "ping  7", "ping 2147483648"},
         {"pong 7", "pong -3", "Error (invalid number): ping", "Error (invalid number): ping 7x",
          "Error (invalid number): pingpong", "Error (invalid number): ping  7",
          "Error (invalid number): ping 2147483648"}},
        {{"quit ", "", "rating 2000 1500", "usermove", "usermove hello", "QUIT"},
         {"Error: quit ", "Error: ", "Error: rating 2000 1500", "Error: usermove", "Error: hello",
          "Error: QUIT"}},
        {{"edit", "bk", "analyze", "?", "hint"},
         {"Error (not implemented): edit", "does not have opening book yet",
          "Error (not implemented yet): analyze", "Error (engine not thinking): ?"}},
        {{"name"}, {"Error (invalid name): name"}},
        {{"sd", "sd x", "st", "st 1.5"},
         {"Error (invalid depth): sd", "Error (invalid depth): sd x", "Error (invalid time): st",
          "Error (invalid time): st 1.5"}},
        // Clock arithmetic: the worked examples, the floors, 64-bit products.
        {{"level 40 5 0", "time 30000"}, {"time -> 7500/18750"}},
        {{"level 0 2 12", "time 12000"}, {"time -> 10000/12000"}},
        {{"level 0 0:30 0", "time 3000"}, {"time -> 1000/2500"}},
        {{"time 50"}, {"time -> 100/50"}},
        {{"time 0", "time -500", "time 1"}, {"time -> 100/10", "time -> 100/10", "time -> 100/10"}},
        {{"time abc"}, {"Error (invalid number): time abc", "time -> 100/100"}},
        {{"time"}, {"Error (invalid number): time", "time -> 100/100"}},
        {{"time 2147483647"}, {"time -> 536870911/1342177277"}},
        {{"level 0 1 2147483647", "time 100"}, {"time -> 1073741823533/100"}},
        // A failing level keeps what was set before the failing field.
        {{"level 0 5 0", "level 40 5", "time 30000"},
         {"Error (invalid format): level 40 5", "time -> 7500/18750"}},
        {{"level 0 5 0", "level 40 5 x", "time 30000"},
         {"Error (invalid format): level 40 5 x", "time -> 7500/18750"}},
        {{"level 0 5 0", "level", "level  40 5 0", "time 30000"},
         {"Error (invalid format): level", "Error (invalid format): level  40 5 0",
          "time -> 10000/25000"}},
        // A negative count of moves is refused before it is taken.
        {{"level -1 5 0", "time 30000"},
         {"Error (invalid format): level -1 5 0", "time -> 7500/18750"}},
        // "st" holds the times until the next "level".
        {{"st 30", "time 5000", "level 40 5 0", "time 5000"}, {"time -> 1250/3125"}},
        {{"st x", "time 5000"}, {"Error (invalid time): st x"}},
        // Moves counted in the period: two moves per period, undo going back over its start.
        // nopost: the think that undo starts in force mode reports nothing meanwhile
        {{"nopost", "level 2 5 0", "force", "e2e4", "time 1000", "e7e5", "time 1000", "undo",
          "time 1000"},
         {"time -> 10000/1000", "time -> 5000/1000", "time -> 10000/1000"}},
        // With 40 moves a period, undo at 0 gives 39 and remove at 0 gives 38.
        {{"nopost", "force", "e2e4", "e7e5", "level 40 5 0", "undo", "time 3900"},
         {"time -> 39000/3900"}},
        {{"force", "e2e4", "e7e5", "level 40 5 0", "remove", "time 3900"}, {"time -> 19500/3900"}},
        // Refused moves and the move that ends the game are not counted.
        {{"level 3 5 0", "force", "e2e5", "f2f3", "e7e5", "g2g4", "d8h4", "time 3000"},
         {"Illegal move (*): e2e5", "0-1 {*", "time -> 10000/3000"}},
        {{"undo", "remove"},
         {"Error (could not undo move): undo", "Error (could not undo two moves): remove"}},
        {{"force", "e2e4", "remove"}, {"Error (could not undo two moves): remove"}},
        {{"exit"}, {"Illegal move (*): exit"}},
        // The engine takes White, which is to move, and thinks (posting off here).
        {{"nopost", "white", "e2e4"}, {"Error (received move while thinking): e2e4"}},
        {{"force", "f2f3", "e7e5", "g2g4", "d8h4", "a2a3", "go"},
         {"0-1 {*", "Illegal move (game over): a2a3", "Error (game is over): go"}},
        {{"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "setboard"},
         {"tellusererror Illegal Position (*",
          "tellusererror Illegal Position (missing argument)"}},
        {{"setboard 4k3/8/8/8/8/8/8/4RK2 w - - 0 1"},
         {"tellusererror Illegal Position (opponent's king is checked)"}},
    };
    for (const Case& c : cases) {
        // A new front end for each case, since a leftover level, "st" or count of moves would
        // change the next case's numbers.
        Front front;
        expectLines(c.expected, front.run(c.input), ::testing::PrintToString(c.input));
    }
}

TEST(XBoardInterface, TimesReachTheEngine) {
    struct TimeCase {
        Lines input;
        int64_t target, max;
    };
    // "st 5" gives 5000 - 2000 = 3000 ms for both times, but short limits would leave nothing that
    // way, so "st 2" gives 2000 / 3 = 666. At 3 seconds both ways give 1000. Zero and negative
    // values end at 50. The largest int has to be multiplied in 64 bits, and a value that is not a
    // number keeps the earlier setting.
    const TimeCase cases[] = {
        {{}, Engine::DEFAULT_TARGET_TIME, Engine::DEFAULT_MAX_TIME},
        {{"level 40 5 0", "time 30000"}, 7500, 18750},
        {{"time -100"}, 100, 10},
        {{"st 5"}, 3000, 3000},
        {{"st 30", "time 5000"}, 28000, 28000},
        {{"st 3"}, 1000, 1000},
        {{"st 2"}, 666, 666},
        {{"st 1"}, 333, 333},
        {{"st 0"}, 50, 50},
        {{"st -4"}, 50, 50},
        {{"st 2147483647"}, 2147483645000, 2147483645000},
        {{"st 5", "st x"}, 3000, 3000},
    };
    for (const TimeCase& c : cases) {
        Front front;
        // The printed lines are dropped, because only the values that arrive in the engine count
        // here.
        front.run(c.input);
        EXPECT_EQ(c.target, front.engine.getTargetTime()) << ::testing::PrintToString(c.input);
        EXPECT_EQ(c.max, front.engine.getMaxTime()) << ::testing::PrintToString(c.input);
    }
}

TEST(XBoardInterface, GameCommandsChangeTheEngine) {
    {
        Front f;
        f.run({"sd 5"});
        EXPECT_EQ(5, f.engine.getMaxDepth());
        f.run({"sd -5"});
        // Depths outside 1 to 64 are moved to the nearer limit instead of being refused.
        EXPECT_EQ(1, f.engine.getMaxDepth());
        f.run({"sd 100"});
        EXPECT_EQ(64, f.engine.getMaxDepth());
    }
    {
        // usermove is a move; a refused remove takes nothing back.
        Front f;
        // The single line is the error from "remove": one ply has been played and it needs two. An
        // accepted move prints nothing.
        EXPECT_TRUE(f.run({"force", "usermove e2e4", "remove"}).size() == 1);
        // A piece is coded as side * 8 + kind, and kind 1 is the pawn.
        EXPECT_EQ(tarnvale::WHITE * 8 + 1, f.engine.getBoard().getPiece(sq("e4")));
        f.run({"e7e5", "remove"});
        const Board b = f.engine.getBoard();
        EXPECT_EQ(0, b.getPiece(sq("e4")));
        EXPECT_EQ(0, b.getPiece(sq("e5")));
        // Two plies were taken back, so White is to move again.
        EXPECT_EQ(tarnvale::WHITE, b.getSide());
    }
    {
        // A refused position leaves the game as it was; an accepted one replaces it.
        Front f;
        // The rook on e1 attacks the king on e8 while White is to move, so the position is refused
        // and the pawn stays on e4.
        f.run({"force", "e2e4", "setboard 4k3/8/8/8/8/8/8/4RK2 w - - 0 1"});
        EXPECT_NE(0, f.engine.getBoard().getPiece(sq("e4")));
        EXPECT_TRUE(f.run({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1"}).empty());
        EXPECT_NE(0, f.engine.getBoard().getPiece(sq("h1")));
        EXPECT_EQ(0, f.engine.getBoard().getPiece(sq("e4")));
        // A set-up position has no plies to take back.
        EXPECT_EQ(Lines{"Error (could not undo move): undo"}, f.run({"undo"}));
    }
    {
        // "new" leaves force mode and the engine plays black again.
        Front f;
        f.run({"white", "force", "new"});
        EXPECT_FALSE(f.engine.isInForceMode());
        EXPECT_TRUE(f.engine.isUsersTurn());
        // The last of the two commands counts: the engine has White, which is to move in the
        // starting position.
        f.run({"black", "white"});
        EXPECT_FALSE(f.engine.isUsersTurn());
        f.run({"black"});
        EXPECT_TRUE(f.engine.isUsersTurn());
    }
}

TEST(XBoardInterface, QuitEndsTheLoopOnly) {
    Front f;
    // Commands are compared exactly, so a trailing space turns "quit" into an unknown command.
    EXPECT_EQ(Lines{"Error: quit "}, f.run({"quit "}));
    EXPECT_FALSE(f.xb.processCommand("quit"));
}

TEST(XBoardInterface, ThinkingLines) {
    Front f;
    Board b;
    // Each move is parsed on the board where it is played, which is why the moves before it are
    // done first.
    const Move e4 = tarnvale::Moves::parse("e4", b);
    b.doMove(e4);
    const Move e5 = tarnvale::Moves::parse("e5", b);
    b.doMove(e5);
    const Move nf3 = tarnvale::Moves::parse("Nf3", b);
    // The fields are depth, score, time, nodes and the line of moves. Time is cut to hundredths of
    // a second: 1523 ms becomes 152.
    EXPECT_EQ("7 34 152 123456 1. e4 e5 2. Nf3",
              f.xb.thinkingLine(SearchResults(1523, 123456, 7, 20, 20, e4, 34, {e4, e5, nf3})));
    // A score this close to the top of the range also gets a mate mark in front of the moves; 9 ms
    // is cut to 0.
    EXPECT_EQ("3 31996 0 9 [M2] 1. e4",
              f.xb.thinkingLine(SearchResults(9, 9, 3, 1, 20, e4, 31996, {e4})));
    // The mark carries the sign of the score, and the node count goes beyond 32 bits.
    EXPECT_EQ("3 -31995 1 5000000000 [-M2] 1. e4",
              f.xb.thinkingLine(SearchResults(19, 5000000000, 3, 1, 20, e4, -31995, {e4})));
    // -31000 is still printed as an ordinary score, without a mate mark.
    EXPECT_EQ("1 -31000 0 1 1. e4",
              f.xb.thinkingLine(SearchResults(0, 1, 1, 1, 20, e4, -31000, {e4})));
}

TEST(XBoardInterface, NotificationLines) {
    Front f;
    StdoutCapture capture;
    // Of the two spellings passed in, the second, "e7e8Q", is the one sent to xboard.
    f.xb.notifyEngineMove("e8=Q", "e7e8Q");
    f.xb.notifyIllegalMove("e2e5", "illegal pawn move");
    f.xb.notifyCannotMoveGameOver("e2e4");
    f.xb.notifyNotYourTurn("e2e4");
    // This call and the next three must print nothing, so the expected list ends with the reply to
    // notifyNotYourTurn.
    f.xb.notifyPonderingOn("e4");
    f.xb.notifyFinishedUserSearch();
    f.xb.notifyAllocatedTime(1, 2);
    f.xb.notifyAcceptedUserMove();
    EXPECT_EQ(
        (Lines{"move e7e8Q", "Illegal move (illegal pawn move): e2e5",
               "Illegal move (game over): e2e4", "Error (received move while thinking): e2e4"}),
        capture.finish());
}

}  // namespace
