#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestBoards.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/game/Game.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/search/Seeker.h"
#include "tarnvale/search/Table.h"

using namespace tarnvale;

namespace {

// Keeps the best move of the last report.
class BestMove : public SearchObserver {
  public:
    void update(const SearchResults& r) override { move = r.getMove(); }
    void finished() override {}
    Move move = NO_MOVE;
};

// The engine plays both sides through the game record: search, then play the move found,
// until the game ends or the ply limit is reached.
int selfPlay(Game& game, Board& board, int depth, int plies) {
    Table table(1 << 16);
    BestMove best;
    Seeker seeker(table, best);
    int played = 0;
    while (game.isInProgress() && played < plies) {
        best.move = NO_MOVE;
        seeker.search(board, depth, -1, -1);
        EXPECT_NE(best.move, NO_MOVE) << Position(board).toString();
        if (best.move == NO_MOVE) break;
        Move legal[MAX_GENERATED_MOVES];
        const int n = board.generateLegalMoves(legal, 0);
        EXPECT_NE(std::find(legal, legal + n, best.move), legal + n)
            << Moves::toSan(best.move, board) << " in " << Position(board).toString();
        game.makeMove(best.move);
        played++;
    }
    return played;
}

}  // namespace

// Whole games across board, search and game record: every move the search picks is legal,
// the record's text replays, and a finished game carries a result and reason.
TEST(SelfPlay, GamesRunToAnEndWithLegalMoves) {
    const std::vector<std::string> starts = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/8/8/8/8/8/2K5/7Q w - - 0 1",
    };
    for (const std::string& fen : starts) {
        Board board;
        board.setPosition(Position(fen));
        auto game = std::make_unique<Game>(board);
        const int played = selfPlay(*game, board, 4, 160);
        EXPECT_GT(played, 0);
        const std::string pgn = game->toString();
        EXPECT_NE(pgn.find("[Result \"" + game->getResult().toString() + "\"]"), std::string::npos);
        if (!game->isInProgress()) {
            EXPECT_NE(game->getResult().getReason(), "game in progress") << fen;
        }
        // Take the whole game back: the board returns to the start.
        while (game->takeBackOneMove()) {
        }
        EXPECT_EQ(Position(board).toString(), Position(fen).toString());
    }
}
