/*
 * Plays short games through the game record and checks that board, move list, clock, result and
 * PGN text stay in step. The fixture builds a board from a FEN, a game on that board and a clock
 * read from a text; moves come in as SAN, are parsed against the current position and go to the
 * game, which returns the result. Time passes when a test advances the manual clock, so the
 * millisecond figures are exact. The last test adds a watcher thread that shares the game's lock
 * and reports a forfeit once a move time is overstepped.
 */
#include "tarnvale/game/Game.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "ManualClock.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/game/NoTimeControl.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/game/TimeControlHandler.h"
#include "tarnvale/game/TimeControlListener.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;

// The game works on the fixture's own board, so tests can read the effect of a move straight from
// it. The board is declared before the game and therefore outlives it when the members are
// destroyed in reverse order.
class GameTest : public ::testing::Test {
  protected:
    // A game on the given position with a clock of the given text.
    void start(const char* fen, const char* clockText = "600") {
        // The position goes in before the game is built on the board: the PGN of a set-up game is
        // expected to show this starting position even after moves were played.
        board.setPosition(Position(fen));
        game = std::make_unique<Game>(board);
        tc = TimeControl::createInstance(clockText, clock);
        game->setTimeControl(tc);
    }
    void SetUp() override { start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); }

    Move parse(const char* san) { return Moves::parse(san, board); }
    // SAN has a meaning only in the current position, so the word is parsed just before it is
    // played.
    Result play(const char* san) { return game->makeMove(parse(san)); }
    void playAll(std::initializer_list<const char*> moves) {
        for (const char* m : moves) {
            SCOPED_TRACE(m);
            // A failed ASSERT leaves this helper but not the test that called it. It also requires
            // a void function, which is why no result is returned here.
            ASSERT_TRUE(play(m).getResult() == 0);
        }
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Board board;
    std::unique_ptr<Game> game;
    std::shared_ptr<TimeControl> tc;
};

TEST_F(GameTest, FoolsMateEndsTheGameAndStopsTheClock) {
    play("f3");
    // No clock runs before the first move, so f3 costs White nothing and starts Black's clock.
    // Black then spends 500 before e5 and 700 before the mate, 1200 in all, while g4 is played
    // without any time passing.
    EXPECT_TRUE(tc->isClockRunning());
    clock->advance(500);
    play("e5");
    play("g4");
    clock->advance(700);
    const Result result = play("Qh4");
    EXPECT_EQ(result.getResult(), 2);
    EXPECT_EQ(result.toString(), "0-1");
    EXPECT_EQ(result.getReason(), "black mates");
    EXPECT_FALSE(game->isInProgress());
    EXPECT_FALSE(tc->isClockRunning());
    EXPECT_EQ(tc->getTimeUsed(BLACK), 1200);
    EXPECT_EQ(tc->getTimeUsed(WHITE), 0);

    const uint64_t key = board.getKey();
    try {
        // The move word is built by hand, without the SAN parser. Squares count from a1 = 0 along
        // the ranks, so 8 is a2 and 16 is a3.
        game->makeMove(makeMove(8, 16, 1));  // a2-a3
        ADD_FAILURE() << "no error";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "game is no longer in progress");
    }
    // The refusal must come before the board or the record is touched: same key, and still the
    // four plies of the mate.
    EXPECT_EQ(board.getKey(), key);
    EXPECT_EQ(game->getMoveIndex(), 4);
}

TEST_F(GameTest, MateWithTheFirstMoveOfASetUpGame) {
    start("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const Result result = play("Ra8");
    EXPECT_EQ(result.getResult(), 1);
    EXPECT_EQ(result.getReason(), "white mates");
    EXPECT_FALSE(tc->isClockRunning());
    // The mating move is also the first move, so no time was ever counted and the full 600 seconds
    // remain.
    EXPECT_EQ(tc->getTimeLeft(WHITE), 600000);
}

struct Ending {
    const char* fen;
    std::initializer_list<const char*> moves;  // the last one ends the game
    int32_t result;
    const char* reason;
    bool announced;  // "RESULT=" on standard output
};

TEST_F(GameTest, EndsByStalemateAndTheThreeDrawRules) {
    // The queen on c7 takes a7, b7 and b8 from the king on a8 without giving check. In the
    // repetition row the starting position counts as the first occurrence, the fourth ply brings
    // the second and the eighth the third. Kxg2 leaves bare kings.
    const Ending endings[] = {
        {"k7/8/8/8/8/8/2Q5/7K w - - 0 1", {"Qc7"}, 3, "stalemate", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"},
         3,
         "threefold repetition",
         true},
        // idle 100 after the first move: the game goes on; 101 after the second
        {"7k/8/8/8/8/8/R7/7K w - - 99 80", {"Ra3", "Kg8"}, 3, "fifty moves rule", true},
        {"7k/8/8/8/8/8/6r1/6K1 w - - 0 1", {"Kxg2"}, 3, "insufficient material", true},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.reason);
        start(e.fen);
        // An initializer_list has no back(), so the last move is read through end(). Each row
        // therefore needs at least one move.
        const char* last = *(e.moves.end() - 1);
        for (auto it = e.moves.begin(); it + 1 != e.moves.end(); ++it) {
            ASSERT_TRUE(play(*it).getResult() == 0) << *it;
        }
        ::testing::internal::CaptureStdout();
        // Only the ending move is played while output is captured, so the text compared below
        // comes from that move alone.
        const Result result = play(last);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.getResult(), e.result);
        EXPECT_EQ(result.getReason(), e.reason);
        EXPECT_EQ(out, e.announced ? "RESULT=1/2-1/2\n" : "");
        EXPECT_FALSE(tc->isClockRunning());
        EXPECT_FALSE(game->isInProgress());
    }
}

TEST_F(GameTest, KingAndBishopAgainstKingPlaysOn) {
    start("7k/8/8/8/8/8/6r1/4B1K1 w - - 0 1");
    // The same capture as in the insufficient material row above, but here a white bishop remains
    // on e1 and the result stays 0.
    EXPECT_EQ(play("Kxg2").getResult(), 0);
    EXPECT_TRUE(tc->isClockRunning());
}

TEST_F(GameTest, AcceptsEnPassantCastlingAndPromotionWords) {
    start("r3k3/6P1/8/3pP3/8/8/8/4K2R w Kq d6 0 1");
    // exd6 takes the pawn on d5 in passing, since the FEN names d6 as the en passant square. Kb8
    // hands the move back to White for the promotion, and the five plies give index 5.
    playAll({"exd6", "O-O-O", "O-O", "Kb8"});
    playAll({"g8=N"});
    EXPECT_EQ(game->getMoveIndex(), 5);
    EXPECT_EQ(board.getPiece(62), 2);  // a white knight on g8
}

TEST_F(GameTest, IllegalMovesChangeNothing) {
    start("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    const uint64_t key = board.getKey();
    try {
        // 4 is e1 and 11 is d2. The king may move that way, but the rook on e2 covers d2, so the
        // move fails on legality and not on its shape.
        game->makeMove(makeMove(4, 11, 3));  // Ke1-d2 into the rook's rank
        ADD_FAILURE() << "no error";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "move Kd2$ is illegal");
    }
    // A word that does not fit the board at all: a knight from a square holding a rook.
    EXPECT_THROW(game->makeMove(makeMove(0, 63, 2)), InvalidArgumentError);
    EXPECT_EQ(board.getKey(), key);
    EXPECT_EQ(board.getSide(), WHITE);
    EXPECT_FALSE(board.canUndoMove());
    EXPECT_TRUE(game->getMoveHistory().empty());
    EXPECT_FALSE(tc->isClockRunning());
}

TEST_F(GameTest, AFailingClockStepLeavesNoMoveBehind) {
    // White is to move while Black's clock runs, so the game's clock step throws. The move must
    // then be gone from both the board and the history, or the two would disagree with the clock.
    tc->startClock(BLACK);  // the wrong side's clock runs
    const uint64_t key = board.getKey();
    try {
        play("e4");
        ADD_FAILURE() << "no error";
    } catch (const IllegalStateError& e) {
        EXPECT_STREQ(e.what(), "clock is running for oppenent");
    }
    EXPECT_EQ(board.getKey(), key);
    EXPECT_FALSE(board.canUndoMove());
    EXPECT_EQ(game->getMoveIndex(), 0);
    EXPECT_TRUE(game->getMoveHistory().empty());
    // With the clock stopped the same move is accepted, and index 1 shows that the failed try was
    // not counted.
    tc->stopClock();
    EXPECT_EQ(play("e4").getResult(), 0);
    EXPECT_EQ(game->getMoveIndex(), 1);
}

TEST_F(GameTest, TakeBackAndRedoMoveTheCursorAndTheClock) {
    start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "300+5");
    EXPECT_FALSE(game->takeBackOneMove());
    EXPECT_FALSE(game->redoOneMove());
    const Move e4 = parse("e4");
    play("e4");
    clock->advance(1000);
    const Move e5 = parse("e5");
    play("e5");  // Black earns the increment
    clock->advance(2000);
    play("Nf3");  // White earns it too
    EXPECT_EQ(tc->getTimeLeft(WHITE), 300000 - 2000 + 5000);

    ASSERT_TRUE(game->takeBackOneMove());
    // 303000 less the increment of 5000. The 2000 White spent on the move are not given back.
    EXPECT_EQ(tc->getTimeLeft(WHITE), 298000);  // the increment goes with the move
    clock->advance(300);
    EXPECT_EQ(tc->getTimeLeft(WHITE), 297700);  // White's clock runs again
    ASSERT_TRUE(game->takeBackOneMove());
    EXPECT_EQ(board.getSide(), BLACK);
    EXPECT_EQ(game->getMoveIndex(), 1);
    // Taking back moves the cursor from 3 to 1 but keeps the three moves in the list; redo depends
    // on them.
    EXPECT_EQ(game->getMoveHistory().size(), 3u);

    // Redo replays the taken-back moves in their order.
    ASSERT_TRUE(game->redoOneMove());
    ASSERT_TRUE(game->redoOneMove());
    EXPECT_FALSE(game->redoOneMove());
    EXPECT_EQ(game->getMoveIndex(), 3);
    // A state holds the move that was played from it. The top state follows Nf3, the one below it
    // holds Nf3, and the next one holds e5.
    EXPECT_EQ(board.getState()->previous->previous->move, e5);
    EXPECT_EQ(board.getSide(), BLACK);
    EXPECT_TRUE(tc->isClockRunning());

    // A new move after two take-backs overwrites the rest.
    ASSERT_TRUE(game->takeBackOneMove());
    ASSERT_TRUE(game->takeBackOneMove());
    // Parsed before it is played, because afterwards the word would be read in a different
    // position.
    const Move d5 = parse("d5");
    play("d5");
    // d5 takes the place of e5, and Nf3 is dropped as well, since it belonged to the old line.
    // Nothing is left to redo.
    EXPECT_EQ(game->getMoveHistory(), (std::vector<Move>{e4, d5}));
    EXPECT_EQ(game->getMoveIndex(), 2);
    EXPECT_FALSE(game->redoOneMove());
}

TEST_F(GameTest, TakeBackReopensAFinishedGameAndRedoClosesItAgain) {
    playAll({"f3", "e5", "g4"});
    play("Qh4");
    ASSERT_TRUE(game->takeBackOneMove());
    EXPECT_TRUE(game->isInProgress());
    EXPECT_EQ(game->getResult().getReason(), "black mates");  // the reason text stays
    ASSERT_TRUE(game->redoOneMove());
    EXPECT_EQ(game->getResult().getResult(), 2);
    EXPECT_FALSE(tc->isClockRunning());

    // A replayed draw is announced and decided as when it was played.
    start("7k/8/8/8/8/8/6r1/6K1 w - - 0 1");
    ::testing::internal::CaptureStdout();
    play("Kxg2");
    ASSERT_TRUE(game->takeBackOneMove());
    ASSERT_TRUE(game->redoOneMove());
    // One line for the move as played and one for the redo; the take-back between them prints
    // nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "RESULT=1/2-1/2\nRESULT=1/2-1/2\n");
    EXPECT_EQ(game->getResult().getReason(), "insufficient material");
}

TEST_F(GameTest, TimeForfeitNamesTheLoser) {
    game->notifyTimeForfeit(BLACK);
    EXPECT_EQ(game->getResult().getResult(), 1);
    EXPECT_EQ(game->getResult().getReason(), "black forfeits time");
    // The second call replaces the first result: a forfeit is recorded as told, without asking
    // whether the game is still in progress or whose clock ran out.
    game->notifyTimeForfeit(WHITE);
    EXPECT_EQ(game->getResult().getResult(), 2);
    EXPECT_EQ(game->getResult().getReason(), "white forfeits time");
    EXPECT_THROW(play("e4"), InvalidArgumentError);
    game->reset();
    EXPECT_TRUE(game->isInProgress());
}

// The PGN tags that come before Result, with their unknown values. Result is left out because it
// differs between the tests, which append it themselves.
constexpr const char* ROSTER =
    "[Event \"?\"]\n"
    "[Site \"?\"]\n"
    "[Date \"????.??.??\"]\n"
    "[Round \"?\"]\n"
    "[White \"?\"]\n"
    "[Black \"?\"]\n";

TEST_F(GameTest, PgnOfAFreshGameHasNoOptionalTags) {
    Board fresh;
    const Game plain(fresh);
    // No clock was set, so there is no TimeControl tag, and the movetext has its first move number
    // even without a move.
    EXPECT_EQ(plain.toString(), std::string(ROSTER) + "[Result \"*\"]\n\n1. *");
}

TEST_F(GameTest, PgnOfAShortGameWithClockAndEscapedName) {
    Player white;
    // The name holds two quotes and one backslash; in the PGN each of them gets a backslash in
    // front.
    white.setName("Joe \"The \\ Hammer\"");
    game->setPlayer(WHITE, white);
    Player black;
    black.setName("Tarnvale 0.2.42");
    game->setPlayer(BLACK, black);
    game->setEvent("Club night");
    Date date;
    date.setYear(2024);
    date.setMonth(3);
    date.setDay(9);
    game->setDate(date);
    game->setTimeControl(TimeControl::createInstance("300+5", clock));
    playAll({"e4", "e5", "Nf3"});
    EXPECT_EQ(game->toString(),
              "[Event \"Club night\"]\n"
              "[Site \"?\"]\n"
              "[Date \"2024.03.09\"]\n"
              "[Round \"?\"]\n"
              "[White \"Joe \\\"The \\\\ Hammer\\\"\"]\n"
              "[Black \"Tarnvale 0.2.42\"]\n"
              "[Result \"*\"]\n"
              "[TimeControl \"300+5\"]\n"
              "\n"
              "1. e4 e5 2. Nf3 *");

    game->setTimeControl(std::make_shared<NoTimeControl>(clock));
    EXPECT_NE(game->toString().find("[TimeControl \"-\"]\n"), std::string::npos);
    // A time per move clock writes no tag at all, unlike the missing clock above, which writes
    // "-".
    game->setTimeControl(TimeControl::createInstance("<10", clock));
    EXPECT_EQ(game->toString().find("TimeControl"), std::string::npos);
}

TEST_F(GameTest, PgnOfASetUpGameCarriesItsPosition) {
    // The "<10" clock keeps the TimeControl tag out, so SetUp follows Result directly.
    start("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "<10");
    play("Ra8");
    EXPECT_EQ(game->toString(), std::string(ROSTER) +
                                    "[Result \"1-0\"]\n"
                                    "[SetUp \"1\"]\n"
                                    "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n"
                                    "\n"
                                    "1. Ra8# 1-0");
}

TEST_F(GameTest, PgnMovetextIsWrappedAt79Columns) {
    playAll({"e4",  "e5", "Nf3", "Nc6", "Bb5", "a6",  "Ba4", "Nf6", "O-O", "Be7",
             "Re1", "b5", "Bb3", "d6",  "c3",  "O-O", "h3",  "Nb8", "d4",  "Nbd7"});
    const std::string pgn = game->toString();
    // The first empty line ends the tags, and + 2 steps over it. The first text line has 77
    // columns; " O-O" would bring it to 81, so the break comes before that word, between a move
    // number's two halves.
    EXPECT_EQ(pgn.substr(pgn.find("\n\n") + 2),
              "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3\n"
              "O-O 9. h3 Nb8 10. d4 Nbd7 *");
}

// Plays the game's loser out on time, as the engine does when told.
class Forfeits : public TimeControlListener {
  public:
    // Keeps a reference, so the game must outlive the listener.
    explicit Forfeits(Game& game) : game(game) {}
    void timeout() override {
        {
            // One lock covers reading the side to move and recording its forfeit, so no move can
            // slip in between. The mutex is recursive, so this also works on a thread that already
            // holds it.
            std::lock_guard<std::recursive_mutex> lock(game.getMutex());
            game.notifyTimeForfeit(game.getBoard().getSide());
        }
        // Counted after the forfeit is recorded: a test that sees the count go up can rely on the
        // result being there.
        ++count;
    }
    Game& game;
    std::atomic<int> count{0};
};

TEST_F(GameTest, WatcherForfeitsTheSideToMoveWhileMovesArePlayed) {
    start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "<1");
    // Declared before the handler, so the listener is still alive while the handler is destroyed.
    Forfeits listener(*game);
    TimeControlHandler handler([this] { return board.getSide(); }, game->getMutex(),
                               game->getTimeControl(), listener, 1ms);
    handler.start();
    // Moves and take-backs race with the watcher; no clock oversteps here.
    for (int i = 0; i < 50; ++i) {
        // Both moves are taken back in each round, so the same two words stay legal. The manual
        // clock stands still meanwhile, so nobody can overstep.
        playAll({"Nf3", "Nf6"});
        ASSERT_TRUE(game->takeBackOneMove());
        ASSERT_TRUE(game->takeBackOneMove());
    }
    EXPECT_EQ(listener.count.load(), 0);
    play("e4");
    // One millisecond more than the move time, because exactly 0 left is not yet a forfeit.
    clock->advance(1001);  // Black's move time is over
    // Waits for the watcher in real time, but gives up after 5000 short sleeps so that a missing
    // report fails the test and does not hang it.
    for (int i = 0; i < 5000 && listener.count.load() == 0; ++i) std::this_thread::sleep_for(1ms);
    handler.stop();
    EXPECT_EQ(listener.count.load(), 1);
    EXPECT_EQ(game->getResult().getResult(), 1);
    EXPECT_EQ(game->getResult().getReason(), "black forfeits time");
    EXPECT_FALSE(tc->isClockRunning());
}

}  // namespace
}  // namespace tarnvale
