/*
 * Checks the text made from one search report: a fixed-width row of depth, progress, time, nodes
 * and score, then the variation on its own line.
 */
#include "tarnvale/search/SearchResults.h"

#include <gtest/gtest.h>

#include "tarnvale/core/Board.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {
namespace {

std::string firstLine(const std::string& s) {
    // Without a newline, find returns npos and substr keeps the whole string.
    return s.substr(0, s.find('\n'));
}

TEST(SearchResultsTest, ResultRow) {
    Board board;
    const Move e2e4 = makeMove(12, 28, 1), e7e5 = makeMove(52, 36, 9);
    const SearchResults partial(1234, 123456, 5, 12, 20, e2e4, 35, {e2e4, e7e5});
    EXPECT_FALSE(partial.isPlyCompleted());
    EXPECT_EQ(partial.toString(board),
              " 5    (12/20)        1.23           123,456          35\n1. e4 e5");
    // All 20 of 20 root moves are done, so >>> replaces the move count; 65432 ms prints as
    // 1:05.43.
    const SearchResults complete(65432, 1234567, 5, 20, 20, e2e4, -12, {e2e4});
    EXPECT_TRUE(complete.isPlyCompleted());
    EXPECT_EQ(firstLine(complete.toString(board)),
              " 5 >>>            1:05.43         1,234,567         -12");
    const SearchResults mate(0, 1, 1, 1, 1, e2e4, 31998, {e2e4});
    // The score column starts at offset 43 and is 12 characters wide.
    EXPECT_EQ(firstLine(mate.toString(board)).substr(43), "          M1");
    EXPECT_EQ(partial.getPvLength(), 2);
    EXPECT_EQ(partial.getPvMove(1), e7e5);
    EXPECT_EQ(partial.getPvString(board, false), "e4 e5");
    EXPECT_EQ(board.getPly(), 0);
}

}  // namespace
}  // namespace tarnvale
