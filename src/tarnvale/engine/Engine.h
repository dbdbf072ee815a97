#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/game/Game.h"
#include "tarnvale/game/TimeControlListener.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/SearchResults.h"
#include "tarnvale/search/Seeker.h"
#include "tarnvale/utils/Clock.h"

namespace tarnvale {

class Output;
class Position;
class Table;
class TimeControl;
class TimeControlHandler;
class UserInterface;

// The controller both front ends drive: it owns the game board, the game record, the search and
// the clock watcher, and runs at most one search at a time on a worker thread.
//
// Threads and who may touch what:
// - Front-end thread: every public operation. Move worker ("MakeEngineMove") and clock watcher
//   also run some (the console calls play, stopSearching, clearTable and setPonder from its
//   notifications).
// - Search worker (think, ponder or user search): runs Seeker::search on its own board copy and
//   calls update and finished.
// - Move worker: plays one found move into the game, then may start pondering.
// - `mutex` guards every plain field below, the search and move worker handles, and all writes
//   of the game board (which also happen under the game's own lock, taken after `mutex`). The
//   clock watcher takes only the game's lock. `state` and the settings are atomics so that the
//   queries need no lock.
// - A search is started under `mutex`: `state` gets its kind, the seeker's stop flag is
//   cleared and the board copy is taken before the worker exists, so a stop is never lost and
//   nothing changes the board under a starting search. Only one search can hold `state` at a
//   time; the worker sets it back to 0 (under `mutex`) as its last step.
// - Stopping sets the seeker's stop flag and waits on `idle` for `state` 0. A worker handle is
//   joined before it is replaced, outside `mutex`, never by the thread itself.
// - Every operation that changes the board or the move history, or the side the engine plays,
//   bumps `generation`, stops the search and waits for a running move worker. A move worker
//   plays its move only while the generation it was found in is still current and force mode
//   is off, so no old move lands in a new game or position, or for a side the engine gave up.
//   A ponder hit counts only in the generation its ponder search started in.
// - A think started in force mode never plays a move.
// - Resizing or clearing the table suspends a running search (its move is not played) and
//   starts it again afterwards with what is left of its time.
// - Notifications are sent with no engine lock held.
class Engine : public SearchObserver, public TimeControlListener {
  public:
    static constexpr const char* NAME = "Tarnvale 0.2.42";
    static constexpr int32_t DEFAULT_TARGET_TIME = 10000;
    static constexpr int32_t DEFAULT_MAX_TIME = 30000;

    // Built in the start position, engine playing black, sudden death of 600 s on the clock with
    // the clock watcher running. table and out must outlive the engine; clock times the pondering.
    Engine(Table& table, Output& out, std::shared_ptr<Clock> clock = Clock::system());
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Ends every search and worker and the clock watcher; no notification is sent afterwards.
    // Called by the destructor; callers whose front ends die first call it before.
    void shutdown();

    // ---- front ends
    // Registration happens before any engine thread could notify (at start-up).
    void registerUI(UserInterface& ui);

    // ---- searching
    // Stops a running search and waits until the engine is idle; false when none ran.
    bool stopSearching();
    // While thinking for a move (not a think in force mode): the search ends and its best move
    // so far is played.
    bool moveNow();
    // The engine takes the side to move, leaves force mode and thinks; false when the game is over.
    // A think already running for the side to move goes on, unless the think times have been
    // set anew since it began: it then starts again on them.
    bool go();
    // A user search of the current position, only in force mode and while idle.
    void search();
    void setPonder(bool on);
    bool isIdle() const { return state.load() == IDLE; }
    bool isThinking() const { return state.load() == THINKING; }
    bool isPondering() const { return state.load() == PONDERING; }
    bool isSearching() const { return state.load() == SEARCHING; }

    // SearchObserver, on the search worker.
    void update(const SearchResults& results) override;
    void finished() override;
    // TimeControlListener, on the clock watcher.
    void timeout() override;

    // ---- game operations
    void newGame();
    // New game from a FEN or EPD text. Throws InvalidArgumentError for a text the reader refuses
    // or a position the board refuses; the game is then left as it was. Starts no think, also
    // with the engine to move: go does.
    void setPosition(std::string_view text);
    bool makeUserMove(std::string_view text);
    int32_t undoPlies(int32_t n);
    int32_t redoPlies(int32_t n);
    // Plies that undoPlies could take back now, and redoPlies could replay.
    int32_t getUndoablePlies() const;
    int32_t getRedoablePlies() const;
    // The engine plays side (0, 1, or -1 for neither) and leaves force mode; a search for the
    // side it gives up is dropped. With go, and side to move, it thinks, unless it already thinks
    // for that move.
    void play(Side side, bool go);
    // The engine drops a running think, takes the side not to move and ponders.
    bool playOther();
    void enterForceMode();
    void setTimeControl(std::shared_ptr<TimeControl> tc);
    std::shared_ptr<TimeControl> getTimeControl() const;
    // Negative: 1; 64 and above: 64; 0 stays 0 (no limit).
    void setMaxDepth(int32_t depth);
    int32_t getMaxDepth() const { return maxDepth.load(); }
    // The user's player entry, only while the engine does not play the side to move.
    void setUserName(std::string name);
    void setUserType(int32_t type);
    void setEvent(std::string event);
    void setSite(std::string site);
    // Digits, '-' and '?' with at most one '.'; else InvalidArgumentError "invalid round".
    void setRound(std::string_view round);
    // A running search is suspended meanwhile and goes on afterwards on the new table.
    void resizeTable(int32_t slots);
    void clearTable();

    bool isPlaying() const { return plays.load() != -1; }
    bool isUsersTurn() const { return getSide() != plays.load(); }
    Side getSide() const;
    Side getUsersSide() const;
    bool isInForceMode() const { return force.load(); }
    bool isGameInProgress() const;
    bool doPost() const { return post.load(); }
    void setPost(bool on) { post.store(on); }
    bool doPonder() const { return ponder.load(); }
    void setMaxTime(int64_t ms) { maxTime.store(ms); }
    void setTargetTime(int64_t ms) { targetTime.store(ms); }
    int64_t getMaxTime() const { return maxTime.load(); }
    int64_t getTargetTime() const { return targetTime.load(); }
    void flipBoard() { atBottom.store(atBottom.load() ^ 1); }
    void disablePondering();

    // ---- report texts, built on private copies of the game board
    std::string getTableString() const;
    int32_t getTableSizeInSlots() const;
    int64_t getTableSizeInBytes() const;
    std::string getSeekerString() const;
    // Result row of a report of the current search.
    std::string getSearchResultString(const SearchResults& results) const;
    // Numbered SAN variation of a report of the current search; empty for an empty variation.
    std::string getPvString(const SearchResults& results) const;
    std::string getLegalMovesString() const;
    // SAN of the predicted reply while it is a legal move on the board.
    std::optional<std::string> getHint() const;
    std::string getGameDesc() const;
    std::string getBoardString() const;
    // A copy of the game board.
    Board getBoard() const;

  private:
    static constexpr int32_t IDLE = 0;
    static constexpr int32_t THINKING = 1;
    static constexpr int32_t PONDERING = 2;
    static constexpr int32_t SEARCHING = 3;

    using Lock = std::unique_lock<std::mutex>;

    // What a search is for and its limits. The times run from startMillis (a negative time is
    // no limit), so a search started again goes on with what is left of them.
    struct SearchLimits {
        int32_t kind = IDLE;
        bool forced = false;  // a think started in force mode: it plays no move
        int32_t depth = 0;
        int64_t target = -1;
        int64_t max = -1;
        int64_t startMillis = 0;
        uint64_t generation = 0;
    };

    // One search on a worker thread: its limits, and the times the seeker gets (less than the
    // limits when it goes on after a suspension).
    struct SearchJob {
        SearchLimits limits;
        Board board;
        int64_t target = limits.target;
        int64_t max = limits.max;
    };

    // A search stopped for a table operation, to be started again afterwards.
    struct Suspended {
        std::optional<SearchLimits> search;  // a think or user search
        std::optional<SearchResults> lcsr;   // the think's last complete iteration
        bool pondered = false;               // a ponder search was stopped
    };

    // The *Locked steps run with `lock` (on `mutex`) held and hold it again on return; those
    // that wait or notify release it meanwhile.
    // Stop: the running search ends; waits for idle. holdPonder keeps a move worker started by
    // the ending search from pondering meanwhile.
    bool stopLocked(Lock& lock, bool holdPonder);
    // Stop with force mode on and the found move forgotten; force stays on.
    void quietStopLocked(Lock& lock);
    // Stops every search and waits for a move worker (unless on it). Returns whether a ponder
    // search was among those stopped.
    bool settleLocked(Lock& lock, bool quiet);
    // Before undo and redo: quiet settle, force mode kept as it was, the found move forgotten.
    void settleForTakeBackLocked(Lock& lock);
    // Think times for the side to move: the clock's, or the settings when it allows unlimited
    // time (fromSettings).
    struct Allocation {
        int64_t target, max;
        bool fromSettings;
    };
    Allocation allocationLocked() const;
    // Waits until no search runs, stopping whatever runs.
    void waitIdleLocked(Lock& lock);
    // Takes the search slot for a search: state set, stop flag cleared, `current` set.
    bool reserveLocked(Lock& lock, const SearchLimits& limits);
    // Waits until no move worker is pending (unless on one): the board is the one to play on.
    void waitMovesLocked(Lock& lock);
    // Drops every search and found move: nothing is played from them; force mode is kept.
    void dropLocked(Lock& lock);
    // A think for the side to move that will play its move runs.
    bool thinkingForMoveLocked() const;
    Suspended suspendLocked(Lock& lock);
    void resumeLocked(Lock& lock, Suspended suspended);
    // Starts the worker of a reserved search, then joins the replaced handle outside the lock.
    void launchLocked(Lock& lock, SearchJob job);
    void runSearch(SearchJob& job);
    void finishThinkLocked(Lock& lock, const SearchJob& job);
    void thinkLocked(Lock& lock);
    bool ponderLocked(Lock& lock);
    void playLocked(Lock& lock, Side side, bool go);
    void startMoveWorkerLocked(Lock& lock, Move move, uint64_t generation);
    void runMoveWorker(Move move, uint64_t generation, std::thread previous);
    // claim: the generation before the user's move, which a ponder hit must have pondered in.
    void answerUserMoveLocked(Lock& lock, Move userMove, uint64_t claim);
    void newGameLocked(Lock& lock, const Position& position);
    // Sends a result from a locked step: force mode on, notified without the lock.
    void sendResultLocked(Lock& lock);
    // The first legal move of the board, NO_MOVE for none.
    static Move firstLegalMove(const Board& board);
    void reportError(const char* where, const std::exception* e);
    std::vector<UserInterface*> frontEnds() const;
    int64_t now() const { return clock->nowMillis(); }

    template <typename F>
    void notify(F&& f) const {
        for (UserInterface* ui : frontEnds()) f(*ui);
    }

    Output& out;
    std::shared_ptr<Clock> clock;

    mutable std::mutex mutex;
    std::condition_variable idle;  // state back to 0, or the move worker ended

    std::atomic<int32_t> state{IDLE};
    std::atomic<int32_t> plays{BLACK};
    std::atomic<bool> force{false};
    std::atomic<bool> post{true};
    std::atomic<bool> ponder{false};
    std::atomic<bool> disPonder{false};
    std::atomic<bool> forgetAboutMove{false};
    std::atomic<int32_t> maxDepth{64};
    std::atomic<int64_t> targetTime{DEFAULT_TARGET_TIME};
    std::atomic<int64_t> maxTime{DEFAULT_MAX_TIME};
    std::atomic<int32_t> atBottom{0};
    std::atomic<bool> shutDown{false};

    // Guarded by mutex.
    int64_t startPonderingMillis = 0;
    Move hint = NO_MOVE;
    std::optional<SearchResults> lcsr, lcpr;
    uint64_t generation = 0;
    uint64_t ponderGeneration = 0;  // generation the last ponder search started in
    SearchLimits current;           // the search holding `state`
    bool finishedCalled = false;    // finished() ran for the current search
    bool suspending = false;        // the ending search plays and reports nothing
    std::thread searchThread;
    std::thread moveThread;
    int32_t movesPending = 0;  // move workers not yet ended

    mutable std::mutex uiMutex;  // guards ui
    std::vector<UserInterface*> ui;

    Board board;
    Game game;
    Seeker seeker;
    std::unique_ptr<TimeControlHandler> tcHandler;
};

}  // namespace tarnvale
