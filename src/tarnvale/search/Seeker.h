#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/search/History.h"
#include "tarnvale/search/Killers.h"
#include "tarnvale/search/PrimaryVariation.h"
#include "tarnvale/search/SearchResults.h"

namespace tarnvale {

class SearchObserver;
class Table;

// Iterative-deepening principal-variation search with quiescence, on a private copy of the
// board. One search runs at a time on the calling thread; stopSearching may be called from
// any thread.
class Seeker {
  public:
    // One ply of depth.
    static constexpr int32_t ONE_PLY = 16;
    // Room of the move stack: 64 full-width plies and the deepest quiescence line. A node that
    // finds less than MAX_GENERATED_MOVES free entries is evaluated statically.
    static constexpr int32_t MOVE_STACK_SIZE = 64 * 256 + 128 * 64 + MAX_GENERATED_MOVES;

    // The table and the observer must outlive the seeker.
    Seeker(Table& table, SearchObserver& observer);
    Seeker(const Seeker&) = delete;
    Seeker& operator=(const Seeker&) = delete;

    // Searches the position of board (which is not touched) to at most maxDepth plies (outside
    // 1..64: 64). No iteration starts after targetMs / 2; an iteration running at maxMs is
    // interrupted. Negative times mean no limit. Reports to the observer. A stop asked for
    // before the search began ends it at its first node; the request is cleared when the
    // search returns.
    void search(const Board& board, int32_t maxDepth, int64_t targetMs, int64_t maxMs);
    // Asks a running or the next search to stop as soon as possible.
    void stopSearching() { stopSearch.store(true, std::memory_order_relaxed); }
    // Withdraws a stop request (before a search is started).
    void clearStop() { stopSearch.store(false, std::memory_order_relaxed); }

    Table& getTable() { return table; }
    const Table& getTable() const { return table; }
    // First-move cut-offs in percent of all cut-offs.
    int32_t getFirstCutRatio() const;
    // Statistics line: total time, nodes, speed and first-move cut-offs of all searches.
    std::string toString() const;

    int64_t getTotalNodes() const { return totalNodes.load(std::memory_order_relaxed); }
    int64_t getTotalTime() const { return totalTime.load(std::memory_order_relaxed); }

  private:
    Score searchRoot(int32_t depth, Score alpha, Score beta);
    SearchResults reportResults(int32_t depth, int32_t movesDone, int32_t movesTotal, Move move,
                                Score score);
    Score ab(int32_t depth, Score alpha, Score beta, bool nullOk);
    Score qs(Score alpha, Score beta);

    bool stopped() const { return stopSearch.load(std::memory_order_relaxed); }
    // Counts a node toward the periodic clock check; true (and stopped) once the maximum time
    // is up.
    bool outOfTime();
    void runSearch(int32_t maxDepth, int64_t targetMs);
    // Only the searching thread writes a counter, so a relaxed load and store suffice.
    static void add(std::atomic<int64_t>& counter, int64_t n) {
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    static int64_t now();

    Table& table;
    SearchObserver& observer;
    int64_t maxTime = 0;
    int64_t searchStartMillis = 0;
    int64_t nodes = 0;
    std::atomic<int64_t> cuts{0}, firstCuts{0};
    std::atomic<int64_t> totalNodes{0}, totalTime{0};
    History history;
    Killers killers;
    PrimaryVariation pv;
    Board board;
    std::unique_ptr<Move[]> moves;
    std::unique_ptr<int32_t[]> scores;
    int32_t midx = 0;
    int32_t nextTimeCheck = 0;
    int64_t rootPly = 0;
    std::atomic<bool> stopSearch{false};
};

}  // namespace tarnvale
