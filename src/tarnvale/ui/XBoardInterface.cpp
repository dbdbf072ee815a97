/*
 * Turns input lines of the xboard protocol into calls on the engine and prints replies and engine
 * notifications as protocol lines. processCommand compares a line with the known commands and
 * hands what is left over to userMove as a possible move. The clock commands share mps, movesDone,
 * inc and tpm: level sets the period and increment, accepted user moves advance the count, and
 * time turns the remaining clock into a target and a maximum for the engine. st sets a fixed time
 * instead, and time lines then change nothing until level clears tpm.
 */
#include "tarnvale/ui/XBoardInterface.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Scores.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Numbers.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

// Printed in this order for xboard: done=0 asks the interface to wait for the rest and done=1 ends
// the list, so both must keep their places. The settings have to agree with processCommand, for
// example ping=1 with the pong reply.
constexpr const char* FEATURES[] = {
    "feature done=0",
    "feature ping=1",
    "feature myname=\"Tarnvale 0.2.42\"",
    "feature variants=\"normal\"",
    "feature pause=0",
    "feature sigint=0",
    "feature sigterm=0",
    "feature setboard=1",
    "feature playother=1",
    "feature analyze=0",
    "feature name=1",
    "feature san=0",
    "feature done=1",
};

// The line without its first k characters; a line of fewer than k characters has no rest.
std::string rest(const std::string& line, size_t k) {
    // k covers the command word and one blank, so 5 turns "time 3000" into "3000". A line of
    // exactly k characters gives an empty string, which parseInt rejects.
    if (k > line.size()) throw InvalidArgumentError("missing argument");
    return line.substr(k);
}

bool startsWith(const std::string& line, std::string_view word) {
    return line.compare(0, word.size(), word) == 0;
}

}  // namespace

XBoardInterface::XBoardInterface(Engine& engine, Output& out, int inputFd)
    : TextInterface(engine, out, inputFd) {}

void XBoardInterface::intro() {
    engine.setTimeControl(std::make_shared<NoTimeControl>());
}

void XBoardInterface::outro() {}

// The first match wins, so a new command must stand before the userMove fallback and must not
// begin with a shorter prefix tested above it.
bool XBoardInterface::processCommand(const std::string& line) {
    if (line == "quit") return false;
    if (line == "hint") {
        if (const std::optional<std::string> h = engine.getHint()) out.println("Hint: " + *h);
    } else if (line == "xboard") {
        for (const char* feature : FEATURES) out.println(feature);
    } else if (startsWith(line, "accepted") || startsWith(line, "rejected") ||
               startsWith(line, "protover")) {
        // nothing to do
    } else if (startsWith(line, "ping")) {
        try {
            out.println("pong " + std::to_string(Numbers::parseInt(rest(line, 5))));
        } catch (const std::exception&) {
            out.println("Error (invalid number): " + line);
        }
    } else if (line == "new") {
        // mps, inc and tpm stay as they are, so the next game keeps the time control until a new
        // level or st line.
        movesDone = 0;
        engine.newGame();
        engine.play(BLACK, false);  // leaves force mode, so the new game is answered
    } else if (startsWith(line, "level")) {
        level(line);
    } else if (line == "undo") {
        undo(line, 1);
    } else if (line == "remove") {
        undo(line, 2);
    } else if (startsWith(line, "time")) {
        time(line);
    } else if (startsWith(line, "setboard")) {
        setBoard(line);
    } else if (startsWith(line, "otim") || line == "random") {
        // ignored
    } else if (startsWith(line, "name")) {
        try {
            engine.setUserName(rest(line, 5));
        } catch (const std::exception&) {
            out.println("Error (invalid name): name");
        }
    } else if (line == "hard") {
        engine.setPonder(true);
    } else if (line == "easy") {
        engine.setPonder(false);
    } else if (line == "?") {
        if (!engine.moveNow()) out.println("Error (engine not thinking): ?");
    } else if (line == "post") {
        engine.setPost(true);
    } else if (line == "nopost") {
        engine.setPost(false);
    } else if (line == "white") {
        engine.play(WHITE, false);
    } else if (line == "black") {
        engine.play(BLACK, false);
    } else if (line == "playother") {
        engine.playOther();
    } else if (line == "force") {
        engine.enterForceMode();
    } else if (startsWith(line, "result") || line == "draw") {
        // ignored
    } else if (line == "edit") {
        out.println("Error (not implemented): edit");
    } else if (line == "bk") {
        out.println("does not have opening book yet");
    } else if (line == "analyze") {
        out.println("Error (not implemented yet): analyze");
    } else if (startsWith(line, "sd")) {
        try {
            engine.setMaxDepth(Numbers::parseInt(rest(line, 3)));
        } catch (const std::exception&) {
            out.println("Error (invalid depth): " + line);
        }
    } else if (startsWith(line, "st")) {
        st(line);
    } else if (line == "go") {
        if (!engine.go()) out.println("Error (game is over): go");
    } else if (line == "computer") {
        engine.setUserType(2);
    } else if (startsWith(line, "usermove")) {
        // "usermove e2e4" leaves "e2e4". Without an argument the whole line is passed on, so a
        // rejection quotes the command instead of an empty text.
        userMove(line.size() > 9 ? line.substr(9) : line);
    } else {
        userMove(line);
    }
    return true;
}

void XBoardInterface::userMove(const std::string& line) {
    if (!Moves::looksLikeAMove(line)) {
        out.println("Error: " + line);
        return;
    }
    // The order of the && operands means that only a move the engine accepted is counted. With mps
    // 40 the fortieth move brings the count back to 0 for the next period; with mps 0 it returns
    // to 0 after each move.
    if (engine.makeUserMove(line) && ++movesDone >= mps) movesDone = 0;
}

void XBoardInterface::level(const std::string& line) {
    // Cleared before parsing, so even a line that fails below ends a fixed time per move.
    movesDone = 0;
    tpm = false;
    try {
        const std::string args = rest(line, 6);  // the fields point into it
        const std::vector<std::string_view> fields = Text::splitAtWhitespace(args);
        if (fields.empty()) throw InvalidArgumentError("missing moves per period");
        const int32_t moves = Numbers::parseInt(fields[0]);
        // A negative count would leave no move, or fewer than none, to the next control.
        if (moves < 0) throw InvalidArgumentError("negative moves per period");
        // Stored only once it is known not to be negative, since time relies on that. A failure
        // after this point keeps the new mps with the old inc.
        mps = moves;
        // The base time in fields[1] is not read, so it may have a form such as "5:30" that
        // parseInt would reject.
        if (fields.size() < 3) throw InvalidArgumentError("missing increment");
        inc = Numbers::parseInt(fields[2]);
    } catch (const std::exception&) {
        out.println("Error (invalid format): " + line);
    }
}

void XBoardInterface::time(const std::string& line) {
    int64_t ms;
    try {
        // The argument is in centiseconds, hence the factor 10; 64 bits keep a large int32_t from
        // overflowing.
        ms = 10 * static_cast<int64_t>(Numbers::parseInt(rest(line, 5)));
    } catch (const std::exception&) {
        out.println("Error (invalid number): " + line);
        ms = 1000;
    }
    if (tpm) return;
    // mps is never negative and movesDone stays below it, so at least one move is left.
    const int64_t movesLeft = std::max<int64_t>(1, static_cast<int64_t>(mps) - movesDone);
    // Without a period the number of moves to come is unknown, so a thirtieth of the clock is
    // used.
    const int64_t base = mps != 0 ? ms / movesLeft : ms / 30;
    // Half the increment is added, 500 ms for each second of inc. Example: 300000 ms left, mps 40,
    // movesDone 10 and inc 2 give base 10000 and target 11000; the maximum is the smaller of 30000
    // and 27500, so 27500.
    const int64_t target = std::max<int64_t>(100, base + 500 * static_cast<int64_t>(inc));
    // A clock that is gone or nearly gone still leaves a short, finite think.
    const int64_t max = std::max<int64_t>(10, std::min(ms / 10, target * 5 / 2));
    engine.setTargetTime(target);
    engine.setMaxTime(max);
    Output::printlnDirect("time -> " + std::to_string(target) + "/" + std::to_string(max));
}

void XBoardInterface::st(const std::string& line) {
    tpm = true;
    try {
        const int64_t perMove = 1000 * static_cast<int64_t>(Numbers::parseInt(rest(line, 3)));
        // Two seconds of margin, but a short time per move keeps a third of itself, and 50 ms
        // at least, so the think is short and finite.
        const int64_t t = std::max({perMove - 2000, perMove / 3, int64_t{50}});
        // 10 seconds give 8000 ms, 2 seconds give 666 and 0 gives 50.
        engine.setTargetTime(t);
        engine.setMaxTime(t);
    } catch (const std::exception&) {
        out.println("Error (invalid time): " + line);
    }
}

void XBoardInterface::undo(const std::string& line, int32_t plies) {
    // All the plies or none: a game with fewer plies is left alone.
    const int32_t done = engine.getUndoablePlies() >= plies ? engine.undoPlies(plies) : 0;
    if (done != plies) {
        out.println(plies == 1 ? "Error (could not undo move): " + line
                               : "Error (could not undo two moves): " + line);
        return;
    }
    // The count may step back over the start of a period: at 0 with mps 40, one ply gives -1 and
    // then 39.
    movesDone -= plies;
    if (movesDone < 0) movesDone += mps;
}

void XBoardInterface::setBoard(const std::string& line) {
    try {
        engine.setPosition(rest(line, 9));
    } catch (const std::exception& e) {
        // Also reached by a line without a position. tellusererror makes the interface show the
        // text to the user.
        out.println(std::string("tellusererror Illegal Position (") + e.what() + ")");
    }
}

std::string XBoardInterface::thinkingLine(const SearchResults& r) const {
    // The division by 10 drops the remainder, so 1234 is written as 123.
    std::string s = std::to_string(r.getDepth()) + " " + std::to_string(r.getScore()) + " " +
                    std::to_string(r.getTime() / 10) + " " + std::to_string(r.getNodes()) + " ";
    if (Scores::isMateScore(r.getScore()))
        s.append("[").append(Scores::toString(r.getScore())).append("] ");
    s.append(engine.getPvString(r));
    if (s.back() == ' ') s.pop_back();  // no variation
    return s;
}

void XBoardInterface::notifySearchResults(const SearchResults& results) {
    out.println(thinkingLine(results));
}

void XBoardInterface::notifyResult(const Result& result) {
    out.println(result.toString() + " {" + result.getReason() + "}");
}

void XBoardInterface::notifyEngineMove(const std::string&, const std::string& coordinates) {
    out.println("move " + coordinates);
}

void XBoardInterface::notifyIllegalMove(const std::string& move, const std::string& reason) {
    out.println("Illegal move (" + reason + "): " + move);
}

void XBoardInterface::notifyCannotMoveGameOver(const std::string& move) {
    out.println("Illegal move (game over): " + move);
}

void XBoardInterface::notifyNotYourTurn(const std::string& move) {
    out.println("Error (received move while thinking): " + move);
}

void XBoardInterface::notifyPonderingOn(const std::string&) {}
void XBoardInterface::notifyFinishedUserSearch() {}
void XBoardInterface::notifyAllocatedTime(int64_t, int64_t) {}
void XBoardInterface::notifyAcceptedUserMove() {}

}  // namespace tarnvale
