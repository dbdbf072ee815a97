#include "tarnvale/search/Seeker.h"

#include <gtest/gtest.h>

#include "TestBoards.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "TableTestAccess.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Scores.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/Table.h"

namespace tarnvale {

namespace {

using test::boardOf;

// Keeps every report; optionally acts on each one.
class Recorder : public SearchObserver {
  public:
    void update(const SearchResults& r) override {
        reports.push_back(r);
        if (r.isPlyCompleted()) completedDepth.store(r.getDepth());
        if (onUpdate) onUpdate(r);
    }
    void finished() override { finishedCalls++; }

    std::vector<const SearchResults*> closing() const {
        std::vector<const SearchResults*> c;
        for (const SearchResults& r : reports) {
            if (r.isPlyCompleted()) c.push_back(&r);
        }
        return c;
    }
    const SearchResults* lastComplete() const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
            if (it->isPlyCompleted()) return &*it;
        }
        return nullptr;
    }

    std::vector<SearchResults> reports;
    std::atomic<int> completedDepth{0};
    int finishedCalls = 0;
    std::function<void(const SearchResults&)> onUpdate;
};

class SeekerTest : public ::testing::Test {
  protected:
    Table table{1 << 16};
    Recorder recorder;
    Seeker seeker{table, recorder};
};

struct MateCase {
    const char* fen;
    int32_t moves;
    const char* text;
};

// Every closing report from the first mate on carries the exact score, and the search ends
// after the fourth of them; the variation is the mate itself.
TEST_F(SeekerTest, FindsShortestMatesWithExactScores) {
    const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "M1"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, "M2"},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "M3"},
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.fen);
        table.clear();
        recorder.reports.clear();
        Board board = boardOf(c.fen);
        seeker.search(board, 20, -1, -1);
        const std::vector<const SearchResults*> closing = recorder.closing();
        size_t first = 0;
        while (first < closing.size() && closing[first]->getScore() <= 31000) first++;
        ASSERT_EQ(closing.size() - first, 4u);
        for (size_t i = first; i < closing.size(); i++) {
            EXPECT_EQ(closing[i]->getScore(), Scores::getMateScore(c.moves));
        }
        const SearchResults& last = *closing.back();
        EXPECT_EQ(Scores::toString(last.getScore()), c.text);
        ASSERT_EQ(last.getPvLength(), 2 * c.moves - 1);
        for (int i = 0; i < last.getPvLength(); i++) ASSERT_TRUE(board.doMove(last.getPvMove(i)));
        Move replies[MAX_GENERATED_MOVES];
        EXPECT_TRUE(board.isChecked());
        EXPECT_EQ(board.generateLegalMoves(replies, 0), 0);
    }
    EXPECT_EQ(recorder.finishedCalls, 3);
}

TEST_F(SeekerTest, DepthLimitZeroMeansNoLimit) {
    seeker.search(boardOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"), 0, -1, -1);
    const std::vector<const SearchResults*> closing = recorder.closing();
    ASSERT_GE(closing.size(), 4u);
    EXPECT_EQ(closing.back()->getMove(), makeMove(0, 56, 6));
    EXPECT_EQ(closing.back()->getDepth(), static_cast<int32_t>(closing.size()));
}

TEST_F(SeekerTest, FixedDepthSearchIsRepeatable) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    Board board = boardOf(fen);
    const uint64_t key = board.getKey();
    std::vector<SearchResults> runs;
    for (int i = 0; i < 2; i++) {
        table.clear();
        recorder.reports.clear();
        seeker.search(board, 5, -1, -1);
        ASSERT_NE(recorder.lastComplete(), nullptr);
        runs.push_back(*recorder.lastComplete());
    }
    EXPECT_EQ(runs[0].getDepth(), 5);
    EXPECT_EQ(runs[0].getMove(), runs[1].getMove());
    EXPECT_EQ(runs[0].getScore(), runs[1].getScore());
    EXPECT_EQ(runs[0].getNodes(), runs[1].getNodes());
    EXPECT_EQ(runs[0].getPv(), runs[1].getPv());
    EXPECT_EQ(board.getKey(), key);  // the caller's board is never touched
    EXPECT_EQ(seeker.getTotalNodes(), 2 * runs[0].getNodes());
}

// Per iteration: a report for every new best root move with movesDone rising, the first for
// the previous iteration's best (searched first), then one closing report repeating the last.
TEST_F(SeekerTest, ReportsEveryNewBestRootMoveAndEachCompletedIteration) {
    Board board =
        boardOf("r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 8");
    seeker.search(board, 5, -1, -1);
    EXPECT_EQ(recorder.finishedCalls, 1);
    Move previousBest = NO_MOVE;
    size_t seen = 0;
    for (int32_t d = 1; d <= 5; d++) {
        SCOPED_TRACE(d);
        std::vector<const SearchResults*> of;
        for (const SearchResults& r : recorder.reports) {
            if (r.getDepth() == d) of.push_back(&r);
        }
        seen += of.size();
        ASSERT_GE(of.size(), 2u);
        EXPECT_EQ(of[0]->getMovesDone(), 1);
        if (d > 1) {
            EXPECT_EQ(of[0]->getMove(), previousBest);
        }
        const size_t last = of.size() - 1;
        for (size_t i = 0; i < of.size(); i++) {
            const SearchResults& r = *of[i];
            EXPECT_EQ(r.getMovesTotal(), of[0]->getMovesTotal());
            ASSERT_GT(r.getPvLength(), 0);
            EXPECT_EQ(r.getPvMove(0), r.getMove());
            if (i > 0 && i < last) {
                EXPECT_GT(r.getMovesDone(), of[i - 1]->getMovesDone());
            }
            // Only a new best found at the last root move is complete before the closing one.
            if (i + 1 < last) {
                EXPECT_FALSE(r.isPlyCompleted());
            }
        }
        EXPECT_TRUE(of[last]->isPlyCompleted());
        EXPECT_EQ(of[last]->getMove(), of[last - 1]->getMove());
        EXPECT_EQ(of[last]->getScore(), of[last - 1]->getScore());
        previousBest = of[last]->getMove();
    }
    EXPECT_EQ(seen, recorder.reports.size());
}

TEST_F(SeekerTest, StopInsideAnIterationSendsNoClosingReport) {
    Board board = boardOf("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    // Stop on the first report of iteration 4: that iteration must not close.
    recorder.onUpdate = [this](const SearchResults& r) {
        if (r.getDepth() == 4) seeker.stopSearching();
    };
    seeker.search(board, 10, -1, -1);
    EXPECT_EQ(recorder.finishedCalls, 1);
    ASSERT_NE(recorder.lastComplete(), nullptr);
    EXPECT_EQ(recorder.lastComplete()->getDepth(), 3);
    EXPECT_EQ(recorder.reports.back().getDepth(), 4);
    EXPECT_FALSE(recorder.reports.back().isPlyCompleted());
    EXPECT_EQ(recorder.reports.back().getMovesDone(), 1);
}

TEST_F(SeekerTest, StopFromAnotherThreadEndsTheSearchQuickly) {
    Board board = boardOf("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        seeker.search(board, 0, -1, -1);
        done.store(true);
    });
    while (recorder.completedDepth.load() < 3 && !done.load()) std::this_thread::yield();
    const auto stopAt = std::chrono::steady_clock::now();
    seeker.stopSearching();
    worker.join();
    const auto took = std::chrono::steady_clock::now() - stopAt;
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_TRUE(done.load());
    EXPECT_EQ(recorder.finishedCalls, 1);
    const SearchResults* last = recorder.lastComplete();
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->getDepth(), 3);
    for (const SearchResults& r : recorder.reports) EXPECT_LE(r.getDepth(), last->getDepth() + 1);
    if (recorder.reports.back().getDepth() > last->getDepth()) {
        EXPECT_FALSE(recorder.reports.back().isPlyCompleted());
    }
}

// A hard limit of 0 ms stops the search at its 10000th alpha-beta node, in the middle of an
// iteration. Once stopped, no node may search on, store, credit or update anything.
TEST_F(SeekerTest, AStoppedSearchVisitsNoMoreNodes) {
    // No captures are in reach, so every node is an alpha-beta node. The clock check counts
    // alpha-beta and quiescence visits alike (each leaf is visited twice), so a maximum of 0
    // stops the search at its first check, after 10000 visits: the root and 6012 more nodes.
    seeker.search(boardOf("4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1"), 0, -1, 0);
    EXPECT_EQ(seeker.getTotalNodes(), 6013);
    EXPECT_EQ(recorder.finishedCalls, 1);
    ASSERT_NE(recorder.lastComplete(), nullptr);
    EXPECT_LT(recorder.lastComplete()->getNodes(), 10001);
    EXPECT_FALSE(recorder.reports.back().isPlyCompleted() &&
                 recorder.reports.back().getNodes() == 10001);
}

// White is a queen up, so no real score of this search is exactly 0, the value that every node
// returns once stopped: none may reach the table.
TEST_F(SeekerTest, AStoppedSearchStoresNothing) {
    Board board = boardOf("r1b1kb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 0 5");
    seeker.search(board, 0, -1, 0);
    ASSERT_NE(recorder.lastComplete(), nullptr);
    EXPECT_LT(recorder.lastComplete()->getNodes(), 10000);
    int64_t used = 0, zero = 0;
    for (int64_t i = 0; i < table.getSlots(); i++) {
        for (int e = 0; e < 2; e++) {
            if (!TableTestAccess::used(table, i, e)) continue;
            used++;
            zero += TableTestAccess::score(table, i, e) == 0;
        }
    }
    EXPECT_GT(used, 3000);
    EXPECT_EQ(zero, 0);
}

// Whatever the table keeps (one bucket thrashed by every store, or plenty of room), every
// variation reported is legal move by move.
TEST(SeekerVariationTest, EveryReportedVariationIsLegal) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
        "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp2ppp/8/3pp3/4P1Q1/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3",
    };
    for (const int32_t slots : {1, 1 << 16}) {
        for (const char* fen : fens) {
            SCOPED_TRACE(std::string(fen) + " slots " + std::to_string(slots));
            Table table(slots);
            Recorder recorder;
            Seeker seeker(table, recorder);
            Board board = boardOf(fen);
            seeker.search(board, 6, -1, -1);
            ASSERT_FALSE(recorder.reports.empty());
            for (const SearchResults& r : recorder.reports) {
                for (int i = 0; i < r.getPvLength(); i++) {
                    const Move m = r.getPvMove(i);
                    ASSERT_TRUE(Moves::isValid(m, board));
                    ASSERT_FALSE(Moves::isLegal(m, board, board.isChecked()));
                    ASSERT_TRUE(board.doMove(m));
                }
                for (int i = 0; i < r.getPvLength(); i++) board.undoMove();
            }
        }
    }
}

// A table move that is valid on the board but leaves the check standing (as after a lock
// collision) must not be searched. Here it would let Black keep the rook that Ra8+ wins.
TEST_F(SeekerTest, InCheckATableMoveMustBeALegalEvasion) {
    Board board = boardOf("4k2r/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Move checkingMove = makeMove(0, 56, 6);  // Ra8+
    Board checked = board;
    ASSERT_TRUE(checked.doMove(checkingMove));
    ASSERT_TRUE(checked.isChecked());
    const Move rookAway = makeMove(63, 7, 14);  // Rh8-h1 leaves the king in check
    ASSERT_TRUE(Moves::isValid(rookAway, checked));
    ASSERT_TRUE(Moves::isLegal(rookAway, checked, true).has_value());
    // Before each iteration goes on, the checked position's entry offers that move (and no
    // usable score).
    recorder.onUpdate = [&](const SearchResults&) {
        table.store(checked.getKey(), 127, 0, 0, rookAway, 0);
    };
    seeker.search(board, 5, -1, -1);
    const std::vector<const SearchResults*> closing = recorder.closing();
    ASSERT_EQ(closing.size(), 5u);
    for (size_t d = 1; d < closing.size(); d++) {
        EXPECT_EQ(closing[d]->getMove(), checkingMove) << d;
        EXPECT_GT(closing[d]->getScore(), 400) << d;
    }
}

TEST_F(SeekerTest, MaxDepthOneMakesOneIteration) {
    seeker.search(Board(), 1, -1, -1);
    ASSERT_FALSE(recorder.reports.empty());
    for (const SearchResults& r : recorder.reports) EXPECT_EQ(r.getDepth(), 1);
    EXPECT_TRUE(recorder.reports.back().isPlyCompleted());
}

TEST_F(SeekerTest, RootWithoutMovesGivesOneReportAndNoFinish) {
    Board mated = boardOf("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    seeker.search(mated, 5, -1, -1);
    ASSERT_EQ(recorder.reports.size(), 1u);
    const SearchResults& r = recorder.reports[0];
    EXPECT_EQ(r.getDepth(), 0);
    EXPECT_EQ(r.getMove(), NO_MOVE);
    EXPECT_EQ(r.getScore(), -31999);
    EXPECT_EQ(r.getMovesDone(), 0);
    EXPECT_EQ(r.getMovesTotal(), 0);
    EXPECT_EQ(r.getPvLength(), 0);
    EXPECT_EQ(recorder.finishedCalls, 0);
    EXPECT_EQ(seeker.getTotalNodes(), 0);

    Board stalemate = boardOf("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    seeker.search(stalemate, 5, -1, -1);
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[1].getScore(), -stalemate.eval(-32000, 32000) / 30);
    EXPECT_EQ(recorder.reports[1].getMove(), NO_MOVE);
    EXPECT_EQ(recorder.finishedCalls, 0);
}

TEST_F(SeekerTest, StatisticsLine) {
    EXPECT_EQ(seeker.toString(), "Seeker tm.0.00 n.0 spd.0 mo.0% ");
    EXPECT_EQ(seeker.getFirstCutRatio(), 0);
    EXPECT_EQ(&seeker.getTable(), &table);
}

}  // namespace
}  // namespace tarnvale

namespace tarnvale {
namespace {

// A position whose move number lies near the end of the ply range: the search steps past it
// without signed overflow (checked under UndefinedBehaviorSanitizer) and still finds the mate.
TEST_F(SeekerTest, PlyNumbersNearTheEndOfTheirRange) {
    seeker.search(test::boardOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1073741824"), 4, -1, -1);
    const std::vector<const SearchResults*> closing = recorder.closing();
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ(closing.back()->getMove(), makeMove(0, 56, 6));
}

TEST_F(SeekerTest, AStopAskedBeforeTheSearchEndsItAtOnceAndIsThenForgotten) {
    const Board board =
        boardOf("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    seeker.stopSearching();
    seeker.search(board, 0, -1, -1);
    EXPECT_EQ(recorder.finishedCalls, 1);
    EXPECT_EQ(recorder.lastComplete(), nullptr);
    EXPECT_LT(seeker.getTotalNodes(), 10);
    seeker.search(board, 3, -1, -1);
    ASSERT_NE(recorder.lastComplete(), nullptr);
    EXPECT_EQ(recorder.lastComplete()->getDepth(), 3);
}

// Positions whose quiescence search alone explodes: the maximum time still holds.
TEST(SeekerTimeLimitTest, CaptureHeavyPositionsReturnWithinTheirMaximum) {
    struct Case {
        const char* fen;
        int32_t depth;
        int64_t maxMs;
    };
    const Case cases[] = {
        {"1QK1Qqqq/QQQ1Q1Q1/Qq1Q1q2/3q2Q1/qQ6/QqQqq1q1/3qq1Q1/2k2qQq b - - 0 1", 1, 1000},
        {"KQ1r4/bRBQRb2/1bRBb2b/1B2r1q1/2RB3q/1Brq3q/q2BRrQ1/k1r2Q2 b - - 0 1", 0, 100},
    };
    for (const Case& c : cases) {
        Table table(1 << 12);
        Recorder recorder;
        Seeker seeker(table, recorder);
        const Board board = test::boardOf(c.fen);
        const auto start = std::chrono::steady_clock::now();
        seeker.search(board, c.depth, c.maxMs, c.maxMs);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), c.maxMs + 100) << c.fen;
        EXPECT_EQ(recorder.finishedCalls, 1);
    }
}

}  // namespace
}  // namespace tarnvale
