#pragma once

// A front end that records every notification as a line of text, and checks each engine move
// against the game record as the front end sees it.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/engine/UserInterface.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/search/SearchResults.h"

namespace tarnvale::test {

// Replays the moves of a PGN text from its start position; returns the coordinates of the last
// move, or an error text starting with "!" when a move does not read or is not legal.
inline std::string replayPgn(const std::string& pgn) {
    Board board;
    const std::string fenTag = "[FEN \"";
    if (const size_t at = pgn.find(fenTag); at != std::string::npos) {
        const size_t end = pgn.find('"', at + fenTag.size());
        board.setPosition(Position(pgn.substr(at + fenTag.size(), end - at - fenTag.size())));
    }
    const size_t body = pgn.find("\n\n");
    std::istringstream words(body == std::string::npos ? "" : pgn.substr(body + 2));
    std::string word, last;
    while (words >> word) {
        if (word.back() == '.' || word == "1-0" || word == "0-1" || word == "1/2-1/2" ||
            word == "*")
            continue;
        Move m;
        try {
            m = Moves::parse(word, board);
        } catch (const std::exception& e) {
            return "!" + word + ": " + e.what();
        }
        Move legal[MAX_GENERATED_MOVES];
        const int n = board.generateLegalMoves(legal, 0);
        if (std::find(legal, legal + n, m) == legal + n || !board.doMove(m))
            return "!" + word + ": not legal";
        last = std::string(Squares::NAME[moveFrom(m)]) + Squares::NAME[moveTo(m)];
        if (movePromotion(m) != 0) last += Pieces::UPPER_NAME[movePromotion(m)];
    }
    return last;
}

class RecordingUI : public UserInterface {
  public:
    using Clock = std::chrono::steady_clock;

    // With an engine, every engine move is checked against the engine's game record.
    explicit RecordingUI(Engine* engine = nullptr) : engine(engine) {}

    void notifySearchResults(const SearchResults& r) override {
        add("search " + std::to_string(r.getDepth()) + " " + std::to_string(r.getNodes()));
    }
    void notifyResult(const Result& r) override {
        add("result " + r.toString() + " {" + r.getReason() + "}");
    }
    void notifyPonderingOn(const std::string& move) override { add("pondering " + move); }
    void notifyNotYourTurn(const std::string& move) override { add("notyourturn " + move); }
    void notifyIllegalMove(const std::string& move, const std::string& reason) override {
        add("illegal " + move + " (" + reason + ")");
    }
    void notifyFinishedUserSearch() override { add("finished"); }
    void notifyEngineMove(const std::string& san, const std::string& coordinates) override {
        if (engine) {
            // The game cannot change while a move is being announced.
            const std::string last = replayPgn(engine->getGameDesc());
            if (last != coordinates) {
                std::lock_guard<std::mutex> lock(mutex);
                faults.push_back("engine move " + coordinates + " against record: " + last);
            }
        }
        add("move " + san + " " + coordinates);
    }
    void notifyCannotMoveGameOver(const std::string& move) override { add("gameover " + move); }
    void notifyAllocatedTime(int64_t target, int64_t max) override {
        add("allocated " + std::to_string(target) + "/" + std::to_string(max));
    }
    void notifyAcceptedUserMove() override { add("accepted"); }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    // The recorded events other than search reports.
    std::vector<std::string> mainEvents() const {
        std::vector<std::string> out;
        for (const std::string& e : events())
            if (e.rfind("search ", 0) != 0) out.push_back(e);
        return out;
    }
    std::vector<std::string> getFaults() const {
        std::lock_guard<std::mutex> lock(mutex);
        return faults;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
    }
    size_t count(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [&](const auto& e) { return e.rfind(prefix, 0) == 0; }));
    }
    // Waits until n events start with prefix; false after the timeout.
    bool waitFor(const std::string& prefix, size_t n = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const auto& e) {
                       return e.rfind(prefix, 0) == 0;
                   })) >= n;
        });
    }

  private:
    void add(std::string event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(std::move(event));
        }
        changed.notify_all();
    }

    Engine* engine;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> log;
    std::vector<std::string> faults;
};

}  // namespace tarnvale::test
