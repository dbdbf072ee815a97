/*
 * Runs a chess game between the front ends and the searches. Public calls that change the game
 * take the engine mutex, bring running work to rest, make the change and may then start a think, a
 * ponder or a user search on a copy of the board. The state leaves IDLE in reserveLocked and
 * returns to it at the end of runSearch, which wakes the waiters on idle. A finished think hands
 * its move to a move worker, which plays it, tells the front ends and may start pondering. Raising
 * the generation counter makes moves found earlier stale. Methods ending in Locked expect the
 * mutex held; several release it while waiting or notifying, so callers must test the state again
 * afterwards.
 */
#include "tarnvale/engine/Engine.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <utility>

#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/engine/UserInterface.h"
#include "tarnvale/game/Date.h"
#include "tarnvale/game/Player.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/game/TimeControlHandler.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

// The search job of the search worker running on this thread, if it is one.
thread_local const void* currentSearch = nullptr;
// Set on a move worker.
thread_local bool onMoveWorker = false;
// Set while this thread holds a reserved search that it has not launched yet.
thread_local bool reserving = false;

// Login name from the password database, else from USER, else nothing. newGameLocked then leaves
// White's entry as game.reset() made it.
std::optional<std::string> userName() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit; 16384 bytes are used then. The strings in
    // entry point into this buffer, so the name is copied out before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; found is null in that case.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return std::string(found->pw_name);
    if (const char* user = std::getenv("USER"); user && *user) return std::string(user);
    return std::nullopt;
}

// Architecture, system name and version, as one text.
std::optional<std::string> systemDescription() {
    utsname u{};
    if (uname(&u) != 0) return std::nullopt;
    return std::string(u.machine) + " " + u.sysname + " " + u.release;
}

// The mask strips the colour bit: a white pawn is 1, a black one 9, and 9 & 7 = 1. An en-passant
// capture counts as a pawn move whatever its captured field holds.
bool isPawnMoveOrCapture(Move m) {
    return isCapture(m) || (movePiece(m) & 7) == 1;
}

// What is left of a time limit after elapsed ms; a negative limit is none.
int64_t timeLeft(int64_t limit, int64_t elapsed) {
    if (limit < 0) return limit;
    // The result stays at least 1, so an overrun limit does not turn into a negative one, which
    // would mean no limit. With a limit of 10000, 4000 ms elapsed leave 6000 and 12000 ms leave 1.
    return elapsed <= 0 ? limit : std::max<int64_t>(1, limit - elapsed);
}

// From-square, to-square and any promotion piece. Squares 12 and 28 give "e2e4"; castling comes
// out as the king's move, so WKSC_MOVE gives "e1g1".
std::string coordinates(Move m) {
    std::string text = Squares::NAME[moveFrom(m)];
    text += Squares::NAME[moveTo(m)];
    if (movePromotion(m) != 0) text += Pieces::UPPER_NAME[movePromotion(m)];
    return text;
}

}  // namespace

// The seeker gets this engine as the receiver of its callbacks. The game is set up before the time
// control, because setTimeControl reads the game's old control and the board's side to move, and
// starts the clock watcher.
Engine::Engine(Table& table, Output& out, std::shared_ptr<Clock> clock)
    : out(out), clock(std::move(clock)), game(board), seeker(table, *this) {
    newGame();
    setTimeControl(TimeControl::createInstance("600"));
}

Engine::~Engine() {
    shutdown();
}

// Ends all work once; a second call returns at the exchange. Worker threads are moved out under
// the lock but joined without it, since they need the mutex to finish. The flag is set first, so
// that reserveLocked and startMoveWorkerLocked refuse new work and frontEnds returns nobody to
// notify.
void Engine::shutdown() {
    std::thread search, move;
    std::unique_ptr<TimeControlHandler> watcher;
    {
        Lock lock(mutex);
        if (shutDown.exchange(true)) return;
        forgetAboutMove = true;
        force = true;
        seeker.stopSearching();
        idle.wait(lock, [this] { return state.load() == IDLE; });
        search = std::move(searchThread);
        move = std::move(moveThread);
    }
    for (std::thread* t : {&search, &move}) {
        if (!t->joinable()) continue;
        // A thread cannot join itself, so a shutdown that runs on a worker detaches that worker.
        if (t->get_id() == std::this_thread::get_id())
            t->detach();
        else
            t->join();
    }
    {
        // The watcher is destroyed only after the lock is released: its thread may be inside
        // timeout(), waiting for this mutex, and joining it with the mutex held would deadlock.
        Lock lock(mutex);
        watcher = std::move(tcHandler);
    }
    watcher.reset();  // joins the clock watcher; no lock held
}

void Engine::registerUI(UserInterface& front) {
    std::lock_guard<std::mutex> lock(uiMutex);
    ui.push_back(&front);
}

// Returns a copy, so that the caller can walk the list without holding uiMutex while front ends
// run.
std::vector<UserInterface*> Engine::frontEnds() const {
    if (shutDown.load()) return {};
    std::lock_guard<std::mutex> lock(uiMutex);
    return ui;
}

void Engine::reportError(const char* where, const std::exception* e) {
    out.println(std::string("error: ") + where + ": " + (e ? e->what() : "unknown error"));
}

// ---- stopping and starting searches

bool Engine::stopLocked(Lock& lock, bool holdPonder) {
    if (state.load() == IDLE) return false;
    const bool wasPondering = ponder.load();
    // The wait below releases the mutex, and a move worker may get it. With ponder off, that
    // worker plays its move without starting a ponder search, which would be one more search to
    // wait for. moveNow passes false because it wants the pondering.
    if (holdPonder) ponder = false;
    seeker.stopSearching();
    waitIdleLocked(lock);
    if (holdPonder) ponder = wasPondering;
    return true;
}

// Stops the search and discards its move. forgetAboutMove is set only for the duration of the
// stop, but force stays on afterwards; a caller that wants the old mode back has to restore it, as
// settleForTakeBackLocked does.
void Engine::quietStopLocked(Lock& lock) {
    force = true;
    forgetAboutMove = true;
    stopLocked(lock, true);
    forgetAboutMove = false;
}

void Engine::waitIdleLocked(Lock& lock) {
    // The search worker itself, or a thread that still has to launch the search it reserved,
    // cannot wait for that search's end.
    if (currentSearch != nullptr || reserving) return;
    while (state.load() != IDLE) {
        // Asked again on every wake-up: another thread may have started a search meanwhile.
        seeker.stopSearching();
        // Waiting releases the mutex, which runSearch must take before it can set the state to
        // IDLE.
        idle.wait(lock);
    }
}

// Returns with no search running and no found move still to be played, unless the caller is itself
// the worker concerned or holds a reserved search. The result tells whether a ponder search was
// stopped on the way, so that suspendLocked knows to start one again.
bool Engine::settleLocked(Lock& lock, bool quiet) {
    bool stoppedPonder = false;
    // Both conditions must hold at once. Each wait releases the mutex: a move worker may start
    // pondering while its move is awaited, and a stopped think may hand over a new move. Every
    // pass therefore begins again with the state.
    for (;;) {
        if (state.load() != IDLE) {
            if (currentSearch != nullptr || reserving) return stoppedPonder;
            stoppedPonder |= state.load() == PONDERING;
            if (quiet)
                quietStopLocked(lock);
            else
                stopLocked(lock, true);
            continue;
        }
        if (movesPending > 0 && !onMoveWorker) {
            idle.wait(lock, [this] { return movesPending == 0 || state.load() != IDLE; });
            continue;
        }
        return stoppedPonder;
    }
}

// Claims the single search slot before a thread exists, so that other callers see the engine busy
// while thinkLocked or ponderLocked has dropped the mutex to notify. Fails after shutdown, or when
// the calling thread could not wait for the running search.
bool Engine::reserveLocked(Lock& lock, const SearchLimits& limits) {
    waitIdleLocked(lock);
    if (state.load() != IDLE || shutDown.load()) return false;
    state = limits.kind;
    current = limits;
    finishedCalled = false;
    // Cleared at the reservation and not in runSearch, so that a stop requested between reserving
    // and launching is not wiped out there.
    seeker.clearStop();
    return true;
}

void Engine::waitMovesLocked(Lock& lock) {
    // The worker's own move is in the count until its notices are out, so waiting here on that
    // thread would never end.
    if (onMoveWorker) return;
    idle.wait(lock, [this] { return movesPending == 0; });
}

// The generation is raised before settling, so that a move worker getting the mutex during the
// wait finds its move out of date and does not play it.
void Engine::dropLocked(Lock& lock) {
    ++generation;
    settleLocked(lock, false);
}

// True only for a think whose move would still be played: not begun in force mode, none switched
// on since, same generation, and the engine's side to move.
bool Engine::thinkingForMoveLocked() const {
    return state.load() == THINKING && !current.forced && !force.load() &&
           current.generation == generation && board.getSide() == plays.load();
}

// Pauses searching for a table operation and records what resumeLocked needs. A think or user
// search is kept with its limits and latest results; a ponder search is only noted, as it can
// start afresh.
Engine::Suspended Engine::suspendLocked(Lock& lock) {
    Suspended s;
    const int32_t kind = state.load();
    if ((kind == THINKING || kind == SEARCHING) && currentSearch == nullptr && !reserving) {
        s.search = current;
        // While this is set, the ending think plays no move and an ending user search is not
        // reported as finished, since both are to go on.
        suspending = true;
        stopLocked(lock, true);
        suspending = false;
        s.lcsr = lcsr;
    }
    s.pondered = settleLocked(lock, false);
    return s;
}

void Engine::resumeLocked(Lock& lock, Suspended s) {
    // The saved search goes on only for the same generation and a game in progress; after any
    // change it would search the wrong position.
    if (s.search && s.search->generation == generation && game.isInProgress() &&
        state.load() == IDLE) {
        // Results saved before the pause still supply a move if the resumed think stops before
        // completing a ply.
        if (s.search->kind == THINKING) lcsr = std::move(s.lcsr);
        if (reserveLocked(lock, *s.search)) {
            // Only the job's working limits are shortened by the time already used. job.limits
            // keeps the original start and limits, so a second pause counts from the true start
            // and go() still compares the times as first allocated.
            SearchJob job{*s.search, getBoard()};
            const int64_t elapsed = now() - job.limits.startMillis;
            job.target = timeLeft(job.limits.target, elapsed);
            job.max = timeLeft(job.limits.max, elapsed);
            launchLocked(lock, std::move(job));
            return;
        }
    }
    if (s.pondered) ponderLocked(lock);
}

void Engine::launchLocked(Lock& lock, SearchJob job) {
    // currentSearch points to the job for the whole search, so it lives on the heap, owned by the
    // thread's lambda.
    auto owned = std::make_unique<SearchJob>(std::move(job));
    // Assigning to a std::thread that is still joinable terminates the program, so the old worker
    // is moved out first.
    std::thread previous = std::move(searchThread);
    searchThread = std::thread([this, j = std::move(owned)] { runSearch(*j); });
    if (previous.joinable()) {
        // The previous worker set the state to idle as its last step: it is ending.
        lock.unlock();
        if (previous.get_id() == std::this_thread::get_id())
            previous.detach();
        else
            previous.join();
        lock.lock();
    }
}

// Body of the search worker. Exceptions are caught and reported, because one that leaves a thread
// function ends the process. Whatever happens in the search, the last steps return the state to
// IDLE, without which each waiter on idle would hang.
void Engine::runSearch(SearchJob& job) {
    currentSearch = &job;
    const SearchLimits& l = job.limits;
    try {
        seeker.search(job.board, l.depth, job.target, job.max);
    } catch (const std::exception& e) {
        reportError("search", &e);
    } catch (...) {
        reportError("search", nullptr);
    }
    bool endUserSearch = false;
    Lock lock(mutex);
    try {
        // A think search that ended by an error before finishing still plays a move.
        if (l.kind == THINKING && !finishedCalled) finishThinkLocked(lock, job);
        // A user search of a position without moves ends without finished(): it ends here.
        endUserSearch = l.kind == SEARCHING && !finishedCalled && !suspending;
    } catch (const std::exception& e) {
        reportError("search", &e);
    }
    if (endUserSearch) {
        finishedCalled = true;
        // Front ends are called without the mutex, so that they can call back into the engine. The
        // state is still SEARCHING here, so no other search can be reserved meanwhile.
        lock.unlock();
        try {
            notify([](UserInterface& u) { u.notifyFinishedUserSearch(); });
        } catch (const std::exception& e) {
            reportError("search", &e);
        }
        lock.lock();
    }
    currentSearch = nullptr;
    // Set under the mutex, after the found move has been counted in movesPending; a waiter thus
    // never sees an idle engine and no pending move in between.
    state = IDLE;
    idle.notify_all();
}

// Turns the end of a think into a move. It runs from finished(), or from runSearch if finished()
// was not reached, and finishedCalled keeps it from running twice.
void Engine::finishThinkLocked(Lock& lock, const SearchJob& job) {
    finishedCalled = true;
    if (suspending) return;  // it goes on after the table operation
    hint = NO_MOVE;
    Move m;
    if (lcsr) {
        m = lcsr->getMove();
        // The line starts with the engine's own move, so index 1 is the reply it expects: after a
        // line e2e4 e7e5 the hint is e7e5. answerUserMoveLocked compares the user's move with it.
        if (lcsr->getPvLength() > 1) hint = lcsr->getPvMove(1);
    } else {
        // No ply was completed, so there is no result to take a move from; any legal move is
        // better than none.
        m = firstLegalMove(job.board);
    }
    if (m == NO_MOVE) return;
    // The move is dropped when a quiet stop is under way, when force mode is on or was on as the
    // think began, or when the game has changed since.
    if (!forgetAboutMove && !force && !job.limits.forced && job.limits.generation == generation)
        startMoveWorkerLocked(lock, m, job.limits.generation);
}

Move Engine::firstLegalMove(const Board& source) {
    Board b(source);
    Move moves[MAX_GENERATED_MOVES];
    const int n = b.generateLegalMoves(moves, 0);
    return n > 0 ? moves[0] : NO_MOVE;
}

// Starts a think on the current position, stopping any search that runs. It may return without
// one: the game is over, no legal move exists, or the engine is shutting down.
void Engine::thinkLocked(Lock& lock) {
    if (!game.isInProgress()) return;
    waitIdleLocked(lock);
    if (firstLegalMove(board) == NO_MOVE) {
        // Mate or stalemate on the board: the game ends instead of a silent search.
        game.endIfNoMoves();
        sendResultLocked(lock);
        return;
    }
    // Cleared only after the old search has ended, because update() could otherwise fill it again
    // with results of the previous position.
    lcsr.reset();
    const Allocation a = allocationLocked();
    const int64_t target = a.target, max = a.max;
    // The force mode at the start is stored in the limits. A think begun in force mode, such as
    // one after undoPlies, thus never plays its move, even if force is switched off while it runs.
    const SearchLimits limits{THINKING, force.load(), maxDepth, target, max, now(), generation};
    if (!reserveLocked(lock, limits)) return;
    SearchJob job{limits, getBoard()};
    // The front ends are about to be called from this thread without the mutex. If one calls back
    // into the engine, waitIdleLocked must not wait for a search that this very thread has yet to
    // launch.
    reserving = true;
    lock.unlock();
    notify([&](UserInterface& u) { u.notifyAllocatedTime(target, max); });
    lock.lock();
    reserving = false;
    launchLocked(lock, std::move(job));
}

// Think times for the side to move. Under a time control that allows unlimited time they come from
// the user's settings, and fromSettings is true; otherwise the clock allots them. go() uses the
// flag to tell whether a changed time means a new think.
Engine::Allocation Engine::allocationLocked() const {
    const Side side = board.getSide();
    const std::shared_ptr<TimeControl> tc = game.getTimeControl();
    if (tc->mayAllocateUnlimitedTime()) return {targetTime.load(), maxTime.load(), true};
    return {tc->getTargetTime(side), tc->getMaxTime(side), false};
}

bool Engine::ponderLocked(Lock& lock) {
    if (!game.isInProgress() || !ponder.load()) return false;
    waitIdleLocked(lock);  // before lcpr is cleared: a stopped ponder search reports no more
    lcpr.reset();
    Board copy = getBoard();
    std::string description = "current position";
    // Only a legal move is played on the copy: a hint kept from another position may be a
    // move the board would take without seeing that it leaves the king in check.
    if (hint != NO_MOVE && Moves::isValid(hint, copy) &&
        !Moves::isLegal(hint, copy, copy.isChecked())) {
        Board after(copy);
        std::string san = Moves::toSan(hint, after);
        if (after.doMove(hint)) {
            description = std::move(san);
            copy = std::move(after);
        }
    }
    // With the largest 64-bit value for both times, the clock does not end a ponder search in
    // practice; it runs until it is stopped or reaches depth 64.
    const int64_t unlimited = std::numeric_limits<int64_t>::max();
    const SearchLimits limits{PONDERING, false, 64, unlimited, unlimited, now(), generation};
    if (!reserveLocked(lock, limits)) return false;
    startPonderingMillis = limits.startMillis;
    // answerUserMoveLocked uses the ponder results only if the user's move arrives in this same
    // generation.
    ponderGeneration = generation;
    SearchJob job{limits, std::move(copy)};
    reserving = true;
    lock.unlock();
    notify([&](UserInterface& u) { u.notifyPonderingOn(description); });
    lock.lock();
    reserving = false;
    launchLocked(lock, std::move(job));
    return true;
}

void Engine::startMoveWorkerLocked(Lock&, Move move, uint64_t gen) {
    if (shutDown.load()) return;
    // Counted before the thread starts, so that a caller of settleLocked cannot miss the move
    // while its worker is still coming up.
    ++movesPending;
    std::thread previous = std::move(moveThread);
    // The new worker takes over the previous thread and joins it, so the engine keeps one handle
    // however many moves follow each other.
    moveThread = std::thread(&Engine::runMoveWorker, this, move, gen, std::move(previous));
}

// Plays one found move and tells the front ends. All failures are caught, so that the count of
// pending moves is always lowered at the end and settleLocked does not wait forever.
void Engine::runMoveWorker(Move move, uint64_t gen, std::thread previous) {
    onMoveWorker = true;
    // Moves reach the front ends in the order they were played.
    if (previous.joinable()) previous.join();
    std::string san, coord;
    Result result;
    bool played = false;
    try {
        Lock lock(mutex);
        if (gen == generation && !force.load() && !shutDown.load() && game.isInProgress()) {
            // The search that found the move may still be ending.
            waitIdleLocked(lock);
            Board copy = getBoard();
            // Both texts are built before the move is made, since the short notation depends on
            // the position it is played from.
            san = Moves::toSan(move, copy);
            coord = coordinates(move);
            // Tested a second time because waitIdleLocked may have released the mutex, and the
            // game may have changed meanwhile.
            if (gen == generation && !force.load()) {
                result = game.makeMove(move);
                ++generation;
                played = true;
                // After a pawn move or a capture no earlier position can come back; makeUserMove
                // marks the table in the same way.
                if (isPawnMoveOrCapture(move)) seeker.getTable().timeStamp();
                if (result.getResult() != Result::IN_PROGRESS)
                    quietStopLocked(lock);
                else if (ponder.load())
                    ponderLocked(lock);
            }
        }
    } catch (const std::exception& e) {
        reportError("engine move", &e);
    } catch (...) {
        reportError("engine move", nullptr);
    }
    try {
        if (played) {
            notify([&](UserInterface& u) { u.notifyEngineMove(san, coord); });
            if (result.getResult() != Result::IN_PROGRESS)
                notify([&](UserInterface& u) { u.notifyResult(result); });
        }
    } catch (const std::exception& e) {
        reportError("engine move", &e);
    } catch (...) {
        reportError("engine move", nullptr);
    }
    // The count drops only after the notices, so a thread in waitMovesLocked goes on once the
    // front ends know the move.
    Lock lock(mutex);
    --movesPending;
    idle.notify_all();
}

// Switches force mode on, so that the engine plays no further move by itself, and reports the
// result. The result is copied first because the mutex is released for the notices, which the
// caller must allow for.
void Engine::sendResultLocked(Lock& lock) {
    force = true;
    const Result result = game.getResult();
    lock.unlock();
    notify([&](UserInterface& u) { u.notifyResult(result); });
    lock.lock();
}

// ---- searching

bool Engine::stopSearching() {
    Lock lock(mutex);
    return stopLocked(lock, true);
}

bool Engine::moveNow() {
    Lock lock(mutex);
    if (state.load() != THINKING || current.forced) return false;
    // The search ends, its move worker plays the best move so far and then ponders.
    const bool wasPosting = post.load();
    // update() posts results from the search thread without the mutex; turning posting off
    // silences the last ones while the search winds down.
    post = false;
    stopLocked(lock, false);
    post = wasPosting;
    return true;
}

// Makes the engine play the side to move, at once. False only if the game is over.
bool Engine::go() {
    Lock lock(mutex);
    if (!game.isInProgress()) return false;
    waitMovesLocked(lock);
    if (!game.isInProgress()) return false;  // the engine's move just ended it
    if (thinkingForMoveLocked()) {
        // The think goes on unless the front end has given other think times since it began
        // (a clock's own allocation was made from it at the start); then it starts afresh.
        const Allocation a = allocationLocked();
        if (!a.fromSettings || (a.target == current.target && a.max == current.max)) return true;
    }
    // playLocked drops a running search only when the engine changes sides, so a think for the
    // same side has to be dropped here.
    dropLocked(lock);
    playLocked(lock, board.getSide(), true);
    return true;
}

void Engine::search() {
    Lock lock(mutex);
    // A user search needs force mode and an idle engine; otherwise the call has no effect. It
    // takes its times from the settings, not from the clock.
    if (!force.load() || state.load() != IDLE) return;
    const SearchLimits limits{SEARCHING, false, maxDepth, targetTime, maxTime, now(), generation};
    if (!reserveLocked(lock, limits)) return;
    launchLocked(lock, SearchJob{limits, getBoard()});
}

void Engine::setPonder(bool on) {
    Lock lock(mutex);
    // After disablePondering the setting stays off whatever is asked.
    ponder = on && !disPonder.load();
    if (!on && state.load() == PONDERING) stopLocked(lock, true);
    // While thinking, the move worker starts pondering after its move.
    if (on && state.load() != PONDERING && state.load() != THINKING) ponderLocked(lock);
}

void Engine::disablePondering() {
    Lock lock(mutex);
    disPonder = true;
    // A ponder search that is already running is not stopped here; only later ones are prevented.
    ponder = false;
}

// Called by the seeker on the search worker. Only results of a completed ply are stored, since the
// move to play is taken from them; partial ones are at most posted. Ponder results go to lcpr and
// are not posted. The mutex is held just for the copy, never during a notice.
void Engine::update(const SearchResults& results) {
    const int32_t kind = state.load();
    if (kind == PONDERING) {
        if (results.isPlyCompleted()) {
            Lock lock(mutex);
            lcpr = results;
        }
        return;
    }
    if (kind != THINKING && kind != SEARCHING) return;
    if (post.load()) notify([&](UserInterface& u) { u.notifySearchResults(results); });
    if (kind == THINKING && results.isPlyCompleted()) {
        Lock lock(mutex);
        lcsr = results;
    }
}

// Called on the search worker, where currentSearch is the job that runSearch put there; the cast
// relies on that. A ponder search ends without any action.
void Engine::finished() {
    Lock lock(mutex);
    const int32_t kind = state.load();
    if (kind == SEARCHING) {
        finishedCalled = true;
        if (suspending) return;
        lock.unlock();
        notify([](UserInterface& u) { u.notifyFinishedUserSearch(); });
        return;
    }
    if (kind == THINKING && currentSearch != nullptr)
        finishThinkLocked(lock, *static_cast<const SearchJob*>(currentSearch));
}

void Engine::timeout() {
    Lock lock(mutex);
    if (!game.isInProgress()) return;
    // Raised first, so that a move found just before the flag fell is not played while the stop
    // releases the mutex. The side to move then loses on time.
    ++generation;
    quietStopLocked(lock);
    game.notifyTimeForfeit(board.getSide());
    sendResultLocked(lock);
}

// ---- game operations

void Engine::newGame() {
    Lock lock(mutex);
    newGameLocked(lock, Position::INITIAL);
}

void Engine::setPosition(std::string_view text) {
    const Position position(text);
    {
        Board check;
        check.setPosition(position);  // the board's refusal reaches the caller; nothing changed
    }
    Lock lock(mutex);
    newGameLocked(lock, position);
}

// Sets up a fresh game with the engine as Black. Force mode and the hint are left as they were.
void Engine::newGameLocked(Lock& lock, const Position& position) {
    forgetAboutMove = true;
    ++generation;
    settleLocked(lock, false);
    // Zero means no pondering yet; answerUserMoveLocked then counts 0 ms instead of the time since
    // the epoch.
    startPonderingMillis = 0;
    plays = BLACK;
    {
        // The game mutex is held for the whole set-up, so that getBoard and getSide cannot see a
        // half-built game. Where both mutexes are held, the engine's is taken first.
        std::lock_guard<std::recursive_mutex> gameLock(game.getMutex());
        try {
            board.setPosition(position);
        } catch (const InvalidArgumentError&) {
            board.setPosition(Position::INITIAL);
        }
        game.reset();
        if (const std::optional<std::string> name = userName()) {
            Player white;
            white.setName(*name);
            white.setType(1);
            game.setPlayer(WHITE, white);
        }
        Player black;
        black.setName(NAME);
        black.setType(2);
        game.setPlayer(BLACK, black);
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&t, &local) != nullptr) {
            Date date;
            // The C library counts years from 1900 and months from 0, so a tm_mon of 0 is January,
            // month 1.
            date.setYear(local.tm_year + 1900);
            date.setMonth(local.tm_mon + 1);
            date.setDay(local.tm_mday);
            game.setDate(date);
        }
        game.setEvent("Computer chess game");
        if (const std::optional<std::string> site = systemDescription()) game.setSite(*site);
    }
    forgetAboutMove = false;
}

// Plays the user's move and lets the engine answer. False means refused, or that the move ended
// the game; in the second case it has been made and the result sent.
bool Engine::makeUserMove(std::string_view text) {
    const std::string move(text);
    Lock lock(mutex);
    if (!game.isInProgress()) {
        lock.unlock();
        notify([&](UserInterface& u) { u.notifyCannotMoveGameOver(move); });
        return false;
    }
    if (!force.load() && board.getSide() == plays.load()) {
        lock.unlock();
        notify([&](UserInterface& u) { u.notifyNotYourTurn(move); });
        return false;
    }
    // The generation before this move changes it. A ponder search started in it belongs to the
    // position the user has just moved in.
    const uint64_t claim = generation;
    Move m;
    Result result;
    try {
        {
            std::lock_guard<std::recursive_mutex> gameLock(game.getMutex());
            m = Moves::parse(text, board);
        }
        // Done after parsing, so that unreadable text leaves a running search alone. Raising the
        // generation before settling keeps the engine's found moves from being played ahead of the
        // user's.
        ++generation;
        settleLocked(lock, false);
        result = game.makeMove(m);
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        lock.unlock();
        notify([&](UserInterface& u) { u.notifyIllegalMove(move, reason); });
        return false;
    }
    ++generation;
    if (isPawnMoveOrCapture(m)) seeker.getTable().timeStamp();
    if (result.getResult() != Result::IN_PROGRESS) {
        quietStopLocked(lock);
        sendResultLocked(lock);
        return false;
    }
    lock.unlock();
    notify([](UserInterface& u) { u.notifyAcceptedUserMove(); });
    lock.lock();
    // Tested again, because the mutex was released for the notice and a front end may have changed
    // mode or side.
    if (!force.load() && board.getSide() == plays.load()) answerUserMoveLocked(lock, m, claim);
    return true;
}

// Answers at once from the ponder results if they fit, otherwise by a normal think.
void Engine::answerUserMoveLocked(Lock& lock, Move userMove, uint64_t claim) {
    if (!ponder.load()) {
        thinkLocked(lock);
        return;
    }
    const int32_t pondered =
        startPonderingMillis == 0
            ? 0
            : static_cast<int32_t>(static_cast<uint32_t>(now() - startPonderingMillis));
    const std::shared_ptr<TimeControl> tc = game.getTimeControl();
    const int64_t target =
        tc->mayAllocateUnlimitedTime() ? targetTime.load() : tc->getTargetTime(board.getSide());
    // The ponder results serve only if the user played the expected move, a ply was completed,
    // nothing else changed the game, and the pondering lasted longer than a third of the target
    // time. With a target of 9000 ms, 3001 ms are enough and 3000 ms lead to a new think.
    if (userMove == hint && lcpr && ponderGeneration == claim && target / 3 < pondered) {
        const Move m = lcpr->getMove();
        hint = lcpr->getPvLength() > 1 ? lcpr->getPvMove(1) : NO_MOVE;
        if (!force.load()) startMoveWorkerLocked(lock, m, generation);
        return;
    }
    thinkLocked(lock);
}

// The quiet stop switches force mode on; the user's own setting is put back, so that taking moves
// back does not silently end the engine's play.
void Engine::settleForTakeBackLocked(Lock& lock) {
    ++generation;
    const bool wasForced = force.load();
    settleLocked(lock, true);
    force = wasForced;
}

// Takes back up to n plies and returns how many were undone, fewer if the start is reached or an
// error occurs. If the engine's side is then to move, it thinks.
int32_t Engine::undoPlies(int32_t n) {
    Lock lock(mutex);
    if (!board.canUndoMove()) return 0;
    settleForTakeBackLocked(lock);
    int32_t done = 0;
    try {
        while (done < n && game.takeBackOneMove()) ++done;
    } catch (const std::exception& e) {
        reportError("undo", &e);
    }
    if (board.getSide() == plays.load() && game.isInProgress()) thinkLocked(lock);
    return done;
}

int32_t Engine::redoPlies(int32_t n) {
    Lock lock(mutex);
    // Tested before settling, so that a call with nothing to redo does not disturb a running
    // search.
    if (getRedoablePlies() == 0) return 0;
    settleForTakeBackLocked(lock);
    int32_t done = 0;
    try {
        while (done < n && game.isInProgress() && game.redoOneMove()) ++done;
    } catch (const std::exception& e) {
        reportError("redo", &e);
    }
    // The redone moves may have reached the end of the game again; the result is then reported
    // anew.
    if (!game.isInProgress()) {
        sendResultLocked(lock);
        return done;
    }
    if (board.getSide() == plays.load()) thinkLocked(lock);
    return done;
}

int32_t Engine::getUndoablePlies() const {
    Lock lock(mutex);
    return game.getMoveIndex();
}

int32_t Engine::getRedoablePlies() const {
    // Moves kept beyond the current point: with 10 in the history and an index of 7, 3 can be
    // redone. No engine mutex is taken, since redoPlies calls this while holding it.
    return static_cast<int32_t>(game.getMoveHistory().size()) - game.getMoveIndex();
}

void Engine::play(Side side, bool go) {
    Lock lock(mutex);
    playLocked(lock, side, go);
}

// Gives the engine a side, or none with -1, and leaves force mode. With go set, it starts to think
// if that side is to move and no fitting think is running.
void Engine::playLocked(Lock& lock, Side side, bool go) {
    const Side before = plays.load();
    const bool changed = before != side;
    // A search for the side the engine gives up, and its found move, are dropped.
    if (changed)
        dropLocked(lock);
    else
        waitMovesLocked(lock);
    force = false;
    // The player entries follow the engine. Giving up its side copies the opponent's name and type
    // there, taking one up writes its own name, and changing sides swaps the two entries.
    if (side == -1 && before != -1) {
        const Player user = game.getPlayer(1 - before);
        Player entry = game.getPlayer(before);
        entry.setName(user.getName());
        entry.setType(user.getType());
        game.setPlayer(before, entry);
    } else if (side != -1 && before == -1) {
        Player entry = game.getPlayer(side);
        entry.setName(NAME);
        entry.setType(2);
        game.setPlayer(side, entry);
    } else if (side != -1 && changed) {
        const Player white = game.getPlayer(WHITE);
        game.setPlayer(WHITE, game.getPlayer(BLACK));
        game.setPlayer(BLACK, white);
    }
    plays = side;
    if (go && board.getSide() == side && game.isInProgress() && !thinkingForMoveLocked())
        thinkLocked(lock);
}

bool Engine::playOther() {
    Lock lock(mutex);
    if (!game.isInProgress()) return false;
    // A running think is dropped: the engine takes the side not to move as the board stands.
    waitMovesLocked(lock);
    if (!game.isInProgress()) return false;
    // Needed even if the engine already has that side, because playLocked drops nothing when the
    // side stays the same. Since the side taken is not to move, playLocked starts no think and
    // pondering follows.
    dropLocked(lock);
    playLocked(lock, 1 - board.getSide(), true);
    ponderLocked(lock);
    return true;
}

void Engine::enterForceMode() {
    Lock lock(mutex);
    quietStopLocked(lock);
}

void Engine::setTimeControl(std::shared_ptr<TimeControl> tc) {
    if (!tc) throw InvalidArgumentError("no time control given");
    Lock lock(mutex);
    {
        std::lock_guard<std::recursive_mutex> gameLock(game.getMutex());
        const std::shared_ptr<TimeControl> old = game.getTimeControl();
        game.setTimeControl(tc);
        // The new control takes over the running or stopped state of the old one, so a change
        // during play neither halts the clock nor sets a stopped one going.
        if (old->isClockRunning() && !tc->isClockRunning())
            tc->startClock(board.getSide());
        else if (!old->isClockRunning() && tc->isClockRunning())
            tc->stopClock();
    }
    // shutdown() has taken the watcher away for good; a new one made after that would not be ended
    // by it.
    if (shutDown.load()) return;
    if (tcHandler) {
        tcHandler->setTimeControl(tc);
    } else {
        tcHandler = std::make_unique<TimeControlHandler>([this] { return board.getSide(); },
                                                         game.getMutex(), tc, *this);
        tcHandler->start();
    }
}

std::shared_ptr<TimeControl> Engine::getTimeControl() const {
    return game.getTimeControl();
}

// Takes effect with the next search, because a running one holds its own copy of the limits.
// Values above 64 are cut to 64.
void Engine::setMaxDepth(int32_t depth) {
    if (depth < 0) depth = 1;
    if (depth >= 64) depth = 64;
    maxDepth = depth;
}

// Renames the player to move; ignored while the engine's side is to move.
void Engine::setUserName(std::string name) {
    Lock lock(mutex);
    const Side side = board.getSide();
    if (side == plays.load()) return;
    Player entry = game.getPlayer(side);
    entry.setName(std::move(name));
    game.setPlayer(side, entry);
}

void Engine::setUserType(int32_t type) {
    Lock lock(mutex);
    const Side side = board.getSide();
    if (side == plays.load()) return;
    Player entry = game.getPlayer(side);
    entry.setType(type);
    game.setPlayer(side, entry);
}

void Engine::setEvent(std::string event) {
    game.setEvent(std::move(event));
}

void Engine::setSite(std::string site) {
    game.setSite(std::move(site));
}

void Engine::setRound(std::string_view round) {
    bool dot = false;
    for (const char c : round) {
        // Only the first dot is let through: "3.1" is accepted, while the second dot of "3.1.2"
        // fails the test below and throws.
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if ((c < '0' || c > '9') && c != '-' && c != '?')
            throw InvalidArgumentError("invalid round '" + std::string(round) + "'");
    }
    game.setRound(std::string(round));
}

void Engine::resizeTable(int32_t slots) {
    Lock lock(mutex);
    Suspended suspended = suspendLocked(lock);
    // A refused size must not cost the user the paused search, so it is resumed before the
    // exception goes on.
    try {
        seeker.getTable().resize(slots);
    } catch (...) {
        resumeLocked(lock, std::move(suspended));
        throw;
    }
    resumeLocked(lock, std::move(suspended));
}

void Engine::clearTable() {
    Lock lock(mutex);
    Suspended suspended = suspendLocked(lock);
    seeker.getTable().clear();
    resumeLocked(lock, std::move(suspended));
}

Side Engine::getSide() const {
    std::lock_guard<std::recursive_mutex> gameLock(game.getMutex());
    return board.getSide();
}

Side Engine::getUsersSide() const {
    const Side side = plays.load();
    // When the engine plays no side, the user is taken to be whoever is to move.
    return side == -1 ? getSide() : 1 - side;
}

bool Engine::isGameInProgress() const {
    return game.isInProgress();
}

// ---- report texts

std::string Engine::getTableString() const {
    return seeker.getTable().toString();
}

int32_t Engine::getTableSizeInSlots() const {
    return seeker.getTable().getSlots();
}

int64_t Engine::getTableSizeInBytes() const {
    return seeker.getTable().getSize();
}

std::string Engine::getSeekerString() const {
    return seeker.toString();
}

std::string Engine::getSearchResultString(const SearchResults& results) const {
    // The text is made from a private copy, so a search or move going on at the same time does not
    // disturb it.
    Board copy = getBoard();
    return results.toString(copy);
}

std::string Engine::getPvString(const SearchResults& results) const {
    Board copy = getBoard();
    return results.getPvString(copy, true);
}

// Lists the legal moves of the current position in short notation, captures followed by their
// exchange score in braces, and wraps the text at 79 columns.
std::string Engine::getLegalMovesString() const {
    Board copy = getBoard();
    Move moves[MAX_GENERATED_MOVES];
    int n;
    if (copy.isChecked()) {
        n = copy.generateCheckEvasions(moves, 0);
    } else {
        n = copy.generateNonCaptures(moves, copy.generateCaptures(moves, 0));
        // Outside check the generators may yield moves that leave the king attacked; doMove
        // refuses those. The last move fills the gap, and i stays put so that this move is tested
        // too. The order of the list is therefore not kept.
        for (int i = 0; i < n;) {
            if (copy.doMove(moves[i])) {
                copy.undoMove();
                i++;
            } else {
                moves[i] = moves[--n];
            }
        }
    }
    std::string text = "[";
    text += std::to_string(n);
    text += " moves] ";
    for (int i = 0; i < n; i++) {
        text += Moves::toSan(moves[i], copy);
        text += ' ';
        if (isCapture(moves[i])) {
            text += '{';
            text += std::to_string(copy.getSeeScore(moves[i]));
            text += "} ";
        }
    }
    // Removes the trailing space; with no moves it is the one after the bracket, so the text is
    // never empty here.
    text.pop_back();
    return Text::applyLineBreaks(text, 79);
}

std::optional<std::string> Engine::getHint() const {
    Move h;
    {
        Lock lock(mutex);
        h = hint;
    }
    if (h == NO_MOVE) return std::nullopt;
    Board copy = getBoard();
    if (!Moves::isValid(h, copy) || Moves::isLegal(h, copy, copy.isChecked())) return std::nullopt;
    return Moves::toSan(h, copy);
}

std::string Engine::getGameDesc() const {
    return game.toString();
}

std::string Engine::getBoardString() const {
    const Board copy = getBoard();
    return atBottom.load() != 0 ? copy.toFlippedString() : copy.toNiceString();
}

// Copies the board under the game mutex, so that the copy cannot mix the states before and after a
// move. Searches and report texts work on such copies.
Board Engine::getBoard() const {
    std::lock_guard<std::recursive_mutex> gameLock(game.getMutex());
    return board;
}

}  // namespace tarnvale
