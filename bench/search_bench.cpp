// Fixed-depth searches over a set of varied positions, each from a cleared table, one thread.
// Reports nodes (counted as the search counts them) and nodes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../tests/search/SearchSet.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/search/Seeker.h"
#include "tarnvale/search/Table.h"

namespace {

using namespace tarnvale;

using searchset::DEPTH;
using searchset::N_POSITIONS;
using searchset::POSITIONS;

// Times fixed-depth searches over the whole position set or over one position picked by the
// benchmark argument. run prepares the boards, the table and one seeker before the loop, then each
// iteration calls searchSet, which returns the nodes it spent. The observer does nothing, so
// reporting adds no output to the timing.
class QuietObserver : public SearchObserver {
  public:
    void update(const SearchResults&) override {}
    void finished() override {}
};

// Searches position i (or every position for i < 0); returns the nodes.
int64_t searchSet(benchmark::State& state, Seeker& seeker, Table& table,
                  const std::vector<Board>& boards, int i) {
    int64_t nodes = 0;
    for (int p = 0; p < N_POSITIONS; p++) {
        if (i >= 0 && p != i) continue;
        // Clearing stays off the clock, and an empty table stops one search from profiting from
        // another's entries.
        state.PauseTiming();
        table.clear();
        const int64_t before = seeker.getTotalNodes();
        state.ResumeTiming();
        seeker.search(boards[p], DEPTH, -1, -1);
        // The seeker outlives each search and its total may already hold earlier nodes, so just
        // the difference is added.
        nodes += seeker.getTotalNodes() - before;
    }
    return nodes;
}

void run(benchmark::State& state, int position) {
    std::vector<Board> boards(N_POSITIONS);
    for (int p = 0; p < N_POSITIONS; p++) boards[p].setPosition(Position(POSITIONS[p]));
    Table table(1 << 20);
    QuietObserver observer;
    Seeker seeker(table, observer);
    int64_t nodes = 0;
    for (auto _ : state) nodes += searchSet(state, seeker, table, boards, position);
    // This divides the sum by the iterations, while nps divides the same sum by the elapsed time.
    state.counters["nodes"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
    state.counters["nps"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_SearchAll(benchmark::State& state) {
    run(state, -1);
}
void BM_SearchPosition(benchmark::State& state) {
    run(state, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_SearchAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SearchPosition)
    ->DenseRange(0, N_POSITIONS - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
