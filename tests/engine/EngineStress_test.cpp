// Bursts of front-end operations at random short intervals against a pondering engine: no
// operation may hang, and every engine move announced must be the last move of the game record.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/RecordingUI.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Output.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A random legal move of the engine's board in coordinates, or "" when there is none.
std::string randomLegalMove(const Engine& engine, std::mt19937& rng) {
    // Works on a copy, and the engine may move before the chosen text is handed back, so a move
    // legal here can be refused there; the test ignores that outcome.
    Board board = engine.getBoard();
    Move moves[MAX_GENERATED_MOVES];
    const int n = board.generateLegalMoves(moves, 0);
    if (n == 0) return "";
    const Move m = moves[std::uniform_int_distribution<int>(0, n - 1)(rng)];
    std::string text = std::string(Squares::NAME[moveFrom(m)]) + Squares::NAME[moveTo(m)];
    // Masking with 7 takes codes 9 to 15 to 1 to 7, so a promotion reads the same for both
    // colours.
    if (movePromotion(m) != 0) text += Pieces::NAME[movePromotion(m) & 7];
    return text;
}

TEST(EngineStressTest, RandomBurstsNeverHangOrPlayIntoTheWrongGame) {
    Table table(1 << 12);
    Output out(std::nullopt);
    Engine engine(table, out);
    test::RecordingUI ui(&engine);
    engine.registerUI(ui);
    engine.setTimeControl(std::make_shared<NoTimeControl>());
    // A think of 60 to 150 ms outlasts the average pause of 15 ms between operations, so several
    // of them can land in the middle of one search.
    engine.setTargetTime(60);
    engine.setMaxTime(150);
    engine.setPonder(true);

    const char* seedText = std::getenv("TARNVALE_STRESS_SEED");
    // The seed fixes the random generator, not the timing of the engine's searches, so a rerun
    // with the same seed can take another course. Text that is not a number gives seed 0.
    const unsigned seed = seedText ? static_cast<unsigned>(std::atoi(seedText)) : 20261226u;
    std::mt19937 rng(seed);
    const auto end = SteadyClock::now() + 8s;
    int operations = 0;
    std::chrono::milliseconds slowest{0};
    std::string slowestName;
    while (SteadyClock::now() < end) {
        // Four of the sixteen values are user moves, so about a quarter of the operations try to
        // carry the game on.
        const int op = std::uniform_int_distribution<int>(0, 15)(rng);
        const auto start = SteadyClock::now();
        const char* name = "";
        switch (op) {
            case 0:
            case 1:
            case 2:
            case 3:
                name = "user move";
                engine.makeUserMove(randomLegalMove(engine, rng));
                break;
            case 4:
                name = "move now";
                engine.moveNow();
                break;
            case 5:
                name = "go";
                engine.go();
                break;
            case 6:
                name = "force";
                engine.enterForceMode();
                break;
            case 7:
                name = "undo";
                engine.undoPlies(std::uniform_int_distribution<int>(1, 2)(rng));
                break;
            case 8:
                name = "redo";
                engine.redoPlies(1);
                break;
            case 9:
                name = "new game";
                engine.newGame();
                break;
            case 10:
                name = "set-up";
                engine.setPosition(
                    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
                break;
            case 11:
                name = "ponder";
                engine.setPonder(std::uniform_int_distribution<int>(0, 1)(rng) == 1);
                break;
            case 12:
                name = "resize";
                // Both sizes are powers of two; a size such as 1000 makes resizeTable throw, which
                // would end the test.
                engine.resizeTable(std::uniform_int_distribution<int>(0, 1)(rng) ? 1 << 10
                                                                                 : 1 << 12);
                break;
            case 13:
                name = "clear";
                engine.clearTable();
                break;
            case 14:
                name = "user search";
                engine.search();
                break;
            case 15:
                name = "play other";
                engine.playOther();
                break;
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
        if (took > slowest) {
            slowest = took;
            slowestName = name;
        }
        // Even an operation that waited out a full think of 150 ms would pass; 2 s means it is
        // stuck on something else.
        ASSERT_LT(took, 2s) << name << " hung (seed " << seed << ")";
        operations++;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(rng)));
    }
    // Shutting down comes first: ui is declared after engine and so destroyed before it, and the
    // log and faults must not change while they are read below.
    engine.shutdown();
    EXPECT_EQ(ui.getFaults(), std::vector<std::string>{}) << "seed " << seed;
    // An empty fault list proves nothing if no move was announced; the log is not cleared during
    // the run, so this counts all of them.
    EXPECT_GT(ui.count("move "), 10u);
    RecordProperty("operations", operations);
    RecordProperty("slowest", slowestName + " " + std::to_string(slowest.count()) + " ms");
}

}  // namespace
}  // namespace tarnvale
