// Commands that arrive while the engine thinks or ponders, sent to the program as a process:
// the move that must come (or must not), and that the engine answers the next move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MoveText.h"
#include "ProgramDriver.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/utils/Text.h"

using tarnvale::Board;
using tarnvale::Move;
using tarnvale::test::coordinates;
using tarnvale::test::ProgramDriver;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

namespace {

// Bounds that only guard against hangs: the sanitizer builds are several times slower.
constexpr auto LONG = 20s;

int64_t msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// ---- the test's own board

// The legal move the text (SAN or coordinates) names, if any.
std::optional<Move> legalMove(Board& board, const std::string& text) {
    Move parsed;
    try {
        parsed = tarnvale::Moves::parse(text, board);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Move moves[256];
    const int n = board.generateLegalMoves(moves, 0);
    for (int i = 0; i < n; ++i) {
        if (moves[i] == parsed) return parsed;
    }
    return std::nullopt;
}

bool play(Board& board, const std::string& text) {
    const std::optional<Move> m = legalMove(board, text);
    return m && board.doMove(*m);
}

std::string firstLegalMove(Board& board) {
    Move moves[256];
    return board.generateLegalMoves(moves, 0) > 0 ? coordinates(moves[0]) : "";
}

Board boardOf(const std::string& fen) {
    Board b;
    b.setPosition(tarnvale::Position(fen));
    return b;
}

// The diagram as the console shows it with ANSI off.
std::string diagram(const Board& board) {
    const bool ansi = tarnvale::Text::USE_ANSI.exchange(false);
    std::string s = board.toNiceString();
    tarnvale::Text::USE_ANSI.store(ansi);
    return s;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// ---- xboard

bool isThinkingLine(const std::string& line) {
    return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
}

// Lines a GUI gets besides replies: thinking lines and the clock line.
bool isQuietLine(const std::string& line) {
    return isThinkingLine(line) || line.rfind("time -> ", 0) == 0;
}

// One xboard session after "xboard", "protover 2", "new", with the test's board of the game.
class Xboard {
  public:
    Xboard() : p({"-t", "64k"}) {
        p.send("xboard");
        p.send("protover 2");
        p.send("new");
        EXPECT_EQ("feature done=1", p.readUntil("feature done=1", LONG).back());
    }

    void send(const std::string& line) {
        p.send(line);
        sent = Clock::now();
    }

    void setBoard(const std::string& fen) {
        send("setboard " + fen);
        board = boardOf(fen);
    }

    // A user move, played on the test board; empty: the board's first legal move.
    void user(std::string move) {
        if (move.empty()) move = firstLegalMove(board);
        ASSERT_TRUE(play(board, move)) << "the test's move " << move;
        send(move);
    }

    void takeBack(const std::string& command) {
        send(command);
        for (int i = command == "remove" ? 2 : 1; i > 0; --i) board.undoMove();
    }

    // The engine's move, legal on the test board and played there; it comes at least minMs
    // and at most maxMs after the last line sent.
    std::string engineMove(int64_t minMs = 0, int64_t maxMs = -1) {
        const auto end = Clock::now() + (stalled ? 0s : LONG);
        while (Clock::now() < end) {
            const std::optional<std::string> line = p.readLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
            if (!line) break;
            if (line->rfind("move ", 0) == 0) {
                const std::string move = line->substr(5);
                EXPECT_GE(msSince(sent), minMs) << "move " << move << " came at once";
                if (maxMs >= 0) {
                    EXPECT_LE(msSince(sent), maxMs) << "move " << move << " came late";
                }
                EXPECT_TRUE(play(board, move)) << "illegal engine move " << move;
                return move;
            }
            expectQuiet(*line);
        }
        ADD_FAILURE() << "no engine move";
        stalled = true;
        return "";
    }

    void noMoveFor(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return;
            const std::optional<std::string> line = p.readLine(left);
            if (!line) return;
            EXPECT_NE(0u, line->rfind("move ", 0)) << "unexpected " << *line;
            if (line->rfind("move ", 0) != 0) expectQuiet(*line);
        }
    }

    // "ping" as a barrier: the replies before its pong, thinking and clock lines aside.
    Lines replies() {
        const std::string pong = "pong " + std::to_string(++pings);
        send("ping " + std::to_string(pings));
        Lines lines;
        for (const std::string& line : p.readUntil(pong, stalled ? 0s : LONG)) {
            if (line != pong && !isQuietLine(line)) lines.push_back(line);
        }
        if (!lines.empty() && lines.back().starts_with("<missing")) stalled = true;
        return lines;
    }

    void expectReply(const Lines& expected) { EXPECT_EQ(expected, replies()); }

    // "hint": the hinted move, legal on the test board.
    std::string hint() {
        send("hint");
        const Lines lines = replies();
        if (lines.size() != 1 || lines[0].rfind("Hint: ", 0) != 0) {
            ADD_FAILURE() << "no hint: " << ::testing::PrintToString(lines);
            return "";
        }
        const std::string san = lines[0].substr(6);
        EXPECT_TRUE(legalMove(board, san)) << "hint " << san;
        return san;
    }

    void quit() {
        send("quit");
        EXPECT_EQ(0, p.waitExit(LONG));
    }

    ProgramDriver p;
    Board board;

  private:
    // Every other line is a fault: "error: ..." or a refusal of a legal command.
    void expectQuiet(const std::string& line) { EXPECT_TRUE(isQuietLine(line)) << line; }

    Clock::time_point sent = Clock::now();
    int pings = 0;
    bool stalled = false;  // once an answer failed to come, the later ones are not waited for
};

// Scripts of commands and the engine's answers, each in a fresh session.
enum class Do {
    SEND,      // a command
    SETBOARD,  // "setboard FEN", the test board set up alike
    USER,      // a user move; empty: the first legal one
    BACK,      // "undo" or "remove", taken back on the test board too
    MOVE,      // the engine's move comes and is legal; within ms when ms is given
    NO_MOVE,   // no move comes for ms
    REPLY,     // the replies since the last barrier: none, or the one text
    HINT,      // "hint" names a legal move
    CLOSE,     // end of input
    QUIT,      // "quit": exit status 0 (a sanitizer report makes it non-zero)
};

struct Step {
    Do what;
    std::string text = "";
    int ms = 0;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// The steps, no move for a second, then "time" and "otim" of a 5-second game and "go": one move
// on those times.
std::vector<Step> thenTimesAndGo(std::vector<Step> steps) {
    steps.insert(steps.end(), {{Do::NO_MOVE, "", 1000},
                               {Do::SEND, "time 500"},
                               {Do::SEND, "otim 500"},
                               {Do::SEND, "go"},
                               {Do::MOVE, "", 2500},
                               {Do::NO_MOVE, "", 1000}});
    return steps;
}

const std::vector<Script> SCRIPTS = {
    // A take-back past the engine's move and pondering turned on: the program stays sound, answers
    // the next move and exits cleanly.
    {"hint_remove_after_a_promotion_race",
     {{Do::SEND, "easy"},
      {Do::SEND, "sd 2"},
      {Do::SETBOARD, "3k4/8/2P5/8/8/7K/p7/8 w - - 0 1"},
      {Do::SEND, "force"},
      {Do::USER, "c6c7"},
      {Do::USER, "d8c8"},
      {Do::SEND, "go"},
      {Do::MOVE},
      {Do::HINT},
      {Do::BACK, "remove"},
      {Do::SEND, "hard"},
      {Do::REPLY},
      {Do::USER},
      {Do::MOVE},
      {Do::REPLY},
      {Do::QUIT}}},
    // The think for black is dropped; the engine takes white and answers black's move.
    {"playother_while_thinking",
     {{Do::SEND, "st 3"},
      {Do::USER, "e2e4"},
      {Do::SEND, "playother"},
      {Do::NO_MOVE, "", 2000},
      {Do::USER, "e7e5"},
      {Do::MOVE}}},
    // The engine plays white with black to move: no move until black has moved.
    {"white_after_undo_in_force_mode",
     {{Do::SEND, "st 2"},
      {Do::SEND, "force"},
      {Do::USER, "e2e4"},
      {Do::USER, "e7e5"},
      {Do::BACK, "undo"},
      {Do::SEND, "white"},
      {Do::NO_MOVE, "", 2500},
      {Do::USER, "e7e6"},
      {Do::MOVE}}},
    // "go" for the side already thought about: one move, and white stays the user's.
    {"go_while_thinking",
     {{Do::SEND, "level 0 5 0"},
      {Do::SEND, "time 3000"},
      {Do::SEND, "otim 3000"},
      {Do::USER, "e2e4"},
      {Do::SEND, "go"},
      {Do::MOVE},
      {Do::NO_MOVE, "", 2000},
      {Do::USER},
      {Do::MOVE}}},
    // Colours, set-up positions and clocks in other orders than xboard's: "white", "black" and
    // "setboard" wait for "go", which thinks on the times given by then (a 5-second game: about
    // 0.2 s a move, 0.4 s at most).
    {"white_then_times_then_go", thenTimesAndGo({{Do::SEND, "level 0 0:05 0"},
                                                 {Do::SEND, "post"},
                                                 {Do::SEND, "hard"},
                                                 {Do::SEND, "white"}})},
    {"setboard_then_times_then_go",
     thenTimesAndGo(
         {{Do::SEND, "level 0 0:05 0"},
          {Do::SETBOARD, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"}})},
    {"setboard_then_force_then_a_move",
     {{Do::SEND, "level 40 0:05 0"},
      {Do::SEND, "time 10"},
      {Do::SETBOARD, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {Do::SEND, "force"},
      {Do::USER, "e7e5"},
      {Do::REPLY},
      {Do::NO_MOVE, "", 500}}},
    // xboard's own orders give one move.
    {"xboard_colours_then_go",
     {{Do::SEND, "black"},
      {Do::SEND, "time 3000"},
      {Do::SEND, "otim 3000"},
      {Do::SEND, "white"},
      {Do::SEND, "go"},
      {Do::MOVE},
      {Do::NO_MOVE, "", 1500},
      {Do::REPLY}}},
    {"xboard_setboard_then_go",
     {{Do::SEND, "force"},
      {Do::SETBOARD, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {Do::SEND, "white"},
      {Do::SEND, "time 3000"},
      {Do::SEND, "otim 3000"},
      {Do::SEND, "black"},
      {Do::SEND, "go"},
      {Do::MOVE},
      {Do::NO_MOVE, "", 1500},
      {Do::REPLY}}},
    // The end of input lets a think for the engine's own move finish.
    {"end_of_input_while_thinking",
     {{Do::SEND, "st 1"}, {Do::USER, "e2e4"}, {Do::CLOSE}, {Do::MOVE}}},
};

void PrintTo(const Script& s, std::ostream* os) {
    *os << s.name;
}

class CommandRacesXboard : public ::testing::TestWithParam<Script> {};

TEST_P(CommandRacesXboard, Script) {
    Xboard x;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " " + s.text);
        switch (s.what) {
            case Do::SEND:
                x.send(s.text);
                break;
            case Do::SETBOARD:
                x.setBoard(s.text);
                break;
            case Do::USER:
                x.user(s.text);
                break;
            case Do::BACK:
                x.takeBack(s.text);
                break;
            case Do::MOVE:
                x.engineMove(0, s.ms > 0 ? s.ms : -1);
                break;
            case Do::NO_MOVE:
                x.noMoveFor(std::chrono::milliseconds(s.ms));
                break;
            case Do::REPLY:
                x.expectReply(s.text.empty() ? Lines{} : Lines{s.text});
                break;
            case Do::HINT:
                x.hint();
                break;
            case Do::CLOSE:
                x.p.closeInput();
                break;
            case Do::QUIT:
                x.quit();
                break;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(CommandRaces, CommandRacesXboard, ::testing::ValuesIn(SCRIPTS),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             return std::string(info.param.name);
                         });

// The hint H after the engine's first move, pondered on, then taken back: H played in the start
// position is thought about afresh, not answered from the pondering on the other position.
TEST(CommandRaces, HintedMovePlayedAfterRemove) {
    for (const char* first : {"e2e3", "d2d3", "g1f3", "b1c3", "c2c3"}) {
        SCOPED_TRACE(first);
        Xboard x;
        x.send("hard");
        x.send("level 0 5 0");
        x.send("time 3000");
        x.send("otim 3000");
        x.user(first);
        x.engineMove();
        const std::string hint = x.hint();
        Board start;
        const std::optional<Move> again = legalMove(start, hint);
        if (!again) continue;  // not a move of the start position: try another first move
        std::this_thread::sleep_for(1500ms);
        x.takeBack("remove");
        x.send("time 3000");
        x.send("otim 3000");
        x.expectReply({});
        // The target is a second; a search ends past half of it.
        x.user(coordinates(*again));
        x.engineMove(350);
        x.user("");
        x.engineMove();
        return;
    }
    GTEST_SKIP() << "no hint was a move of the start position";
}

// Counters set up at the end of their 32-bit range go on counting: move numbers never turn
// negative, and the fifty-move rule still ends the game.
TEST(CommandRaces, SetUpCountersNeverWrap) {
    Xboard x;
    x.send("st 1");
    x.send("force");
    x.setBoard("4k3/8/8/8/8/8/8/4KQ2 w - - 0 1073741824");
    x.send("go");
    bool numbered = false;
    for (;;) {
        const std::optional<std::string> line = x.p.readLine(LONG);
        ASSERT_TRUE(line.has_value()) << "no engine move";
        if (line->rfind("move ", 0) == 0) break;
        EXPECT_EQ(std::string::npos, line->find("-10737")) << *line;
        numbered |= line->find(" 1073741824. ") != std::string::npos;
    }
    EXPECT_TRUE(numbered);
    x.setBoard("4k3/8/8/8/8/8/8/4KQ2 w - - 2147483647 1");
    x.send("go");
    const Lines lines = x.p.readUntil("1/2-1/2 {fifty moves rule}", LONG);
    EXPECT_EQ("1/2-1/2 {fifty moves rule}", lines.back());
}

// "xboard", "hard", end of input: the ponder search stops and the process idles.
TEST(CommandRaces, EndOfInputStopsPondering) {
    ProgramDriver p({"-t", "64k"});
    p.send("xboard");
    p.send("hard");
    p.sync(1, LONG);
    const long hz = ::sysconf(_SC_CLK_TCK);
    long before = p.cpuTicks();
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(p.cpuTicks() - before, hz / 10) << "no ponder search to stop";
    p.closeInput();
    std::this_thread::sleep_for(500ms);
    before = p.cpuTicks();
    std::this_thread::sleep_for(2s);
    EXPECT_LE(p.cpuTicks() - before, hz / 10) << "still busy after the end of input";
    EXPECT_EQ(-1, p.waitExit(0ms)) << "the process keeps running until killed";
}

// ---- console

std::string tempLogName() {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("tarnvale_races_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
             ".log"))
        .string();
}

bool endsWithPrompt(const std::string& s) {
    return s.ends_with("white> ") || s.ends_with("black> ");
}

// The console front end with ANSI off; its output, prompts included, is read from its log.
class Console {
  public:
    Console() : log(tempLogName()), p({"-T", "-a", "-t", "64k", "-l", log}) { waitForPrompt(); }
    ~Console() { std::filesystem::remove(log); }

    void send(const std::string& line) { p.send(line); }

    // The output since the last wait once it satisfies done, or what came when the time runs
    // out (the test fails then).
    std::string waitUntil(const std::function<bool(const std::string&)>& done,
                          std::chrono::milliseconds limit = LONG) {
        const auto end = Clock::now() + limit;
        for (;;) {
            const std::string fresh = text().substr(read);
            if (done(fresh)) {
                read += fresh.size();
                return fresh;
            }
            if (stalled || Clock::now() > end) {
                ADD_FAILURE() << "timed out; output so far:\n" << fresh;
                stalled = true;
                read += fresh.size();
                return fresh;
            }
            // Standard output is drained so the program never blocks on it.
            while (p.readLine(1ms)) {
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    std::string waitFor(const std::string& part, std::chrono::milliseconds limit = LONG) {
        return waitUntil([&](const std::string& s) { return s.find(part) != std::string::npos; },
                         limit);
    }

    std::string waitForPrompt(std::chrono::milliseconds limit = LONG) {
        return waitUntil(endsWithPrompt, limit);
    }

    // The engine's move shown and the prompt after it.
    std::string waitForMove() {
        return waitUntil([](const std::string& s) {
            return s.find("my move is ") != std::string::npos && endsWithPrompt(s);
        });
    }

    // The command and its output up to the prompt.
    std::string command(const std::string& line, std::chrono::milliseconds limit = LONG) {
        send(line);
        return waitForPrompt(limit);
    }

    // Everything the program writes for the span.
    std::string outputFor(std::chrono::milliseconds span) {
        const auto end = Clock::now() + span;
        return waitUntil([&](const std::string&) { return Clock::now() >= end; }, span + LONG);
    }

    void setThinkSeconds(int s) {
        command("tc -");
        command("st " + std::to_string(s));
        command("tt " + std::to_string(s));
    }

    std::string log;
    ProgramDriver p;

  private:
    // The log without its three header lines.
    std::string text() const {
        std::ifstream in(log, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = 0;
        for (int line = 0; line < 3 && at != std::string::npos; ++line) {
            at = s.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        return at == std::string::npos ? "" : s.substr(at);
    }

    size_t read = 0;
    bool stalled = false;  // once an answer failed to come, the later ones are not waited for
};

// The SAN of each "my move is" in the text, in order.
Lines shownMoves(const std::string& text) {
    Lines moves;
    const std::string mark = "my move is ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        moves.push_back(text.substr(from, text.find('\n', from) - from));
    }
    return moves;
}

// The moves of the "[engine: pondering on X]" notices in the text.
Lines ponderedOn(const std::string& text) {
    Lines moves;
    const std::string mark = "[engine: pondering on ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        moves.push_back(text.substr(from, text.find(']', from) - from));
    }
    return moves;
}

// The moves shown are legal in turn on the board.
void playShown(Board& board, const std::string& text) {
    for (const std::string& san : shownMoves(text)) {
        EXPECT_TRUE(play(board, san)) << "illegal engine move " << san << " in:\n" << text;
    }
}

// "playother" while the engine thinks for black: no move; it plays white and answers black.
TEST(CommandRaces, ConsolePlayotherWhileThinking) {
    Console c;
    c.setThinkSeconds(1);
    Board board;
    play(board, "e4");
    c.send("e4");
    c.send("playother");
    std::string shown = c.waitForPrompt();
    shown += c.outputFor(1500ms);
    EXPECT_EQ(0u, count(shown, "my move is")) << shown;
    EXPECT_TRUE(shown.ends_with("black> ")) << shown;
    play(board, "e5");
    c.send("e5");
    shown = c.waitForMove();
    ASSERT_EQ(1u, shownMoves(shown).size()) << shown;
    playShown(board, shown);
    EXPECT_TRUE(shown.ends_with("black> ")) << shown;
}

// "go" while the engine thinks for black: one move, then the prompt for white.
TEST(CommandRaces, ConsoleGoWhileThinking) {
    Console c;
    c.setThinkSeconds(1);
    Board board;
    play(board, "e4");
    c.send("e4");
    c.send("go");
    std::string shown = c.waitForMove();
    shown += c.outputFor(1200ms);
    ASSERT_EQ(1u, shownMoves(shown).size()) << shown;
    playShown(board, shown);
    EXPECT_TRUE(shown.ends_with("white> ")) << shown;
    // The engine plays black on: a white move is accepted and answered.
    const std::string mine = firstLegalMove(board);
    ASSERT_TRUE(play(board, mine));
    c.send(mine);
    shown = c.waitForMove();
    ASSERT_EQ(1u, shownMoves(shown).size()) << shown;
    playShown(board, shown);
}

// "demo" while the engine thinks, "#" soon after: no game of near-instant moves, the console
// works on.
TEST(CommandRaces, ConsoleDemoStoppedSoon) {
    Console c;
    c.setThinkSeconds(3);
    Board board;
    play(board, "e4");
    c.send("e4");
    std::this_thread::sleep_for(500ms);
    c.send("demo");
    std::this_thread::sleep_for(300ms);
    c.send("#");
    const std::string shown = c.waitForPrompt();
    EXPECT_EQ(std::string::npos, shown.find("result")) << shown;
    const size_t moves = shownMoves(shown).size();
    EXPECT_TRUE(moves == 1 || moves == 2) << shown;
    playShown(board, shown);
    // Nothing more comes on its own.
    const std::string later = c.outputFor(1s);
    EXPECT_EQ("", later);
    const std::string reply = c.command("board");
    EXPECT_TRUE(reply.starts_with("\n" + diagram(board) + "\n")) << reply;
}

// "table" while the engine thinks keeps the think going (its move comes at about its usual time);
// "table" while it ponders restarts the ponder search.
TEST(CommandRaces, ConsoleTableWhileThinkingAndPondering) {
    Console c;
    c.setThinkSeconds(3);
    c.send("e4");
    std::this_thread::sleep_for(500ms);
    c.send("table 64k");
    std::string shown = c.waitFor("resized table to ");
    const auto resized = Clock::now();
    ASSERT_EQ(std::string::npos, shown.find("my move is")) << "the move came at once:\n" << shown;
    shown += c.waitForMove();
    EXPECT_GE(msSince(resized), 500) << "the move came at once:\n" << shown;
    EXPECT_NE(std::string::npos, shown.find("resized table to 65,536 slots")) << shown;

    // Pondering on the predicted reply; the resize starts that search again.
    c.command("showponder");
    c.send("ponder");
    shown = c.waitUntil([](const std::string& s) {
        return s.find("pondering: on") != std::string::npos && endsWithPrompt(s);
    });
    const Lines first = ponderedOn(shown);
    ASSERT_EQ(1u, first.size()) << shown;
    c.send("table 1M");
    shown = c.waitUntil([](const std::string& s) {
        return s.find("resized table to 1,048,576 slots") != std::string::npos &&
               !ponderedOn(s).empty() && endsWithPrompt(s);
    });
    EXPECT_EQ(first, ponderedOn(shown)) << shown;
}

// "new" after a finished game, and after "force", starts a game the engine plays: it answers.
TEST(CommandRaces, ConsoleNewAfterMateAndForce) {
    Console c;
    c.setThinkSeconds(1);
    c.command("force");
    for (const char* m : {"f3", "e5", "g4"}) c.command(m, 10s);
    const std::string mate = c.command("Qh4", 10s);
    EXPECT_NE(std::string::npos, mate.find("result 0-1 {black mates}")) << mate;
    for (const char* before : {"", "force"}) {
        SCOPED_TRACE(before);
        if (*before) c.command(before);
        c.command("new");
        Board board;
        play(board, "e4");
        c.send("e4");
        const std::string shown = c.waitForMove();
        ASSERT_EQ(1u, shownMoves(shown).size()) << shown;
        playShown(board, shown);
        EXPECT_TRUE(shown.ends_with("white> ")) << shown;
    }
}

// Set-up of a stalemate for the engine, "go" in it, a search in it, and a take-back of a mate
// each end with a prompt.
TEST(CommandRaces, ConsolePromptAfterStalemateAndMate) {
    {
        Console c;
        c.send("fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
        const std::string set = c.outputFor(500ms);
        EXPECT_FALSE(endsWithPrompt(set)) << set;  // the engine is to move
        const std::string went = c.command("go", 10s);
        EXPECT_NE(std::string::npos, went.find("result 1/2-1/2 {stalemate}")) << went;
        const std::string searched = c.command("s", 10s);
        EXPECT_TRUE(endsWithPrompt(searched)) << searched;
    }
    Console c;
    Board board;
    c.command("force");
    for (const char* m : {"f3", "e5", "g4", "Qh4"}) {
        ASSERT_TRUE(play(board, m));
        c.command(m, 10s);
    }
    board.undoMove();
    const std::string undone = c.command("undo", 10s);
    EXPECT_TRUE(undone.starts_with("undone 1 half moves:\n\n" + diagram(board))) << undone;
    EXPECT_TRUE(undone.ends_with("black> ")) << undone;
}

// Taking the side to move, or setting up a position with the engine to move, starts no think;
// "go" does, and the move comes.
struct ConsoleScript {
    const char* name;
    Lines commands;
};

void PrintTo(const ConsoleScript& s, std::ostream* os) {
    *os << s.name;
}

class ConsoleWaitsForGo : public ::testing::TestWithParam<ConsoleScript> {};

TEST_P(ConsoleWaitsForGo, Script) {
    Console c;
    c.command("tc 20");
    const Lines& script = GetParam().commands;
    for (size_t i = 0; i + 1 < script.size(); ++i) c.command(script[i]);
    c.send(script.back());
    std::string shown = c.outputFor(3s);
    EXPECT_EQ(0u, count(shown, "my move is")) << shown;
    EXPECT_FALSE(endsWithPrompt(shown)) << shown;  // no prompt while the engine is to move
    c.send("info");
    shown = c.waitFor("user's turn:  false");
    EXPECT_NE(std::string::npos, shown.find("force mode:   false")) << shown;
    EXPECT_NE(std::string::npos, shown.find("thinking:     false")) << shown;
    c.send("e5");
    c.waitFor("you cannot move now because it's the engine's turn");
    c.send("go");
    shown = c.waitForMove();
    EXPECT_EQ(1u, shownMoves(shown).size()) << shown;
}

const std::string E4_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

INSTANTIATE_TEST_SUITE_P(CommandRaces, ConsoleWaitsForGo,
                         ::testing::Values(ConsoleScript{"engine_white", {"engine white"}},
                                           ConsoleScript{"force_e4_engine_black",
                                                         {"force", "e4", "engine black"}},
                                           ConsoleScript{"fen", {"fen " + E4_FEN}},
                                           ConsoleScript{"setboard", {"setboard " + E4_FEN}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
