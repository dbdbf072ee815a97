/*
 * Searches a position by iterative deepening, using alpha-beta with narrow windows after the first
 * move and a capture search at the leaves. runSearch raises the depth, searchRoot tries the root
 * moves, ab recurses and qs settles the captures. They share one board, on which moves are played
 * and undone, and one move stack whose top is midx: a node generates from midx upwards, raises it
 * before recursing and restores it before returning. When time runs out, a stop flag is set and
 * callers unwind without using the value returned to them.
 */
#include "tarnvale/search/Seeker.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <limits>
#include <utility>

#include "tarnvale/core/Moves.h"
#include "tarnvale/search/SearchObserver.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

// Depth is stored as depth >> 4, so 16 units make one stored step and a check adds three quarters
// of one.
constexpr int32_t CHECK_EXTENSION = 12;
constexpr int32_t SINGLE_REPLY_EXTENSION = 8;
constexpr int32_t NULL_REDUCTION = 48;
constexpr int32_t DEEP_NULL_REDUCTION = 64;
constexpr int32_t IID_REDUCTION = 48;
// Row 62 is the last the variation array can update, so nodes from ply 63 on go straight to
// quiescence.
constexpr int32_t LAST_PLY = 63;
constexpr int32_t MAX_DEPTH = 64;
constexpr Score INFINITE = 32000;
constexpr Score MATED = -31999;
// A mate found at ply p scores 31999 - p for the winner, which stays above this bound at every
// reachable ply of ab.
constexpr Score MATE_BAND = 31000;
constexpr int32_t TIME_CHECK_INTERVAL = 10000;
constexpr int32_t QS_MARGIN = 150;

// Moves the first of the highest scores in [from, end) to from.
inline void selectBest(Move* moves, int32_t* scores, int32_t from, int32_t end) {
    int32_t best = from;
    for (int32_t i = from + 1; i < end; i++) {
        // Strictly greater, so the earlier of two equal scores wins. Callers pick one move at a
        // time because a cut-off makes sorting the rest needless.
        if (scores[i] > scores[best]) best = i;
    }
    if (best != from) {
        std::swap(moves[from], moves[best]);
        std::swap(scores[from], scores[best]);
    }
}

// A draw is worth a thirtieth of the evaluation, against the side that stands better.
inline Score drawScore(const Board& board, Score alpha, Score beta) {
    // An evaluation of 90 gives -3; anything between -29 and 29 gives 0.
    return -board.eval(alpha, beta) / 30;
}

}  // namespace

// Both arrays have the same size because scores[i] belongs to moves[i].
Seeker::Seeker(Table& table, SearchObserver& observer)
    : table(table),
      observer(observer),
      moves(std::make_unique<Move[]>(MOVE_STACK_SIZE)),
      scores(std::make_unique<int32_t[]>(MOVE_STACK_SIZE)) {}

int64_t Seeker::now() {
    using namespace std::chrono;
    // A steady clock, so changes to the system time do not disturb the limits.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Seeker::search(const Board& source, int32_t maxDepth, int64_t targetMs, int64_t maxMs) {
    searchStartMillis = now();
    board = source;
    nextTimeCheck = TIME_CHECK_INTERVAL;
    if (maxDepth <= 0 || maxDepth > MAX_DEPTH) maxDepth = MAX_DEPTH;
    // A negative limit means none.
    if (targetMs < 0) targetMs = std::numeric_limits<int64_t>::max();
    if (maxMs < 0) maxMs = std::numeric_limits<int64_t>::max();
    maxTime = maxMs;
    try {
        runSearch(maxDepth, targetMs);
    } catch (...) {
        // The flag is cleared at the end, on failure too, and not at the start: a stop does not
        // leak into the next search, while one requested just before this search still counts.
        clearStop();
        throw;
    }
    clearStop();
}

void Seeker::runSearch(int32_t maxDepth, int64_t targetMs) {
    // The root moves stay at the bottom of the stack, in [0, midx), for all iterations. Nodes
    // below generate above them.
    midx = board.generateLegalMoves(moves.get(), 0);
    const int32_t n = midx;
    rootPly = board.getPly();
    nodes = 1;
    table.setBoard(board);
    table.timeStamp();
    history.clear();
    killers.clear();
    pv.reset();

    if (n == 0) {
        const Score score = board.isChecked() ? MATED : -board.eval(-INFINITE, INFINITE) / 30;
        reportResults(0, 0, 0, NO_MOVE, score);
        return;
    }
    int32_t mateIterations = 0;
    for (int32_t d = 1;; d++) {
        const Score score = searchRoot(d, -INFINITE, INFINITE);
        // A new iteration is not begun once half the target is spent: with a target of 4000 ms,
        // none starts after 2000.
        if (now() - searchStartMillis > targetMs / 2) break;
        if (stopped()) break;
        // Four iterations in a row with a winning mate score end the search; one without it starts
        // the count again.
        mateIterations = score > MATE_BAND ? mateIterations + 1 : 0;
        if (mateIterations >= 4) break;
        if (d + 1 > maxDepth) break;
    }
    observer.finished();
    add(totalNodes, nodes);
    add(totalTime, now() - searchStartMillis);
}

bool Seeker::outOfTime() {
    // The clock is read only at every 10000th call, which keeps its cost out of the nodes.
    if (--nextTimeCheck > 0) return false;
    nextTimeCheck = TIME_CHECK_INTERVAL;
    // Stops 5 ms before the maximum to leave time for unwinding.
    if (now() - searchStartMillis < maxTime - 5) return false;
    stopSearch.store(true, std::memory_order_relaxed);
    return true;
}

Score Seeker::searchRoot(int32_t d, Score alpha, Score beta) {
    const int32_t n = midx;
    const int32_t childDepth = (d - 1) * ONE_PLY;
    Score best = -INFINITE;
    Move bestMove = NO_MOVE;
    int32_t bestIndex = -1;
    for (int32_t i = 0; i < n; i++) {
        const Move m = moves[i];
        board.doMove(m);
        table.prefetch(board.getKey());
        Score s;
        if (i == 0) {
            s = -ab(childDepth, -beta, -alpha, true);
        } else {
            // Later moves only have to prove that they do not beat alpha. One that lands inside
            // the window is searched again for its exact score.
            s = -ab(childDepth, -alpha - 1, -alpha, true);
            if (alpha < s && s < beta && !stopped()) s = -ab(childDepth, -beta, -alpha, true);
        }
        board.undoMove();
        // The score of the interrupted move is meaningless and is dropped; better moves found
        // earlier have already been reported.
        if (stopped()) return best;
        if (s <= best) continue;
        if (s > beta) {
            add(cuts, 1);
            if (i == 0) add(firstCuts, 1);
            return s;
        }
        if (s > alpha) {
            // Row 1 still holds the reply line of this move, so it is copied before the next move
            // overwrites it.
            pv.update(m, 0);
            reportResults(d, i + 1, n, m, s);
            alpha = s;
        }
        best = s;
        bestMove = m;
        bestIndex = i;
    }
    // Equality means the best move raised alpha, so its score is exact. It trades places with the
    // first move and is searched first in the next iteration.
    if (best == alpha && !stopped()) {
        if (bestIndex != -1) {
            moves[bestIndex] = moves[0];
            moves[0] = bestMove;
        }
        reportResults(d, n, n, bestMove, best);
    }
    return best;
}

SearchResults Seeker::reportResults(int32_t depth, int32_t movesDone, int32_t movesTotal, Move move,
                                    Score score) {
    const int64_t time = now() - searchStartMillis;
    // extend plays from the root, so the board must be back there: searchRoot undoes its move
    // before reporting.
    pv.extend(board, table);
    SearchResults results(time, nodes, depth, movesDone, movesTotal, move, score, pv.toArray());
    observer.update(results);
    return results;
}

// Once the stop flag is seen, every node returns at once: no table store, no history or
// killer credit and no variation update, so a stopped search leaves nothing behind.
Score Seeker::ab(int32_t depth, Score alpha, Score beta, bool nullOk) {
    nodes++;
    if (outOfTime() || stopped()) return 0;
    const int32_t ply = static_cast<int32_t>(board.getPly() - rootPly);

    if (board.isDrawn()) {
        // An empty row tells the parent that the line ends here; otherwise its update would copy
        // moves left by a sibling.
        pv.cut(ply);
        return drawScore(board, alpha, beta);
    }
    Score s = table.lookupScore(depth >> 4, alpha, beta, ply);
    if (s != Table::MISS) {
        pv.cut(ply);
        return s;
    }
    if (depth < ONE_PLY || ply >= LAST_PLY) {
        s = qs(alpha, beta);
        if (stopped()) return 0;
        pv.cut(ply);
        table.store(0, s, Table::EXACT, NO_MOVE, ply);
        return s;
    }

    const bool inCheck = board.isChecked();
    if (inCheck) depth += CHECK_EXTENSION;

    // Gives the opponent a free move: if the reduced search still reaches beta, a real move is
    // taken to do so too. It is skipped in check, where passing is illegal, and without pieces,
    // where zugzwang is common. Passing false keeps two null moves from following each other.
    if (!inCheck && nullOk && board.hasAnyNonPawn()) {
        // A depth of 100 is reduced by 64 when getMaxNonPawns gives 3 or more, otherwise by 48;
        // above 120 it is always 64.
        const int32_t r = depth > 120 || (depth > 88 && board.getMaxNonPawns() >= 3)
                              ? DEEP_NULL_REDUCTION
                              : NULL_REDUCTION;
        board.doNullMove();
        table.prefetch(board.getKey());
        s = -ab(depth - r, -beta, -beta + 1, false);
        board.undoNullMove();
        if (stopped()) return 0;
        if (s >= beta) {
            table.store((depth - r) >> 4, s, Table::LOWER_BOUND, NO_MOVE, ply);
            return s;
        }
    }

    const int32_t start = midx;
    // Checked before generating, so the generators below cannot write past the end of the stack.
    if (start + MAX_GENERATED_MOVES > MOVE_STACK_SIZE) {
        // No room to generate: judge the node statically.
        pv.cut(ply);
        return board.eval(alpha, beta);
    }

    Score bestScore = -INFINITE;
    Move bestMove = NO_MOVE;
    int32_t type = Table::UPPER_BOUND;
    int32_t searched = 0;
    Score result = 0;

    // Searches one move; true when the node is done (cut-off or stop) with its value in result.
    auto tryMove = [&](Move m) -> bool {
        if (!board.doMove(m)) return false;
        table.prefetch(board.getKey());
        Score v;
        if (searched == 0) {
            v = -ab(depth - ONE_PLY, -beta, -alpha, true);
        } else {
            v = -ab(depth - ONE_PLY, -alpha - 1, -alpha, true);
            // In a node with a narrow window no score lies strictly between alpha and beta, so
            // this second search happens only at wide ones.
            if (alpha < v && v < beta && !stopped()) v = -ab(depth - ONE_PLY, -beta, -alpha, true);
        }
        board.undoMove();
        if (stopped()) {
            // The stack top is restored here because callers return at once when this yields true.
            midx = start;
            result = 0;
            return true;
        }
        searched++;
        // Scores at or below alpha can still raise bestScore. The node then returns and stores the
        // best of them as an upper bound.
        if (v <= bestScore) return false;
        if (v >= beta) {
            add(cuts, 1);
            if (searched == 1) add(firstCuts, 1);
            table.store(depth >> 4, v, Table::LOWER_BOUND, m, ply);
            // Captures are ordered by exchange value, so only quiet moves earn killer and history
            // credit.
            if (!isCapture(m)) {
                killers.apply(m, ply);
                history.apply(m, depth >> 4);
            }
            midx = start;
            pv.cut(ply);
            result = v;
            return true;
        }
        if (v > alpha) {
            pv.update(m, ply);
            alpha = v;
            type = Table::EXACT;
        }
        bestScore = v;
        bestMove = m;
        return false;
    };

    // Hash move, found by internal iterative deepening at wide-window nodes without one. In
    // check it must be a legal evasion: the board does not test that a move answers a check.
    Move hashMove = table.lookupMove();
    if (hashMove == NO_MOVE && beta != alpha + 1) {
        // The value is ignored; the shallower search is run for the move it leaves in the table.
        ab(depth - IID_REDUCTION, alpha, beta, true);
        if (stopped()) return 0;
        hashMove = table.lookupMove();
    }
    if (hashMove != NO_MOVE && Moves::isValid(hashMove, board) &&
        (!inCheck || !Moves::isLegal(hashMove, board, true))) {
        if (tryMove(hashMove)) return result;
    }

    if (inCheck) {
        const int32_t end = board.generateCheckEvasions(moves.get(), start);
        assert(end <= MOVE_STACK_SIZE);
        for (int32_t i = start; i < end; i++) scores[i] = history.getScore(moves[i]);
        // tryMove captures depth by reference, so the extension reaches the search below.
        if (end - start == 1) depth += SINGLE_REPLY_EXTENSION;
        midx = end;
        for (int32_t i = start; i < end; i++) {
            selectBest(moves.get(), scores.get(), i, end);
            if (tryMove(moves[i])) return result;
        }
    } else {
        // Winning and even captures by static exchange value.
        const int32_t capEnd = board.generateCaptures(moves.get(), start);
        assert(capEnd <= MOVE_STACK_SIZE);
        for (int32_t i = start; i < capEnd; i++) scores[i] = board.getSeeScore(moves[i]);
        // Raised before any recursion, so children generate above these captures and leave their
        // moves and scores intact.
        midx = capEnd;
        int32_t next = start;
        for (; next < capEnd; next++) {
            // Once the best remaining capture loses material, the rest are set aside in their
            // current order.
            int32_t best = next;
            for (int32_t i = next + 1; i < capEnd; i++) {
                if (scores[i] > scores[best]) best = i;
            }
            // With exchange values 300, 0 and -200, the first two are searched now and the third
            // waits until after the quiet moves.
            if (scores[best] < 0) break;
            std::swap(moves[next], moves[best]);
            std::swap(scores[next], scores[best]);
            if (tryMove(moves[next])) return result;
        }
        // Killers.
        const Move k1 = killers.getPrimary(ply);
        if (k1 != NO_MOVE) {
            if (Moves::isValid(k1, board) && tryMove(k1)) return result;
            const Move k2 = killers.getSecondary(ply);
            if (k2 != NO_MOVE && Moves::isValid(k2, board) && tryMove(k2)) return result;
        }
        // Quiet moves by history.
        int32_t quietEnd = capEnd;
        if (capEnd + MAX_GENERATED_MOVES <= MOVE_STACK_SIZE) {
            // Placed behind the captures, since the losing ones from next to capEnd are still to
            // be searched.
            quietEnd = board.generateNonCaptures(moves.get(), capEnd);
            assert(quietEnd <= MOVE_STACK_SIZE);
        }
        for (int32_t i = capEnd; i < quietEnd; i++) scores[i] = history.getScore(moves[i]);
        midx = quietEnd;
        for (int32_t i = capEnd; i < quietEnd; i++) {
            selectBest(moves.get(), scores.get(), i, quietEnd);
            if (tryMove(moves[i])) return result;
        }
        // Losing captures, in their order.
        for (int32_t i = next; i < capEnd; i++) {
            if (tryMove(moves[i])) return result;
        }
    }

    if (searched == 0) {
        pv.cut(ply);
        // Adding the ply makes a nearer mate worse for the side mated: -31998 at ply 1, -31996 at
        // ply 3.
        bestScore = inCheck ? MATED + ply : drawScore(board, alpha, beta);
    }
    if (!isCapture(bestMove)) history.apply(bestMove, depth >> 4);
    table.store(depth >> 4, bestScore, type, bestMove, ply);
    midx = start;
    return bestScore;
}

Score Seeker::qs(Score alpha, Score beta) {
    if (outOfTime()) return 0;
    const Score standPat = board.eval(alpha, beta);
    if (standPat > alpha) {
        // Standing pat is allowed because the side to move need not capture; a value above beta
        // ends the node.
        if (standPat > beta) return standPat;
        alpha = standPat;
    }
    Score best = standPat;
    const int32_t start = midx;
    if (start + MAX_GENERATED_MOVES > MOVE_STACK_SIZE) return standPat;

    int32_t end;
    if (board.isChecked()) {
        end = board.generateCheckEvasions(moves.get(), start);
        for (int32_t i = start; i < end; i++) scores[i] = history.getScore(moves[i]);
    } else {
        // Drops captures that cannot lift the score past alpha even with a margin of 150. With
        // alpha 500 and a stand-pat of 100 the exchange must win more than 250; with alpha at the
        // stand-pat it must win more than 0.
        const int32_t threshold = std::max(0, alpha - standPat - QS_MARGIN);
        end = board.generateQuies(moves.get(), start);
        for (int32_t i = start; i < end;) {
            const int32_t see = board.getSeeScore(moves[i]);
            if (see > threshold) {
                scores[i] = see;
                i++;
            } else {
                // The last move fills the gap and i stays, so that move is judged next.
                moves[i] = moves[--end];
            }
        }
    }
    assert(end <= MOVE_STACK_SIZE);
    if (end == start) return standPat;
    midx = end;
    for (int32_t i = start; i < end; i++) {
        selectBest(moves.get(), scores.get(), i, end);
        if (!board.doMove(moves[i])) continue;
        nodes++;
        const Score s = -qs(-beta, -alpha);
        board.undoMove();
        // outOfTime reports a stop only on the call that triggers it, so the flag is tested after
        // each child.
        if (stopped()) {
            midx = start;
            return 0;
        }
        if (s > best) {
            if (s >= beta) {
                midx = start;
                return s;
            }
            best = s;
            if (s > alpha) alpha = s;
        }
    }
    midx = start;
    return best;
}

int32_t Seeker::getFirstCutRatio() const {
    const int64_t c = cuts.load(std::memory_order_relaxed);
    // Percentage of cut-offs made by the first move searched, a measure of move ordering: 900 of
    // 1000 gives 90.
    return c == 0 ? 0 : static_cast<int32_t>(firstCuts.load(std::memory_order_relaxed) * 100 / c);
}

std::string Seeker::toString() const {
    const int64_t time = getTotalTime();
    const int64_t n = getTotalNodes();
    // Milliseconds are scaled to nodes per second: 5000000 nodes in 2500 ms give 2000000. Zero
    // time gives 0 instead of a division by zero.
    const int32_t speed = time == 0 ? 0 : static_cast<int32_t>(n * 1000 / time);
    return "Seeker tm." + Text::time(time, true) + " n." + Text::toSuffix(n, 1000, 10) + " spd." +
           Text::toSuffix(speed, 1000, 10) + " mo." + std::to_string(getFirstCutRatio()) + "% ";
}

}  // namespace tarnvale
