/*
 * Holds a snapshot of the search and formats it as text. The variation is stored as moves and
 * becomes text only on request, which is why the formatting methods need a board standing at the
 * position where the variation starts.
 */
#include "tarnvale/search/SearchResults.h"

#include <span>
#include <utility>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Scores.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

SearchResults::SearchResults(int64_t time, int64_t nodes, int32_t depth, int32_t movesDone,
                             int32_t movesTotal, Move move, Score score, std::vector<Move> pv)
    : depth(depth),
      time(time),
      nodes(nodes),
      movesDone(movesDone),
      movesTotal(movesTotal),
      move(move),
      score(score),
      pv(std::move(pv)) {}

std::string SearchResults::getPvString(Board& board, bool numbered) const {
    if (pv.empty()) return "";
    return Moves::toPvString(std::span<const Move>(pv), board, numbered);
}

std::string SearchResults::toString(Board& board) const {
    std::string s;
    s.reserve(192);
    s += Text(depth, 2).right().toString();
    // A closed iteration shows a marker, an open one its progress such as "(3/35)". Both take 11
    // characters so that the following columns line up.
    if (isPlyCompleted()) {
        s += " >>>       ";
    } else {
        std::string count = "(";
        count += std::to_string(movesDone);
        count += '/';
        count += std::to_string(movesTotal);
        count += ')';
        s += "  ";
        // Nine characters hold two three-digit counts with their slash and brackets.
        s += Text(std::move(count), 9).right().toString();
    }
    s += Text(Text::time(time, true), 12).right().toString();
    s += Text(Text::chunk(nodes), 18).right().toString();
    s += Text(Scores::toString(score), 12).right().toString();
    s += "\n";
    // The variation starts on its own line, so the width of 79 applies to it alone.
    s += Text::applyLineBreaks(getPvString(board, true), 79);
    return s;
}

}  // namespace tarnvale
