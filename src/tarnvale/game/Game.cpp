/*
 * Keeps the board, the move history, the clock and the result in step while a game is played,
 * taken back and replayed. A move goes to the board first, is then judged by the replies it
 * leaves, then steps the clock, and last enters the history and perhaps the result. The cursor
 * mhIdx splits the history: moves below it were played, those from it on wait for redo. Once a
 * result is set, makeMove refuses until a take-back or a reset puts the game back in progress.
 */
#include "tarnvale/game/Game.h"

#include <algorithm>
#include <string_view>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

// A PGN tag line; quotes and backslashes are escaped, control characters become blanks.
void appendTag(std::string& pgn, std::string_view name, std::string_view value) {
    pgn += '[';
    pgn += name;
    pgn += " \"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            pgn += '\\';
            pgn += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            pgn += ' ';
        } else {
            pgn += c;
        }
    }
    pgn += "\"]\n";
}

}  // namespace

Game::Game(Board& board) : board(board), startPos(board), tc(std::make_shared<NoTimeControl>()) {}

// Sides index the two-element player array, so the accessors check them first.
void Game::checkSide(Side side) {
    if (side != WHITE && side != BLACK)
        throw InvalidArgumentError("invalid side " + std::to_string(side));
}

// Must be called after the move, when the board's side to move is the one that has to reply.
// Missing replies are tested before the draw rules, so a mating move that also completes the fifty
// moves counts as mate. If several draw rules apply, repetition is named first, then fifty moves,
// then material.
Result Game::judge(int replies) const {
    Result outcome;
    if (replies > 0) {
        const char* reason = board.drawnBy3xRepetition()           ? "threefold repetition"
                             : board.drawnBy50MovesRule()          ? "fifty moves rule"
                             : board.drawnByInsufficientMaterial() ? "insufficient material"
                                                                   : nullptr;
        if (reason) {
            outcome.setResult(Result::DRAW);
            outcome.setReason(reason);
        }
    } else if (board.isChecked()) {
        const bool blackMated = board.getSide() == BLACK;
        outcome.setResult(blackMated ? Result::WHITE_WINS : Result::BLACK_WINS);
        outcome.setReason(blackMated ? "white mates" : "black mates");
    } else {
        outcome.setResult(Result::DRAW);
        outcome.setReason("stalemate");
    }
    return outcome;
}

void Game::finish(const Result& outcome, bool announce) {
    result = outcome;
    if (announce) Output::printlnDirect("RESULT=" + result.toString());
}

Result Game::makeMove(Move move) {
    Lock lock(mutex);
    if (result.getResult() != Result::IN_PROGRESS)
        throw InvalidArgumentError("game is no longer in progress");

    // Local scratch space: the legal moves before the move, then the replies after it.
    Move moves[MAX_GENERATED_MOVES];
    const int legal = board.generateLegalMoves(moves, 0);
    // Read before doMove, because afterwards the board's side to move is the opponent.
    const Side mover = board.getSide();
    if (std::find(moves, moves + legal, move) == moves + legal || !board.doMove(move)) {
        Board scratch(board);  // the notation plays the move; keep the game board out of it
        throw InvalidArgumentError("move " + Moves::toSan(move, scratch) + " is illegal");
    }
    const int replies = board.generateLegalMoves(moves, 0);
    const Result outcome = judge(replies);
    const bool ended = outcome.getResult() != Result::IN_PROGRESS;

    // History, cursor and result are still untouched here, so when the clock step throws, just the
    // board move has to be taken back.
    try {
        if (ended) {
            // A move that ends the game just stops the clock; it is not reported to the time
            // control as done.
            if (tc->isClockRunning()) tc->stopClock();
        } else {
            tc->notifyMoveDone(mover);
            // With the clock idle, as before the first move, it starts now for the side that has
            // to reply. The first mover is therefore not timed.
            if (!tc->isClockRunning()) tc->startClock(board.getSide());
        }
    } catch (...) {
        board.undoMove();
        throw;
    }

    // A new move discards the moves waiting for redo. With five moves stored and two taken back,
    // mhIdx is 3: the resize keeps three, the new move becomes the fourth and mhIdx becomes 4.
    mh.resize(static_cast<size_t>(mhIdx));
    mh.push_back(move);
    mhIdx = static_cast<int32_t>(mh.size());
    // Replies above 0 in an ended game mean a draw by rule, the one case that is announced.
    if (ended) finish(outcome, replies > 0);
    return result;
}

bool Game::isInProgress() const {
    Lock lock(mutex);
    return result.getResult() == Result::IN_PROGRESS;
}

bool Game::takeBackOneMove() {
    Lock lock(mutex);
    if (!board.canUndoMove()) return false;
    // The clock first: when it refuses, nothing has changed.
    tc->notifyMoveUnDone(1 - board.getSide());
    board.undoMove();
    // The board may still have plies to undo when the cursor is already 0, since the game can
    // start from a board that has earlier plies; the cursor must not go negative.
    if (mhIdx > 0) --mhIdx;
    result.setResult(Result::IN_PROGRESS);
    return true;
}

bool Game::redoOneMove() {
    Lock lock(mutex);
    if (static_cast<size_t>(mhIdx) >= mh.size()) return false;
    const Side mover = board.getSide();
    // The move stays in the history whether or not it can be replayed; the cursor advances further
    // down, after the clock step has succeeded.
    if (!board.doMove(mh[mhIdx])) return false;
    Move moves[MAX_GENERATED_MOVES];
    const int replies = board.generateLegalMoves(moves, 0);
    const Result outcome = judge(replies);
    const bool ended = outcome.getResult() != Result::IN_PROGRESS;
    try {
        if (ended) {
            if (tc->isClockRunning()) tc->stopClock();
        } else {
            // Unlike makeMove, a redo does not start an idle clock.
            tc->notifyMoveDone(mover);
        }
    } catch (...) {
        board.undoMove();
        throw;
    }
    ++mhIdx;
    // A result that is already set, such as a time forfeit, is kept.
    if (ended && result.getResult() == Result::IN_PROGRESS) finish(outcome, replies > 0);
    return true;
}

// Covers positions that were not reached through makeMove, for instance one that was set up
// already mated. The draw rules are not consulted, as judge(0) can yield just mate or stalemate,
// and nothing is announced.
Result Game::endIfNoMoves() {
    Lock lock(mutex);
    if (result.getResult() != Result::IN_PROGRESS) return result;
    Move moves[MAX_GENERATED_MOVES];
    if (board.generateLegalMoves(moves, 0) > 0) return result;
    if (tc->isClockRunning()) tc->stopClock();
    finish(judge(0), false);
    return result;
}

void Game::notifyTimeForfeit(Side side) {
    Lock lock(mutex);
    checkSide(side);
    result.setResult(side == BLACK ? Result::WHITE_WINS : Result::BLACK_WINS);
    result.setReason(std::string(side == BLACK ? "black" : "white") + " forfeits time");
}

void Game::reset() {
    Lock lock(mutex);
    // The board must already hold the new position, which is copied here as the start. Players,
    // tags and the chosen time control carry over to the new game.
    startPos = Position(board);
    tc->reset();
    mh.clear();
    mhIdx = 0;
    result.setResult(Result::IN_PROGRESS);
}

Player Game::getPlayer(Side side) const {
    Lock lock(mutex);
    checkSide(side);
    return player[side];
}

void Game::setPlayer(Side side, Player value) {
    Lock lock(mutex);
    checkSide(side);
    player[side] = std::move(value);
}

void Game::setTimeControl(std::shared_ptr<TimeControl> value) {
    // Null is refused because the other operations use tc without testing it.
    if (!value) throw InvalidArgumentError("no time control given");
    Lock lock(mutex);
    tc = std::move(value);
    // From now on toString may write a TimeControl tag; the initial NoTimeControl gets none.
    tcSet = true;
}

std::shared_ptr<TimeControl> Game::getTimeControl() const {
    Lock lock(mutex);
    return tc;
}

void Game::setEvent(std::string value) {
    Lock lock(mutex);
    event = std::move(value);
}

void Game::setSite(std::string value) {
    Lock lock(mutex);
    site = std::move(value);
}

void Game::setRound(std::string value) {
    Lock lock(mutex);
    round = std::move(value);
}

void Game::setDate(Date value) {
    Lock lock(mutex);
    date = value;
}

Date Game::getDate() const {
    Lock lock(mutex);
    return date;
}

std::string Game::getEvent() const {
    Lock lock(mutex);
    return event;
}

Result Game::getResult() const {
    Lock lock(mutex);
    return result;
}

std::string Game::getRound() const {
    Lock lock(mutex);
    return round;
}

std::string Game::getSite() const {
    Lock lock(mutex);
    return site;
}

std::vector<Move> Game::getMoveHistory() const {
    Lock lock(mutex);
    return mh;
}

int32_t Game::getMoveIndex() const {
    Lock lock(mutex);
    return mhIdx;
}

std::string Game::toString() const {
    Lock lock(mutex);
    std::string pgn;
    appendTag(pgn, "Event", event);
    appendTag(pgn, "Site", site);
    appendTag(pgn, "Date", date.toString());
    appendTag(pgn, "Round", round);
    appendTag(pgn, "White", player[WHITE].toString());
    appendTag(pgn, "Black", player[BLACK].toString());
    appendTag(pgn, "Result", result.toString());
    // PGN readers assume the standard start position, so any other one has to be given by these
    // two tags.
    if (!startPos.equals(Position::INITIAL)) {
        pgn += "[SetUp \"1\"]\n";
        appendTag(pgn, "FEN", startPos.toString());
    }
    if (tcSet) {
        const std::string text = tc->toString();
        // A text beginning with '<', such as "<5" from a per-move control of 5000 ms, is left out
        // of the tags.
        if (text.empty() || text.front() != '<') appendTag(pgn, "TimeControl", text);
    }
    pgn += '\n';
    // The moves come from the board, not from mh, and the result token closes them as PGN
    // requires.
    pgn += Text::applyLineBreaks(board.getMoveString() + " " + result.toString(), 79);
    return pgn;
}

}  // namespace tarnvale
