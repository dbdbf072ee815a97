#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarnvale/core/Position.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/game/Date.h"
#include "tarnvale/game/Player.h"
#include "tarnvale/game/Result.h"

namespace tarnvale {

class Board;
class TimeControl;

// The record of the game played on the engine's board: players, PGN tags, the start position,
// the moves with a cursor for take-back and redo, the result and the clock.
//
// Every operation holds the game's lock (getMutex), which also serialises the clock watcher's
// check against the moves and clock steps made here. Whoever changes the game board other than
// through this class (setting up a position) holds the lock while doing so.
class Game {
  public:
    // The game starts from the board's current position; the clock is a NoTimeControl.
    explicit Game(Board& board);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Recursive, so a holder may call the game's operations.
    std::recursive_mutex& getMutex() const { return mutex; }

    // Plays a move and decides whether it ended the game; returns the result. Throws
    // InvalidArgumentError "game is no longer in progress" or "move <SAN> is illegal", and
    // leaves everything unchanged when it throws (also when the clock step fails).
    Result makeMove(Move move);
    bool isInProgress() const;
    // false when the board has no earlier ply state.
    bool takeBackOneMove();
    // false when no taken-back move is left to replay. A replayed move that ends the game sets
    // the result as playing it did.
    bool redoOneMove();
    // Ends the game when the side to move has no legal move (mate or stalemate); returns the
    // result, which is unchanged otherwise.
    Result endIfNoMoves();
    // The side that overstepped its time loses.
    void notifyTimeForfeit(Side side);
    // Starts a new game from the board's current position: start position, clock reset, no moves,
    // result in progress.
    void reset();

    Player getPlayer(Side side) const;
    void setPlayer(Side side, Player player);
    void setTimeControl(std::shared_ptr<TimeControl> tc);
    std::shared_ptr<TimeControl> getTimeControl() const;
    void setEvent(std::string value);
    void setSite(std::string value);
    void setRound(std::string value);
    void setDate(Date value);
    Board& getBoard() const { return board; }
    Date getDate() const;
    std::string getEvent() const;
    Result getResult() const;
    std::string getRound() const;
    std::string getSite() const;
    // Every move played, taken-back ones included until overwritten, and the number on the board.
    std::vector<Move> getMoveHistory() const;
    int32_t getMoveIndex() const;

    // The game as PGN text.
    std::string toString() const;

  private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    // The result the position after a move gives, in progress when the game goes on; replies is
    // the number of legal replies.
    Result judge(int replies) const;
    // Records a final result; a draw by rule is also announced on standard output.
    void finish(const Result& outcome, bool announce);
    static void checkSide(Side side);

    std::array<Player, 2> player;
    std::string event = "?";
    std::string site = "?";
    Date date;
    std::string round = "?";
    Result result;
    std::vector<Move> mh;
    int32_t mhIdx = 0;
    Board& board;
    Position startPos;
    std::shared_ptr<TimeControl> tc;
    bool tcSet = false;
    mutable std::recursive_mutex mutex;
};

}  // namespace tarnvale
