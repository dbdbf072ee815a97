/*
 * Pins the exact text of the board diagrams and of the move record. The drawing tests set the
 * global flag Text::USE_ANSI themselves and compare whole strings, built from shared row pieces
 * for the boxed form. The move record tests play moves and then read getMoveString, also after a
 * copy, an undone move and a pass. The last one reads a single board from several threads at once.
 */
#include <gtest/gtest.h>

#include "TestBoards.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/utils/Text.h"

using namespace tarnvale;
using tarnvale::test::boardOf;
using tarnvale::test::sq;

namespace {

// Saves the global ANSI flag before each test and puts it back afterwards, so a test may switch it
// without changing the output of later tests in the same process.
class BoardDrawing : public ::testing::Test {
  protected:
    void SetUp() override { saved = Text::USE_ANSI.load(); }
    void TearDown() override { Text::USE_ANSI = saved; }
    bool saved = true;
};

// The star marks the side to move: behind rank 1 for White, behind rank 8 for Black.
const std::string COMPACT_START =
    "  a b c d e f g h\n"
    "8 r n b q k b n r 8\n"
    "7 p p p p p p p p 7\n"
    "6 - - - - - - - - 6\n"
    "5 - - - - - - - - 5\n"
    "4 - - - - - - - - 4\n"
    "3 - - - - - - - - 3\n"
    "2 P P P P P P P P 2\n"
    "1 R N B Q K B N R 1 *\n"
    "  a b c d e f g h\n";

const std::string FILES = "    a   b   c   d   e   f   g   h\n";
const std::string FRAME = "  +---+---+---+---+---+---+---+---+\n";
const std::string EMPTY_ROW = "|   |   |   |   |   |   |   |   | ";

// One boxed rank with the frame line below it; the topmost frame has to be added by the caller.
// The cells must end in a space, as EMPTY_ROW does, because the right-hand rank label follows them
// directly.
std::string row(const std::string& rank, const std::string& cells, const std::string& note = "") {
    return rank + " " + cells + rank + note + "\n" + FRAME;
}

TEST_F(BoardDrawing, CompactDiagram) {
    Text::USE_ANSI = false;
    EXPECT_EQ(COMPACT_START, Board().toString());
    EXPECT_EQ(
        "  a b c d e f g h\n"
        "8 - - - - k - - - 8 *\n"
        "7 - - - - - - - - 7\n"
        "6 - - - - - - - - 6\n"
        "5 - - - - - - - - 5\n"
        "4 - - - - q - - - 4\n"
        "3 - - - - - - - - 3\n"
        "2 - - - - P - - - 2\n"
        "1 - - - - K - - - 1\n"
        "  a b c d e f g h\n",
        boardOf("4k3/8/8/8/4q3/8/4P3/4K3 b - - 0 1").toString());
}

// The escapes go around the white letters alone; black pieces, labels and the star stay plain.
TEST_F(BoardDrawing, CompactDiagramWithAnsi) {
    Text::USE_ANSI = true;
    EXPECT_EQ(
        "  a b c d e f g h\n"
        "8 - - - - k - - - 8 *\n"
        "7 - - - - - - - - 7\n"
        "6 - - - - - - - - 6\n"
        "5 - - - - - - - - 5\n"
        "4 - - - - q - - - 4\n"
        "3 - - - - - - - - 3\n"
        "2 - - - - \x1b[1mP\x1b[0m - - - 2\n"
        "1 - - - - \x1b[1mK\x1b[0m - - - 1\n"
        "  a b c d e f g h\n",
        boardOf("4k3/8/8/8/4q3/8/4P3/4K3 b - - 0 1").toString());
}

TEST_F(BoardDrawing, BoxedDiagram) {
    Text::USE_ANSI = false;
    // Stars around a letter mark a black piece here, so the sides stay distinct with ANSI off.
    const std::string black8 = "|*r*|*n*|*b*|*q*|*k*|*b*|*n*|*r*| ";
    const std::string black7 = "|*p*|*p*|*p*|*p*|*p*|*p*|*p*|*p*| ";
    const std::string white2 = "| P | P | P | P | P | P | P | P | ";
    const std::string white1 = "| R | N | B | Q | K | B | N | R | ";
    const std::string note = "    (white to move)";
    EXPECT_EQ(FILES + FRAME + row("8", black8) + row("7", black7) + row("6", EMPTY_ROW) +
                  row("5", EMPTY_ROW) + row("4", EMPTY_ROW) + row("3", EMPTY_ROW) +
                  row("2", white2) + row("1", white1, note) + FILES,
              Board().toNiceString());
    // Flipping reverses the order of the ranks only: files still run from a to h, and the note
    // stays with rank 1.
    EXPECT_EQ(FILES + FRAME + row("1", white1, note) + row("2", white2) + row("3", EMPTY_ROW) +
                  row("4", EMPTY_ROW) + row("5", EMPTY_ROW) + row("6", EMPTY_ROW) +
                  row("7", black7) + row("8", black8) + FILES,
              Board().toFlippedString());
}

TEST_F(BoardDrawing, BoxedDiagramWithAnsiAndBlackToMove) {
    Text::USE_ANSI = true;
    const Board b = boardOf("4k3/8/8/8/4q3/8/4P3/4K3 b - - 0 1");
    const std::string note = "    (black to move)";
    const std::string r8 = "|   |   |   |   |*k*|   |   |   | ";
    const std::string r4 = "|   |   |   |   |*q*|   |   |   | ";
    const std::string r2 = "|   |   |   |   | \x1b[1mP\x1b[0m |   |   |   | ";
    const std::string r1 = "|   |   |   |   | \x1b[1mK\x1b[0m |   |   |   | ";
    EXPECT_EQ(FILES + FRAME + row("8", r8, note) + row("7", EMPTY_ROW) + row("6", EMPTY_ROW) +
                  row("5", EMPTY_ROW) + row("4", r4) + row("3", EMPTY_ROW) + row("2", r2) +
                  row("1", r1) + FILES,
              b.toNiceString());
    EXPECT_EQ(FILES + FRAME + row("1", r1) + row("2", r2) + row("3", EMPTY_ROW) + row("4", r4) +
                  row("5", EMPTY_ROW) + row("6", EMPTY_ROW) + row("7", EMPTY_ROW) +
                  row("8", r8, note) + FILES,
              b.toFlippedString());
}

TEST_F(BoardDrawing, AnsiOffWritesNoEscapes) {
    Text::USE_ANSI = false;
    const Board b;
    for (const std::string& s : {b.toString(), b.toNiceString(), b.toFlippedString()}) {
        EXPECT_EQ(std::string::npos, s.find('\x1b'));
    }
    Text::USE_ANSI = true;
    const std::string nice = b.toNiceString();
    // Counts the opening code alone, which differs from the reset code, so one hit stands for one
    // white piece: 8 pawns and 8 others make 16.
    size_t count = 0;
    for (size_t i = nice.find("\x1b[1m"); i != std::string::npos; i = nice.find("\x1b[1m", i + 1)) {
        ++count;
    }
    EXPECT_EQ(16u, count);
}

// The third argument is the code of the moving piece: 1 is a white pawn and 2 a white knight, and
// adding 8 gives the black ones, 9 and 10.
Move e2e4() {
    return makeMove(sq("e2"), sq("e4"), 1);
}
Move e7e5() {
    return makeMove(sq("e7"), sq("e5"), 9);
}
Move g1f3() {
    return makeMove(sq("g1"), sq("f3"), 2);
}
Move b8c6() {
    return makeMove(sq("b8"), sq("c6"), 10);
}

TEST(MoveRecord, NumbersTheMovesSinceTheFirstState) {
    Board b;
    EXPECT_EQ("1.", b.getMoveString());
    ASSERT_TRUE(b.doMove(e2e4()));
    ASSERT_TRUE(b.doMove(e7e5()));
    ASSERT_TRUE(b.doMove(g1f3()));
    // Kept to show that writing the record leaves the board alone: same state object, same key,
    // same drawing.
    const BoardState* state = b.getState();
    const uint64_t key = b.getKey();
    const std::string drawn = b.toString();
    EXPECT_EQ("1. e4 e5 2. Nf3", b.getMoveString());
    EXPECT_EQ(state, b.getState());
    EXPECT_EQ(key, b.getKey());
    EXPECT_EQ(drawn, b.toString());
    // the board still takes its moves back
    b.undoMove();
    b.undoMove();
    b.undoMove();
    EXPECT_EQ(Board().getKey(), b.getKey());
    EXPECT_FALSE(b.canUndoMove());
}

TEST(MoveRecord, StartsFromTheDescribedPosition) {
    // The last FEN field is 2, so numbering starts there and not at 1.
    Board b = boardOf("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    ASSERT_TRUE(b.doMove(g1f3()));
    ASSERT_TRUE(b.doMove(b8c6()));
    EXPECT_EQ("2. Nf3 Nc6", b.getMoveString());
}

TEST(MoveRecord, EndsAtMovesThatWereNotRecorded) {
    Board b;
    ASSERT_TRUE(b.doMove(e2e4()));
    ASSERT_TRUE(b.doMove(e7e5()));
    // a copy cannot take back what was played before it
    Board copy(b);
    ASSERT_TRUE(copy.doMove(g1f3()));
    ASSERT_TRUE(copy.doMove(b8c6()));
    // The copy goes on counting from the two half-moves already played, so its first own move is
    // number 2.
    EXPECT_EQ("2. Nf3 Nc6", copy.getMoveString());
    // a pass leaves the earlier move of its state in place: it must not be taken back
    b.undoMove();
    // One half-move is left after the undo and the pass makes two, so the knight move is numbered
    // as White's second.
    b.doNullMove();
    ASSERT_TRUE(b.doMove(g1f3()));
    EXPECT_EQ("2. Nf3", b.getMoveString());
}

// getMoveString only reads the board: other threads may read it meanwhile.
TEST(MoveRecord, ConcurrentReaders) {
    Board b;
    ASSERT_TRUE(b.doMove(e2e4()));
    ASSERT_TRUE(b.doMove(e7e5()));
    const std::string expected = b.getMoveString();
    const std::string drawn = b.toString();
    std::vector<std::thread> readers;
    // Atomic because four threads may raise it at the same time.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (b.getMoveString() != expected || b.toString() != drawn) ++wrong;
                if (b.getAccurateScore() != b.getAccurateScore()) ++wrong;
            }
        });
    }
    // The lambdas hold references to b, wrong and the strings, so all threads must end before the
    // count is read and these locals go away.
    for (auto& r : readers) r.join();
    EXPECT_EQ(0, wrong);
}

}  // namespace
