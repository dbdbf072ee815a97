#include <gtest/gtest.h>

#include "TestBoards.h"

#include <string>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"

using namespace tarnvale;
using tarnvale::test::sq;

namespace {

struct SeeCase {
    const char* fen;
    Move move;
    int32_t expected;
};

TEST(StaticExchange, ExchangeValues) {
    const SeeCase cases[] = {
        // pawn takes a knight defended by a pawn: 310, -210
        {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", makeMove(sq("e4"), sq("d5"), 1, 10), 210},
        // queen takes a pawn defended by a pawn
        {"4k3/4p3/3p4/8/8/8/8/3QK3 w - - 0 1", makeMove(sq("d1"), sq("d6"), 7, 9), -800},
        // the rook behind joins through the x-ray: 510, 0, 510
        {"3r3k/3r4/8/8/8/8/3R4/3R3K w - - 0 1", makeMove(sq("d2"), sq("d7"), 6, 14), 510},
        // a pawn guarded by the king alone, then with a second white attacker
        {"8/8/4k3/4p3/8/3N4/8/4K3 w - - 0 1", makeMove(sq("d3"), sq("e5"), 2, 9), -210},
        {"8/8/4k3/4p3/8/3N4/8/K3R3 w - - 0 1", makeMove(sq("d3"), sq("e5"), 2, 9), 100},
        {"4k3/8/3n4/8/4P3/3K4/8/8 b - - 0 1", makeMove(sq("d6"), sq("e4"), 10, 1), -210},
        // promotions count the new piece
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", makeMove(sq("e7"), sq("d8"), 1, 14, 7), 1310},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", makeMove(sq("e7"), sq("d8"), 1, 14, 2), 720},
        // e.p. is worth the pawn, also when nothing stands on the target
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", MOVE_EP | makeMove(sq("e5"), sq("d6"), 1, 9), 100},
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", MOVE_EP | makeMove(sq("e5"), sq("d6"), 1, 9), 0},
        // the king takes a defended pawn
        {"4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", makeMove(sq("e1"), sq("d2"), 3, 9), 100 - 16384},
        // knight for knight: 310, 0
        {"4k3/8/2n5/8/3n4/8/4N3/4K3 w - - 0 1", makeMove(sq("e2"), sq("d4"), 2, 10), 0},
        // a quiet move onto a square a pawn guards
        {"4k3/8/3p4/8/8/5N2/8/4K3 w - - 0 1", makeMove(sq("f3"), sq("e5"), 2, 0), -310},
        {"4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", makeMove(sq("f3"), sq("e5"), 2, 0), 0},
        // queen behind bishop on the diagonal: Bxe5 dxe5 Qxe5 wins pawn and knight for bishop
        {"4k3/8/3p4/4n3/8/8/1B6/Q3K3 w - - 0 1", makeMove(sq("b2"), sq("e5"), 5, 10),
         310 - 325 + 100},
        // the cheapest recapture comes first: the pawn, then the queen after White's queen
        {"4k2q/8/3p4/4n3/8/8/1B6/Q3K3 w - - 0 1", makeMove(sq("b2"), sq("e5"), 5, 10), -15},
        // black rook behind black rook on the file, white has only one
        {"3r3k/3r4/8/8/8/8/8/3R3K w - - 0 1", makeMove(sq("d1"), sq("d7"), 6, 14), 0},
    };
    for (const SeeCase& c : cases) {
        Board b;
        b.setPosition(Position(c.fen));
        const uint64_t key = b.getKey();
        EXPECT_EQ(c.expected, b.getSeeScore(c.move)) << c.fen;
        EXPECT_EQ(key, b.getKey());
    }
}

}  // namespace
