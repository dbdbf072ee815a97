// Perft speed: leaf nodes per second on one thread, every leaf made and taken back.

#include <benchmark/benchmark.h>

#include "../tests/core/Perft.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

namespace {

using tarnvale::Board;
using tarnvale::Position;
using tarnvale::perft::Perft;

// Times complete move-tree counts from two fixed positions. runPerft builds the board and the
// Perft object before the loop, so the timed body is little more than the count call. Each result
// goes through DoNotOptimize, which keeps the work from being dropped, and is added to the sum
// behind both counters.
void runPerft(benchmark::State& state, const char* fen, int depth) {
    Board board;
    board.setPosition(Position(fen));
    Perft perft(depth);
    uint64_t leaves = 0;
    for (auto _ : state) {
        const uint64_t n = perft.count(board, depth);
        benchmark::DoNotOptimize(n);
        leaves += n;
    }
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
    // Every iteration counts the same tree, so the division gives the leaves of one tree.
    state.counters["leaves"] = static_cast<double>(leaves / state.iterations());
}

void BM_PerftStart6(benchmark::State& state) {
    runPerft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6);
}

void BM_PerftKiwipete5(benchmark::State& state) {
    runPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5);
}

}  // namespace

BENCHMARK(BM_PerftStart6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PerftKiwipete5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
