// The node total of the search benchmark's fixed-depth searches. A change to move generation,
// move ordering, evaluation or pruning moves it; whoever changes the search on purpose updates
// the figure in the same commit and says why.

#include <gtest/gtest.h>

#include <cstdint>

#include "SearchSet.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/search/Seeker.h"
#include "tarnvale/search/Table.h"

namespace tarnvale {
namespace {

class QuietObserver : public SearchObserver {
  public:
    void update(const SearchResults&) override {}
    void finished() override {}
};

// Searches every position of the set to depth, each from a cleared table as the benchmark
// does; the pawn table starts empty too.
int64_t searchSetNodes(int32_t depth) {
    Board::ptable.resize(Board::ptable.getSlots());
    Table table(1 << 20);
    QuietObserver observer;
    Seeker seeker(table, observer);
    int64_t nodes = 0;
    for (const char* fen : searchset::POSITIONS) {
        Board board;
        board.setPosition(Position(fen));
        table.clear();
        const int64_t before = seeker.getTotalNodes();
        seeker.search(board, depth, -1, -1);
        nodes += seeker.getTotalNodes() - before;
    }
    return nodes;
}

constexpr int64_t SET_NODES_AT_BENCH_DEPTH = 3'068'039;

TEST(SearchSignature, BenchmarkSetNodeTotal) {
    EXPECT_EQ(searchSetNodes(searchset::DEPTH), SET_NODES_AT_BENCH_DEPTH);
}

}  // namespace
}  // namespace tarnvale
