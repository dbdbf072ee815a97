/*
 * Checks the rows in which PrimaryVariation collects the best line, and how extend lengthens row 0
 * from the table. Update works from the deepest ply upwards, each row taking its move plus the row
 * below it. Extend follows row 0 and then the table's moves on the board, drops what the board
 * refuses, and must hand the board back at its starting position.
 */
#include "tarnvale/search/PrimaryVariation.h"

#include <gtest/gtest.h>

#include "TestBoards.h"

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/search/Table.h"

namespace tarnvale {
namespace {

using test::boardOf;
using test::sq;

TEST(PrimaryVariationTest, UpdatePrependsTheMoveToTheNextRow) {
    PrimaryVariation pv;
    const Move a = makeMove(sq("e2"), sq("e4"), 1), b = makeMove(sq("e7"), sq("e5"), 9);
    const Move c = makeMove(sq("g1"), sq("f3"), 2);
    // Row 4 is still empty, so row 3 holds this one move.
    pv.update(a, 3);
    EXPECT_EQ(pv.getLength(3), 1);
    EXPECT_EQ(pv.getMove(3, 0), a);
    // Rows are filled from the bottom up because each update copies the next row: row 2 becomes c
    // a, row 1 b c a, and row 0 a b c a.
    pv.update(c, 2);
    pv.update(b, 1);
    pv.update(a, 0);
    ASSERT_EQ(pv.getLength(0), 4);
    EXPECT_EQ(pv.toArray(), (std::vector<Move>{a, b, c, a}));
    // Emptying row 2 ends the line there, so the next update of row 1 yields b alone and not b c
    // a.
    pv.cut(2);
    pv.update(b, 1);
    EXPECT_EQ(pv.getLength(1), 1);
    pv.reset();
    EXPECT_TRUE(pv.toArray().empty());
    // The last row that update may write reads row 63.
    pv.update(a, 62);
    EXPECT_EQ(pv.getLength(62), 1);
}

TEST(PrimaryVariationTest, ExtendWithNothingToAddLeavesBoardAndRowAlone) {
    Board board;
    Table table(1 << 10);
    table.setBoard(board);
    PrimaryVariation pv;
    const uint64_t key = board.getKey();
    pv.extend(board, table);
    EXPECT_EQ(pv.getLength(0), 0);
    EXPECT_EQ(board.getKey(), key);
    EXPECT_EQ(board.getPly(), 0);
}

TEST(PrimaryVariationTest, ExtendFollowsTheTableAndStopsAtTheThirdOccurrence) {
    Board board;
    Table table(1 << 10);
    table.setBoard(board);
    const Move shuttle[4] = {makeMove(sq("g1"), sq("f3"), 2), makeMove(sq("g8"), sq("f6"), 10),
                             makeMove(sq("f3"), sq("g1"), 2), makeMove(sq("f6"), sq("g8"), 10)};
    for (const Move m : shuttle) {
        // This store takes no key: it files the move under the position now on the table's board,
        // so it must come before doMove.
        table.store(1, 0, Table::EXACT, m, 0);
        ASSERT_TRUE(board.doMove(m));
    }
    for (int i = 0; i < 4; i++) board.undoMove();
    PrimaryVariation pv;
    // Row 0 holds the first move already; the rest comes from the table.
    pv.update(shuttle[0], 0);
    pv.extend(board, table);
    const std::vector<Move> line = pv.toArray();
    // The start position returns after moves 4 and 8, the latter being its third occurrence; the
    // line holds one move beyond that, shuttle[0] again.
    ASSERT_EQ(line.size(), 9u);
    for (size_t i = 0; i < line.size(); i++) EXPECT_EQ(line[i], shuttle[i % 4]) << i;
    EXPECT_EQ(board.getPly(), 0);
    EXPECT_EQ(board.getKey(), Board().getKey());
}

TEST(PrimaryVariationTest, ExtendCutsAtTheFirstTableMoveThatDoesNotFit) {
    // White king e1 in check from the rook on e8; a bishop on c1 could move but not answer it.
    Board board = boardOf("4r1k1/8/8/8/8/8/3P4/2B1K3 w - - 0 1");
    Table table(1 << 10);
    table.setBoard(board);
    PrimaryVariation pv;
    const Move noEvasion = makeMove(sq("c1"), sq("b2"), 5);
    const Move noPiece = makeMove(sq("a1"), sq("a2"), 6);
    for (const Move m : {noEvasion, noPiece, NULL_MOVE}) {
        // The board is back at the same position each time round, so each store offers its move
        // for that one position.
        table.store(1, 0, Table::EXACT, m, 0);
        pv.extend(board, table);
        EXPECT_EQ(pv.getLength(0), 0) << m;
    }
    // Nothing is stored for the position after this move, so the line ends at length 1.
    const Move evasion = makeMove(sq("e1"), sq("f2"), 3);
    table.store(1, 0, Table::EXACT, evasion, 0);
    pv.extend(board, table);
    EXPECT_EQ(pv.toArray(), std::vector<Move>{evasion});
    EXPECT_EQ(board.getPly(), 0);
}

TEST(PrimaryVariationTest, ExtendCutsARowMoveTheBoardRefuses) {
    // The bishop on d2 is pinned by the queen on a5: d2-e3 is refused.
    Board board = boardOf("4k3/8/8/q7/8/8/3B4/4K3 w - - 0 1");
    Table table(1 << 10);
    table.setBoard(board);
    PrimaryVariation pv;
    pv.update(makeMove(sq("d2"), sq("e3"), 5), 0);
    pv.extend(board, table);
    EXPECT_EQ(pv.getLength(0), 0);
    // Taking the queen keeps the bishop on the a5-e1 diagonal, so the pin allows it.
    const Move capture = makeMove(sq("d2"), sq("a5"), 5, 15);
    table.store(1, 0, Table::EXACT, capture, 0);
    // The refused move is put back in the row: extend must cut it and then still take the table's
    // move for the same position.
    pv.update(makeMove(sq("d2"), sq("e3"), 5), 0);
    pv.extend(board, table);
    EXPECT_EQ(pv.toArray(), std::vector<Move>{capture});
}

}  // namespace
}  // namespace tarnvale
