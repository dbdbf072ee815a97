/*
 * Drives the engine through its public calls and judges it by the text lines a recording front end
 * logs. Thinking goes on in the background, so a test waits for a line with a given prefix before
 * it reads the log, and sleeps briefly where nothing more may come. The clock given to the engine
 * moves only by advance, which lets a test set elapsed time to the millisecond, while the sleeps
 * pass in real time. Tests that need a think to stay under way lift the fixture's depth limit with
 * setMaxDepth(0).
 */
#include "tarnvale/engine/Engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "StdoutCapture.h"
#include "engine/RecordingUI.h"
#include "game/ManualClock.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Output.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;
using test::RecordingUI;
using Events = std::vector<std::string>;

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.registerUI(ui);
        engine.setTimeControl(std::make_shared<NoTimeControl>());
        engine.setMaxDepth(3);
    }
    // The engine is stopped before ui is destroyed, since ui is declared after it and goes first.
    // Only then are the faults read: engine moves that differed from the last move of the replayed
    // game record.
    void TearDown() override {
        engine.shutdown();
        EXPECT_EQ(ui.getFaults(), Events{});
    }

    // Inside tarnvale, testing means tarnvale::testing, so the gtest names need their leading
    // colons. The fixture keeps its own shared pointer so that tests can advance the clock passed
    // to the engine.
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    Table table{1 << 12};
    Output out{std::nullopt};
    Engine engine{table, out, clock};
    RecordingUI ui{&engine};
};

TEST_F(EngineTest, AnAcceptedMoveIsAnsweredThenPonderedOn) {
    engine.setPonder(true);  // White to move: ponders on the current position
    ASSERT_TRUE(ui.waitFor("pondering"));
    // The checks below index the log from its start, so the lines of the first pondering have to
    // go.
    ui.clear();
    EXPECT_TRUE(engine.makeUserMove("e2e4"));
    ASSERT_TRUE(ui.waitFor("move "));
    ASSERT_TRUE(ui.waitFor("pondering"));
    const Events events = ui.events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "accepted");
    EXPECT_EQ(events[1], "allocated 10000/30000");
    EXPECT_EQ(events[2].rfind("search ", 0), 0u);
    // Pondering starts before the move is announced.
    const Events main = ui.mainEvents();
    ASSERT_EQ(main.size(), 4u);
    EXPECT_EQ(main[2].rfind("pondering ", 0), 0u);
    // After its move the engine ponders on a reply it expects, so the line names a move, not the
    // current position as at the start.
    EXPECT_NE(main[2], "pondering current position");
    EXPECT_EQ(main[3].rfind("move ", 0), 0u);
    EXPECT_TRUE(engine.isPondering());
    EXPECT_TRUE(engine.getHint().has_value());
}

TEST_F(EngineTest, RefusalsComeInTheirOrder) {
    engine.setPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    engine.makeUserMove("Ra8");  // mate
    // There is no square e9, yet the answer is the game-over line: that refusal is decided before
    // the text is judged as a move.
    EXPECT_FALSE(engine.makeUserMove("e9e4"));
    engine.newGame();
    EXPECT_FALSE(engine.makeUserMove("e2e5"));
    engine.setMaxDepth(0);     // a long think: the engine is still to move below
    engine.play(WHITE, true);  // the engine takes the side to move and thinks
    EXPECT_TRUE(engine.isThinking());
    EXPECT_FALSE(engine.makeUserMove("e2e4"));  // White is the engine's side
    const Events main = ui.mainEvents();
    ASSERT_EQ(main.size(), 5u);
    EXPECT_EQ(main[1], "gameover e9e4");
    EXPECT_EQ(main[2].rfind("illegal e2e5 (", 0), 0u);
    EXPECT_EQ(main[3], "allocated 10000/30000");
    EXPECT_EQ(main[4], "notyourturn e2e4");
}

TEST_F(EngineTest, AMatingUserMoveGivesTheResultOnly) {
    engine.setPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    // False does not mean refused: the mate is on the board, and RedoIntoMateSendsTheResult takes
    // this same move back.
    EXPECT_FALSE(engine.makeUserMove("Ra8"));
    EXPECT_EQ(ui.events(), (Events{"result 1-0 {white mates}"}));
    EXPECT_TRUE(engine.isInForceMode());
    EXPECT_FALSE(engine.isGameInProgress());
}

TEST_F(EngineTest, ForceModePlaysBothSidesSilently) {
    engine.enterForceMode();
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) EXPECT_TRUE(engine.makeUserMove(m));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ui.events(), Events(4, "accepted"));
    EXPECT_TRUE(engine.isIdle());
    EXPECT_EQ(engine.getUndoablePlies(), 4);
}

TEST_F(EngineTest, TheEngineMoveCarriesAnUpperCasePromotionForBlack) {
    engine.enterForceMode();  // the set-up starts no think: go does
    engine.setPosition("7k/8/8/8/8/8/p7/7K b - - 0 1");
    EXPECT_TRUE(engine.go());
    ASSERT_TRUE(ui.waitFor("move "));
    EXPECT_EQ(ui.mainEvents().back(), "move a1=Q+ a2a1Q");
}

// The draw of the game record goes out on standard output before the move is announced.
TEST_F(EngineTest, ADrawingEngineMoveAnnouncesTheDrawFirst) {
    struct Announcer : RecordingUI {
        void notifyEngineMove(const std::string& san, const std::string& c) override {
            Output::printlnDirect("move " + c);
            RecordingUI::notifyEngineMove(san, c);
        }
    } announcer;
    // Both front ends are notified: this one prints the move, while ui, still registered, supplies
    // the log that the checks read. Announcer is built without an engine, so it makes no record
    // check itself.
    engine.registerUI(announcer);
    test::StdoutCapture capture;
    engine.enterForceMode();                              // the set-up starts no think: go does
    engine.setPosition("k7/P7/2K5/8/8/8/8/8 b - - 0 1");  // Kxa7 is the only move
    engine.go();
    const bool done = ui.waitFor("result");
    const std::string text = capture.finishText();
    ASSERT_TRUE(done);
    EXPECT_EQ(text, "RESULT=1/2-1/2\nmove a8a7\n");
    const Events main = ui.mainEvents();
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[0], "allocated 10000/30000");
    EXPECT_EQ(main[1], "move Kxa7 a8a7");
    EXPECT_EQ(main[2], "result 1/2-1/2 {insufficient material}");
    EXPECT_TRUE(engine.isInForceMode());
    engine.shutdown();  // before the announcer goes
}

// Taking the side to move, or a set-up position with the engine to move, starts no think: go
// does, and the user's move is refused meanwhile.
TEST_F(EngineTest, TheSideToMoveWaitsForGo) {
    engine.play(WHITE, false);
    engine.setPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(engine.isIdle());
    // The engine had taken White, yet with Black to move it is not the user's turn: setting up the
    // position has put the engine on Black.
    EXPECT_FALSE(engine.isUsersTurn());
    EXPECT_FALSE(engine.makeUserMove("e7e5"));
    engine.play(BLACK, false);
    EXPECT_TRUE(engine.isIdle());
    engine.setMaxDepth(1);
    EXPECT_TRUE(engine.go());
    ASSERT_TRUE(ui.waitFor("move "));
    // The last expected entry is taken from the log itself, so this fixes the first two lines and
    // the number of lines, not which move was chosen.
    EXPECT_EQ(ui.mainEvents(),
              (Events{"notyourturn e7e5", "allocated 10000/30000", ui.mainEvents().back()}));
}

// "go" while the engine thinks for its move: the think goes on, or starts again on the think
// times set since it began.
TEST_F(EngineTest, GoWhileThinkingTakesNewThinkTimes) {
    engine.setMaxDepth(0);
    EXPECT_TRUE(engine.makeUserMove("e2e4"));
    ASSERT_TRUE(engine.isThinking());
    EXPECT_TRUE(engine.go());
    EXPECT_TRUE(engine.isThinking());
    // Nothing changed since the think began, so this go allocates no new time.
    EXPECT_EQ(ui.count("allocated"), 1u);
    engine.setTargetTime(100);
    engine.setMaxTime(200);
    // The setters announce nothing by themselves: the log goes straight from 10000/30000 to
    // 100/200, with no 100/30000 between. The manual clock stands still here, so the think must
    // end without its help.
    EXPECT_TRUE(engine.go());
    ASSERT_TRUE(ui.waitFor("move ", 1, 5s));
    EXPECT_EQ(ui.mainEvents(), (Events{"accepted", "allocated 10000/30000", "allocated 100/200",
                                       ui.mainEvents().back()}));
}

// A set-up position without moves for the engine ends the game when the engine is told to go.
TEST_F(EngineTest, TheEngineToMoveWithoutMovesSendsTheResult) {
    const char* stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
    engine.setPosition(stalemate);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ui.count("result"), 0u);
    // True although no think follows: go finds no legal move and reports the result instead. The
    // next go returns false because the game is then over.
    EXPECT_TRUE(engine.go());
    ASSERT_TRUE(ui.waitFor("result"));
    EXPECT_EQ(ui.mainEvents(), Events{"result 1/2-1/2 {stalemate}"});
    EXPECT_TRUE(engine.isInForceMode());
    EXPECT_FALSE(engine.go());
    engine.setPosition(stalemate);  // in force mode too
    EXPECT_TRUE(engine.go());
    ASSERT_TRUE(ui.waitFor("result", 2));
    EXPECT_TRUE(engine.isInForceMode());
}

TEST_F(EngineTest, UserSearchesAfterANewGameAreRepeatable) {
    int64_t nodes[2];
    for (int64_t& n : nodes) {
        engine.newGame();
        engine.clearTable();
        engine.enterForceMode();
        engine.setMaxDepth(5);
        ui.clear();
        engine.search();
        ASSERT_TRUE(ui.waitFor("finished"));
        const Events events = ui.events();
        ASSERT_GE(events.size(), 2u);
        // The last line is "finished", so the one before it is the final search report, read as
        // the word, the depth and the node count.
        std::istringstream last(events[events.size() - 2]);
        std::string word;
        int depth;
        last >> word >> depth >> n;
        EXPECT_EQ(depth, 5);
    }
    EXPECT_EQ(nodes[0], nodes[1]);
}

TEST_F(EngineTest, APonderHitNeedsMoreThanAThirdOfTheTarget) {
    engine.setTargetTime(3000);
    engine.setPonder(true);
    // A third of the 3000 ms target is 1000. Pondering for exactly 1000 is not enough and the
    // engine allocates time again; 1001 is, and the next line is already the following pondering,
    // with no allocation.
    for (const int64_t pondered : {1000, 1001}) {
        engine.newGame();
        ui.clear();
        ASSERT_TRUE(engine.makeUserMove("e2e4"));
        ASSERT_TRUE(ui.waitFor("move "));
        const std::optional<std::string> hint = engine.getHint();
        ASSERT_TRUE(hint.has_value());
        std::this_thread::sleep_for(300ms);  // a complete ponder iteration or more
        clock->advance(pondered);
        // The log still holds the engine's first move, which would satisfy the wait below at once.
        ui.clear();
        ASSERT_TRUE(engine.makeUserMove(*hint));
        ASSERT_TRUE(ui.waitFor("move "));
        const Events main = ui.mainEvents();
        EXPECT_EQ(main[0], "accepted");
        if (pondered == 1001)
            EXPECT_EQ(main[1].rfind("pondering ", 0), 0u) << "answered at once";
        else
            EXPECT_EQ(main[1], "allocated 3000/30000") << "thinks again";
    }
}

// Back in the position that was pondered on, but by a take-back and a replay: the pondering
// that went before them answers nothing at once.
TEST_F(EngineTest, TakeBackAndReplayEndThePonderClaim) {
    engine.setTargetTime(3000);
    engine.setPonder(true);
    ASSERT_TRUE(engine.makeUserMove("e2e4"));
    ASSERT_TRUE(ui.waitFor("move "));
    const std::optional<std::string> hint = engine.getHint();
    ASSERT_TRUE(hint.has_value());
    std::this_thread::sleep_for(300ms);  // a complete ponder iteration or more
    // Far beyond a third of the target, so without the take-back the hint move would be answered
    // at once.
    clock->advance(5000);
    EXPECT_EQ(engine.undoPlies(2), 2);
    EXPECT_EQ(engine.redoPlies(2), 2);
    EXPECT_TRUE(engine.isIdle());
    ui.clear();
    ASSERT_TRUE(engine.makeUserMove(*hint));
    ASSERT_TRUE(ui.waitFor("move "));
    const Events main = ui.mainEvents();
    ASSERT_GE(main.size(), 2u);
    EXPECT_EQ(main[1], "allocated 3000/30000") << "thinks afresh";
}

TEST_F(EngineTest, MoveNowPlaysAndAQuietStopDoesNot) {
    engine.setMaxDepth(0);
    engine.setTargetTime(60000);
    engine.setMaxTime(60000);
    engine.makeUserMove("e2e4");
    ASSERT_TRUE(ui.waitFor("search"));
    EXPECT_TRUE(engine.isThinking());
    EXPECT_TRUE(engine.moveNow());
    ASSERT_TRUE(ui.waitFor("move ", 1, 2s));
    EXPECT_FALSE(engine.moveNow());

    ui.clear();
    engine.makeUserMove("d2d4");
    ASSERT_TRUE(ui.waitFor("search"));
    engine.enterForceMode();
    EXPECT_TRUE(engine.isIdle());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ui.count("move "), 0u);
    EXPECT_EQ(engine.getSide(), BLACK);
}

TEST_F(EngineTest, ATimeForfeitEndsTheGameInForceMode) {
    engine.setTimeControl(TimeControl::createInstance("60", clock));
    engine.makeUserMove("e2e4");
    ASSERT_TRUE(ui.waitFor("move "));
    // The engine has answered, so White is to move and the 61 seconds fall on White's clock. The
    // test makes no further call: the engine has to notice the forfeit by itself.
    clock->advance(61000);  // White's clock runs out
    ASSERT_TRUE(ui.waitFor("result", 1, 3s));
    EXPECT_EQ(ui.mainEvents().back(), "result 0-1 {white forfeits time}");
    EXPECT_TRUE(engine.isInForceMode());
    EXPECT_FALSE(engine.makeUserMove("d2d4"));
}

TEST_F(EngineTest, StaleMovesNeverLandAfterUndoOrNewGame) {
    engine.setMaxDepth(0);
    engine.setTargetTime(200);
    engine.setMaxTime(400);
    for (int i = 0; i < 5; i++) {
        engine.newGame();
        engine.makeUserMove("e2e4");
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 40));
        // One ply is undone if the engine has not yet answered, two if it has; White is to move
        // either way.
        EXPECT_GE(engine.undoPlies(2), 1);
        EXPECT_EQ(engine.getSide(), WHITE);
        EXPECT_TRUE(engine.isIdle());
    }
    // A cancelled think that still played its move would leave Black to move.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(engine.getSide(), WHITE);
}

TEST_F(EngineTest, RedoIntoMateSendsTheResult) {
    engine.setPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    engine.makeUserMove("Ra8");
    EXPECT_EQ(engine.undoPlies(1), 1);
    EXPECT_TRUE(engine.isGameInProgress());
    ui.clear();
    EXPECT_EQ(engine.redoPlies(1), 1);
    EXPECT_EQ(ui.events(), Events{"result 1-0 {white mates}"});
    EXPECT_TRUE(engine.isInForceMode());
}

TEST_F(EngineTest, SettingsAndTheirBounds) {
    struct Case {
        int32_t given, stored;
    };
    // Negative depths go up to 1 and large ones down to 64, but 0 is kept: the tests with a long
    // think use it for no depth limit.
    for (const Case c : {Case{-5, 1}, Case{100, 64}, Case{0, 0}, Case{7, 7}}) {
        engine.setMaxDepth(c.given);
        EXPECT_EQ(engine.getMaxDepth(), c.stored) << c.given;
    }
    engine.setRound("12.3");
    engine.setRound("-");
    engine.setRound("");
    EXPECT_THROW(engine.setRound("1.2.3"), InvalidArgumentError);
    EXPECT_THROW(engine.setRound("4a"), InvalidArgumentError);
    EXPECT_THROW(engine.setPosition("8/8/8/8/8/8/8/8 w - - 0 1"), InvalidArgumentError);
    EXPECT_THROW(engine.setPosition("4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"), InvalidArgumentError);
    // Neither bad position, one without kings and one with Black in check while White is to move,
    // has touched the game: its pieces still equal those of a new board.
    EXPECT_EQ(engine.getBoard().getPieces(), Board().getPieces()) << "the game stays";
    EXPECT_THROW(engine.resizeTable(1000), InvalidArgumentError);
    EXPECT_EQ(engine.getTableSizeInSlots(), 1 << 12);
    engine.resizeTable(1 << 10);
    // 1024 slots of 24 bytes each.
    EXPECT_EQ(engine.getTableSizeInBytes(), 24 * 1024);
}

TEST_F(EngineTest, PlayerEntriesFollowTheSides) {
    engine.setUserName("Ann");
    engine.play(WHITE, false);  // the entries are exchanged
    EXPECT_NE(engine.getGameDesc().find("[Black \"Ann\"]"), std::string::npos);
    // With -1 the engine has neither side, so the user's name stands for both.
    engine.play(-1, false);
    EXPECT_NE(engine.getGameDesc().find("[White \"Ann\"]"), std::string::npos);
    EXPECT_NE(engine.getGameDesc().find("[Black \"Ann\"]"), std::string::npos);
    EXPECT_FALSE(engine.isPlaying());
}

TEST_F(EngineTest, ReportTexts) {
    EXPECT_EQ(engine.getLegalMovesString().substr(0, 10), "[20 moves]");
    EXPECT_EQ(engine.getLegalMovesString().find('{'), std::string::npos);
    engine.setPosition("4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1");
    // The braces hold the exchange value of the capture: the knight is undefended, so it counts
    // its full 310. The start position, which has no captures, shows no braces.
    EXPECT_NE(engine.getLegalMovesString().find("exd5 {310}"), std::string::npos);
    engine.setPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(engine.getLegalMovesString(), "[0 moves]");
    EXPECT_FALSE(engine.getHint().has_value());
    engine.flipBoard();
    EXPECT_EQ(engine.getBoardString(), engine.getBoard().toFlippedString());
    const SearchResults empty(0, 1, 0, 0, 0, NO_MOVE, -31999, {});
    EXPECT_EQ(engine.getPvString(empty), "");
}

// The think goes on after a table operation, with what is left of its time, and moves once.
TEST_F(EngineTest, ResizingWhileThinkingThinksOn) {
    engine.setMaxDepth(0);
    engine.setTargetTime(60000);
    engine.setMaxTime(60000);
    ASSERT_TRUE(engine.makeUserMove("e2e4"));
    ASSERT_TRUE(ui.waitFor("search"));
    engine.resizeTable(1 << 11);
    engine.clearTable();
    EXPECT_TRUE(engine.isThinking());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ui.count("move "), 0u);
    // 60000 less 59800 leaves 200 ms. The clearTable that follows restarts the think on that
    // remainder; on a full 60 seconds the wait below would time out.
    clock->advance(59800);  // 200 ms left
    engine.clearTable();
    ASSERT_TRUE(ui.waitFor("move ", 1, 10s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ui.count("move "), 1u);
    EXPECT_EQ(ui.count("allocated"), 1u);
}

TEST_F(EngineTest, ResizingWhilePonderingPondersAgain) {
    engine.setPonder(true);
    ASSERT_TRUE(ui.waitFor("pondering"));
    engine.resizeTable(1 << 10);
    // Read without a wait: pondering has been announced again by the time resizeTable returns.
    EXPECT_EQ(ui.count("pondering"), 2u);
    EXPECT_TRUE(engine.isPondering());
    engine.clearTable();
    EXPECT_EQ(ui.count("pondering"), 3u);
    engine.setPonder(false);
    EXPECT_TRUE(engine.isIdle());
}

}  // namespace
}  // namespace tarnvale
