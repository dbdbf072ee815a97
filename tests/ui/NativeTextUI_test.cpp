/*
 * Runs a text console against a real engine and a small table, and checks the text it prints. The
 * fixture hands command lines straight to the console, whose output goes to a log file of its own;
 * a read offset marks how much of that log a test has already taken. Replies written during the
 * call are compared at once, while output of a running search is polled for until an expected
 * piece appears. Most tests change settings first (clock display, depth, posting), because these
 * decide what the prompt and the reply look like. The last test feeds the input loop through a
 * pipe instead.
 */
#include "tarnvale/ui/NativeTextUI.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestBoards.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/ui/Tarnvale.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;

// The console with its command entry points open to the tests.
class Console : public NativeTextUI {
  public:
    using NativeTextUI::intro;
    using NativeTextUI::NativeTextUI;
    using NativeTextUI::outro;
    using NativeTextUI::processCommand;
};

// The process id keeps test processes running side by side apart, the counter keeps the tests of
// one process apart, so no two consoles share a log.
std::string tempLogName() {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("tarnvale_console_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
             ".log"))
        .string();
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa". The part must not be empty, since an empty one matches at every position.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A console on a small table with ANSI off; its output is read back from the log.
class ConsoleTest : public ::testing::Test {
  protected:
    // The members are built in the order of their declaration below: the log name before the
    // output that opens it, the table and output before the engine that is given both. Destruction
    // runs the other way, the console first.
    ConsoleTest() : logName(tempLogName()), out(logName), table(1024), engine(table, out) {
        ui = std::make_unique<Console>(engine, out);
    }

    // The ANSI switch is global, so its value is kept for TearDown. The read offset is set to the
    // end of the log, so whatever construction has written does not count as output of the first
    // command.
    void SetUp() override {
        ansi = Text::USE_ANSI.load();
        Text::USE_ANSI.store(false);
        read = logText().size();
    }

    // The engine is shut down while console, output and table still exist; only then are the
    // global switch and the temporary directory put back as they were.
    void TearDown() override {
        engine.shutdown();
        Text::USE_ANSI.store(ansi);
        std::filesystem::remove(logName);
    }

    // Everything written since the log's three header lines.
    std::string logText() const {
        // Each round moves past one newline. With "a\nb\nc\nxyz" the offset goes 0, 2, 4, 6 and
        // "xyz" is left. A log with fewer than three newlines so far gives an empty string.
        const std::string s = readFile(logName);
        size_t at = 0;
        for (int line = 0; line < 3 && at != std::string::npos; ++line) {
            at = s.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        return at == std::string::npos ? "" : s.substr(at);
    }

    // The output since the last call.
    std::string taken() {
        // The read offset counts from the end of the header, not from the start of the file, so it
        // fits only text from logText(). It relies on the log growing only at its end.
        const std::string s = logText();
        const std::string fresh = s.substr(read);
        read = s.size();
        return fresh;
    }

    // Returns what is in the log when processCommand comes back. Text that a search writes later
    // stays for the next taken() or waitFor().
    std::string command(const std::string& line) {
        ui->processCommand(line);
        return taken();
    }

    // The command's reply and what follows until the output holds part.
    std::string commandUntil(const std::string& line, const std::string& part) {
        // The reply has to be looked at first: command() has already taken it, and waitFor() sees
        // only what comes after.
        const std::string reply = command(line);
        return reply.find(part) != std::string::npos ? reply : reply + waitFor(part);
    }

    // Waits until the output since the last taken() holds part, then takes it.
    std::string waitFor(const std::string& part, std::chrono::milliseconds limit = 60s) {
        // A steady clock is used so that a change of the system time cannot shorten or stretch the
        // limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::string s = logText();
            // taken() reads the log again, so the result can hold more than the text in which the
            // part was found.
            if (s.find(part, read) != std::string::npos) return taken();
            // The limit is checked after the look, so the log is examined at least once. On a
            // time-out the read offset stays where it is, and the message shows the output
            // gathered so far.
            if (std::chrono::steady_clock::now() > end)
                return "timed out waiting for '" + part + "' in:\n" + s.substr(read);
            std::this_thread::sleep_for(5ms);
        }
    }

    // Placeholders of expected texts: {board} the engine's board, {P} the after-command step
    // with the clock prompt of the start position.
    std::string expand(std::string text) const {
        // The board is the engine's at the time of this call, so a text with {board} has to be
        // expanded after the command that changes the position.
        for (size_t at; (at = text.find("{board}")) != std::string::npos;) {
            text.replace(at, 7, engine.getBoardString());
        }
        for (size_t at; (at = text.find("{P}")) != std::string::npos;) {
            // The replacement brings one newline of its own. After a reply ending in a newline, as
            // in "show thinking: off\n{P}", this makes the empty line before the prompt.
            text.replace(at, 3, "\n10:00 white> ");
        }
        return text;
    }

    // Keep the order of these members: the constructor's initializers depend on it.
    std::string logName;
    Output out;
    Table table;
    Engine engine;
    std::unique_ptr<Console> ui;
    // The global ANSI setting found by SetUp, to be put back by TearDown.
    bool ansi = true;
    // How far into logText() the output has been taken.
    size_t read = 0;
};

// One command line and the exact output it must give, with the placeholders that expand() fills
// in.
struct Step {
    const char* command;
    const char* expected;
};

// Steps that run in order on one console, so a step sees the settings and the game left by those
// before it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// A failing case is reported by its name; the failing step names its command.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Commands with fixed replies, each case in a fresh console.
const std::vector<Case> COMMAND_CASES = {
    {"trimming and case",
     {{"  ?  ", "engine is not thinking ?!\n{P}"},
      {"\t!\r", "engine is not doing a user search ?!\n{P}"},
      {"Help", "unknown command: Help\n{P}"},
      {"resign 5", "unknown command: resign 5\n{P}"},
      {"u", "unknown command: u\n{P}"},
      {"", "10:00 white> "},
      {"#", "not in demo mode\n{P}"}}},
    {"toggles",
     {{"post", "show thinking: off\n{P}"},
      {"post", "show thinking: on\n{P}"},
      {"post 0", "show thinking: on (delayed 0s)\n{P}"},
      {"post x", "invalid number of seconds\n{P}"},
      {"post +1", "invalid number of seconds\n{P}"},
      {"showalloc", "show allocated time: on\n{P}"},
      {"showalloc", "show allocated time: off\n{P}"},
      {"showponder", "show pondering info: on\n{P}"},
      {"showponder", "show pondering info: off\n{P}"},
      {"ponder", "pondering: on\n{P}"},
      {"ponder", "pondering: off\n{P}"},
      {"showtime", "showing time:off\n\nwhite> "},
      {"showtime", "showing time:on\n{P}"}}},
    {"limits",
     {{"sd 70", "maximum depth set to 64\n{P}"},
      {"sd -5", "maximum depth set to 1\n{P}"},
      {"sd 0", "maximum depth set to 0\n{P}"},
      {"sd:5", "maximum depth set to 5\n{P}"},
      {"maxdepth 7", "maximum depth set to 7\n{P}"},
      {"sd x", "invalid depth given\n{P}"},
      {"sd", "invalid depth given\n{P}"},
      {"sd  5", "invalid depth given\n{P}"},
      {"sd 99999999999", "invalid depth given\n{P}"},
      {"st 20", "maximum time set to 20 s\n{P}"},
      {"maxtime 3", "maximum time set to 3 s\n{P}"},
      {"st", "invalid time given\n{P}"},
      {"start", "invalid time given\n{P}"},
      {"tt 5", "target time set to 5 s\n{P}"},
      {"targettime 6", "target time set to 6 s\n{P}"},
      {"tt", "invalid time given\n{P}"},
      {"tt 1.5", "invalid time given\n{P}"}}},
    {"info",
     {{"info",
       "force mode:   false\nidle:         true\nplaying:      true\npondering:    false\n"
       "searching:    false\nthinking:     false\nuser's turn:  true\n{P}"}}},
    {"table forms",
     {{"table", "you must specify a table size in slots\n{P}"},
      {"tables", "you must specify a table size in slots\n{P}"},
      {"table x", "invalid table size\n{P}"},
      {"table 3", "could not resize table: number of slots must be a power of 2\n{P}"},
      {"table 1", "resized table to 1 slots (24B) \n{P}"},
      {"table 2k", "resized table to 2,048 slots (48kB) \n{P}"},
      {"table 0", "resized table to 1 slots (24B) [resized to fit into memory]\n{P}"},
      {"clear", "only allowed in force mode\n{P}"},
      {"force", "entered force mode\n{P}"},
      {"cleartable", "table cleared\n{P}"}}},
    {"names and tags",
     {{"name", "you have not given the user any name\n{P}"},
      {"names", "you have not given the user any name\n{P}"},
      {"round", "no round given/round invalid\n{P}"},
      {"round a", "no round given/round invalid\n{P}"},
      {"event", "no event given\n{P}"},
      {"site", "no site given\n{P}"},
      // The engine takes the side to move and waits for "go": no prompt while it is to move.
      {"engine white", "engine plays white\n"},
      {"info",
       "force mode:   false\nidle:         true\nplaying:      true\npondering:    false\n"
       "searching:    false\nthinking:     false\nuser's turn:  false\n"},
      {"name Bob", "you may not set name of the engine\n"}}},
    {"engine sides",
     {{"engine", "you must specify a side for the engine\n{P}"},
      {"engine w", "invalid side for engine\n{P}"},
      {"engine none", "engine plays neither color\n{P}"},
      {"engine black", "engine plays black\n{P}"}}},
    {"positions",
     {{"fen", "cannot setup position: missing position text\n{P}"},
      {"setboard", "cannot setup position: missing position text\n{P}"},
      {"board", "\n{board}{P}"},
      {"b", "\n{board}{P}"},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "\n{board}{P}"},
      // In force mode a set-up position with the engine to move starts no think.
      {"force", "entered force mode\n{P}"},
      {"fen 7k/8/8/8/8/8/8/K7 b - - 0 1", "\n{board}\n(engine: 10:00) black> "},
      // A new game leaves force mode: the engine answers the user's move.
      {"new", "\n{board}{P}"},
      {"info",
       "force mode:   false\nidle:         true\nplaying:      true\npondering:    false\n"
       "searching:    false\nthinking:     false\nuser's turn:  true\n{P}"},
      {"flip", "\n{board}{P}"}}},
    {"counts",
     {{"showtime", "showing time:off\n\nwhite> "},
      {"engine none", "engine plays neither color\n\nwhite> "},
      {"undo", "undone 0 half moves:\n\n{board}\n\nwhite> "},
      {"e4", "\nblack> "},
      {"e5", "\nwhite> "},
      {"Nf3", "\nblack> "},
      {"undo", "undone 1 half moves:\n\n{board}\n\nwhite> "},
      {"u 2", "undone 2 half moves:\n\n{board}\n\nwhite> "},
      {"redo 5", "redone 3 half moves:\n\n{board}\n\nblack> "},
      {"remove", "undone 1 full moves:\n\n{board}\n\nblack> "},
      {"remove 2", "undone 0 full moves:\n\n{board}\n\nwhite> "},
      {"r 2", "redone 2 half moves:\n\n{board}\n\nwhite> "},
      {"undox", "undone 1 half moves:\n\n{board}\n\nblack> "},
      {"remove 0", "invalid move count\n\nblack> "},
      {"remove x", "invalid move count\n\nblack> "},
      {"remove 2147483647", "undone 0 full moves:\n\n{board}\n\nwhite> "},
      {"undo 0", "invalid half move count\n\nwhite> "},
      {"redo 0", "invalid half move count\n\nwhite> "},
      {"r -1", "invalid half move count\n\nwhite> "},
      {"redo x", "invalid half move count\n\nwhite> "},
      {"redo", "redone 1 half moves:\n\n{board}\n\nblack> "}}},
    {"time controls",
     {{"tc",
       "\nsudden death 600\n\nwhite's clock: 10:00 (used 0:00)\nblack's clock: 10:00 (used "
       "0:00)\n{P}"},
      {"tc1",
       "\nsudden death 600\n\nwhite's clock: 10:00 (used 0:00)\nblack's clock: 10:00 (used "
       "0:00)\n{P}"},
      {"tc 300", "set time control: sudden death 300\n\n5:00 white> "},
      {"tc 40/9000", "set time control: tournament 40/9000\n\n2:30:00 white> "},
      {"tc x", "time control invalid: invalid time control: x\n\n2:30:00 white> "},
      {"tc 300+10", "set time control: incremental 300+10\n\n5:00 white> "}}},
    {"hint and moves", {{"hint", "no hint available\n{P}"}, {"playother", "{P}"}}},
    {"pondering notice",
     {{"showponder", "show pondering info: on\n{P}"},
      {"ponder", "[engine: pondering on current position]\n10:00 white> \npondering: on\n{P}"},
      {"ponder", "pondering: off\n{P}"}}},
};

// Joins the fixture with a case as parameter; googletest builds a new fixture for each case, so no
// settings carry over from one case to the next.
class CommandTable : public ConsoleTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandTable, Replies) {
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(step.command);
        // The command runs before expand(), so {board} stands for the position after the command.
        const std::string output = command(step.command);
        EXPECT_EQ(output, expand(step.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Console, CommandTable, ::testing::ValuesIn(COMMAND_CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // googletest accepts only letters, digits and underscores here, and
                             // the names must differ. "trimming and case" becomes
                             // "trimming_and_case".
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST_F(ConsoleTest, HelpScreen) {
    const std::string output = command("  help  ");
    EXPECT_EQ(command("h"), output);
    // Also guards the subtraction below, which would wrap around on an output shorter than the
    // prompt.
    ASSERT_TRUE(output.ends_with("\n\n10:00 white> ")) << output;
    std::vector<std::string> lines;
    // 14 is the length of "\n10:00 white> ". The newline before it stays and ends the last help
    // line, so getline yields no extra empty line.
    std::istringstream in(output.substr(0, output.size() - 14));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "?                 forces engine to move immediately");
    EXPECT_EQ(lines[29], "setboard|fen FEN  sets up the board position to that described by FEN");
    EXPECT_EQ(lines[41], "u[ndo] [X]        undoes (X) half move(s)");
}

TEST_F(ConsoleTest, IntroAndOutro) {
    ui->intro();
    // 1,024 slots of 24 bytes are 24,576 bytes, shown as 24kB.
    EXPECT_EQ(taken(), Tarnvale::HEADER +
                           "\ntable: 1,024 slots (24kB) \n\nenter 'help' for a list of available "
                           "commands\n\n10:00 white> ");
    // A false result tells the caller to end the loop. Quitting prints nothing itself: the
    // farewell read below comes from outro().
    EXPECT_FALSE(ui->processCommand(" quit "));
    ui->outro();
    EXPECT_EQ(taken(), "bye\n");
}

TEST_F(ConsoleTest, BoldPromptAndReplies) {
    const std::string on = command("ansi");
    // Built after ANSI was switched on. The next check makes sure that bold text really differs,
    // since otherwise the comparisons would also pass with a plain prompt. The clock stands
    // outside the bold part.
    const std::string bold = Text::toBold("white> ");
    EXPECT_NE(bold, "white> ");
    EXPECT_EQ(on, "ANSI sequences: on\n\n10:00 " + bold);
    EXPECT_EQ(command("hint"), "no hint available\n\n10:00 " + bold);
    EXPECT_EQ(command("ansi"), expand("ANSI sequences: off\n{P}"));
}

// Some short commands are matched by their beginning: "start" is answered as a faulty "st",
// "tables" as "table" without a size. So "stats" and "tablestats" must be recognised before those.
TEST_F(ConsoleTest, StatisticsShadowShortCommands) {
    for (const auto& [c, text] :
         {std::pair<const char*, std::string>{"stats", engine.getSeekerString()},
          {"tablestats", engine.getTableString()},
          {"ts", engine.getTableString()},
          {"moves", engine.getLegalMovesString()}}) {
        EXPECT_EQ(command(c), text + expand("\n{P}")) << c;
    }
    EXPECT_TRUE(engine.getLegalMovesString().starts_with("[20 moves] "));
    EXPECT_EQ(command("st 20"), expand("maximum time set to 20 s\n{P}"));
    EXPECT_EQ(engine.getMaxTime(), 20000);
    command("st -3");
    // Seconds are kept as milliseconds, and a negative number is taken over as it is.
    EXPECT_EQ(engine.getMaxTime(), -3000);
    command("tt 2147483647");
    // 2147483647 s are 2,147,483,647,000 ms, which needs 64 bits.
    EXPECT_EQ(engine.getTargetTime(), int64_t{2147483647} * 1000);
}

// Each of these commands, not just "pgn", answers with the whole game description. The user has
// White at the start, so the name goes into the White tag.
TEST_F(ConsoleTest, TagsAndNameShowTheGame) {
    for (const char* c : {"name Bob", "round 5", "event E", "site S", "pgn"}) {
        SCOPED_TRACE(c);
        const std::string reply = command(c);
        EXPECT_EQ(reply, std::string("\n") + engine.getGameDesc() + expand("\n{P}"));
    }
    // Kept to show below that a refused round number leaves the tags as they were.
    const std::string pgn = engine.getGameDesc();
    EXPECT_NE(pgn.find("[White \"Bob\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Round \"5\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Event \"E\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Site \"S\"]"), std::string::npos) << pgn;
    EXPECT_EQ(command("round a"), expand("no round given/round invalid\n{P}"));
    EXPECT_EQ(engine.getGameDesc(), pgn);
}

TEST_F(ConsoleTest, RefusedSetUpLeavesTheGame) {
    command("e4");
    // Taken after a move, so that a set-up which cleared the game before refusing would show up as
    // a difference.
    const std::string pgn = engine.getGameDesc();
    const std::string reply = command("fen 8/8/8 w");
    EXPECT_TRUE(reply.starts_with("cannot setup position: ")) << reply;
    EXPECT_EQ(engine.getGameDesc(), pgn);
}

TEST_F(ConsoleTest, RefusedMoves) {
    const std::string reply = command("e5");
    EXPECT_TRUE(reply.starts_with("'e5' refused: ")) << reply;
    EXPECT_TRUE(reply.ends_with(expand("\n{P}"))) << reply;
    command("engine white");  // the engine is to move: no prompt follows the refusal
    EXPECT_EQ(command("e4"), "you cannot move now because it's the engine's turn\n");
}

TEST_F(ConsoleTest, ResultAndGameOver) {
    command("showtime");
    // With no side played by the engine, the test can enter the moves of both colors.
    command("engine none");
    for (const char* m : {"f3", "e5", "g4"}) command(m);
    // The mate shows the result with one prompt.
    EXPECT_EQ(command("Qh4#"), "\nresult 0-1 {black mates}\n\nwhite> ");
    // A move after the end is answered with the game description instead of a refusal of the move.
    const std::string reply = command("a3");
    EXPECT_EQ(reply, "game is already over\n\n" + engine.getGameDesc() + "\n\nwhite> ");
}

TEST_F(ConsoleTest, EngineMoveShowsTheBoard) {
    command("showtime");
    // The depth limit ends the engine's think soon, whatever time it was allocated.
    command("sd 4");
    command("showalloc");
    command("tc -");
    const std::string reply = command("e4");
    // The allocation line comes before any search output, so it is in the first reply however fast
    // the search is.
    EXPECT_TRUE(reply.starts_with("allocated (10.00/30.00)\n")) << reply;
    const std::string shown =
        reply.find("white> ") != std::string::npos ? reply : reply + waitFor("white> ");
    const size_t at = shown.find("\nmy move is ");
    ASSERT_NE(at, std::string::npos) << shown;
    // 12 is the length of "\nmy move is ", newline included; the move text runs from there to the
    // end of the line.
    const size_t sanEnd = shown.find('\n', at + 12);
    const std::string san = shown.substr(at + 12, sanEnd - (at + 12));
    EXPECT_EQ(shown.substr(sanEnd), "\n\n" + engine.getBoardString() + "\n" + "white> ");
    EXPECT_EQ(count(shown, "white> "), 1u) << shown;
    // The move is black's legal reply to 1. e4.
    Board board = test::boardOf("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    // Parsing and playing the move on a separate board checks it without relying on the engine's
    // own position.
    EXPECT_TRUE(board.doMove(Moves::parse(san, board))) << san;
}

TEST_F(ConsoleTest, QuitSilencesTheEngineMove) {
    command("sd 1");
    EXPECT_FALSE(ui->processCommand("quit"));
    taken();
    // Calls the notification directly, as if a move arrived after quitting. The empty line that
    // follows would print a prompt on a running console.
    ui->notifyEngineMove("e5", "e7e5");
    ui->processCommand("");
    EXPECT_EQ(taken(), "");
}

TEST_F(ConsoleTest, ShortUserSearchShowsItsLastIteration) {
    command("sd 2");
    // The search ends before the posting delay is over, so no row appears while it runs and the
    // depth 2 row comes once, at the end.
    const std::string shown = commandUntil("s", "white> ");
    ASSERT_TRUE(shown.starts_with("\n 2 >>>       ")) << shown;
    EXPECT_TRUE(shown.ends_with("\n\n10:00 white> ")) << shown;
    EXPECT_EQ(count(shown, ">>>"), 1u) << shown;
    // A user search leaves the engine in force mode after it has finished.
    EXPECT_TRUE(engine.isInForceMode());
}

TEST_F(ConsoleTest, SearchRowsAfterPostSeconds) {
    command("sd 3");
    command("post 0");
    const std::string shown = commandUntil("search", "white> ");
    EXPECT_TRUE(shown.starts_with("\n 1 ")) << shown;
    // Without a delay each of the three iterations shows at least its closing row; new best moves
    // may add more.
    EXPECT_GE(count(shown, ">>>"), 3u) << shown;
    EXPECT_TRUE(shown.ends_with("\n\n10:00 white> ")) << shown;
    EXPECT_EQ(count(shown, "white> "), 1u) << shown;
}

// Rows of a search are shown once it has run postSeconds; the end of a user search shows the last
// complete iteration only when no row was shown.
TEST_F(ConsoleTest, RowsWaitForPostSeconds) {
    // The first argument is the search time in milliseconds: 1999 lies below the default posting
    // delay, the 2500 of the next result above it. The first has all 20 root moves done, the
    // second only 7. Passing results in directly keeps the test independent of real search speed.
    const SearchResults early(1999, 100, 3, 20, 20, NO_MOVE, 15, {});
    const SearchResults partial(2500, 100, 4, 7, 20, NO_MOVE, 15, {});
    ui->notifySearchResults(early);
    EXPECT_EQ(taken(), "");
    ui->notifyFinishedUserSearch();
    EXPECT_EQ(taken(), engine.getSearchResultString(early) + "\n\n10:00 white> ");

    // After the prompt, the row starts on a line of its own.
    ui->notifySearchResults(partial);
    EXPECT_EQ(taken(), "\n" + engine.getSearchResultString(partial) + "\n");
    ui->notifyFinishedUserSearch();  // a row was shown: only the empty line and the prompt
    EXPECT_EQ(taken(), "\n10:00 white> ");

    // The threshold is computed in 64 bits.
    command("post 2147483647");
    // In 32 bits 2147483647 * 1000 would wrap to -1000, and this row, at 2147483648 ms, would be
    // shown.
    ui->notifySearchResults(SearchResults(int64_t{1} << 31, 100, 5, 20, 20, NO_MOVE, 15, {}));
    EXPECT_EQ(taken(), "");
}

// A table larger than half of the memory is halved until it fits, as on the command line.
TEST(ConsoleTableCap, TableIsHalvedToHalfOfTheMemory) {
    struct SmallMachine : Console {
        using Console::Console;
        // Half of this is 49,152 bytes, exactly 2,048 slots of 24 bytes, so 2k is the largest size
        // that needs no halving.
        uint64_t physicalMemory() const override { return uint64_t{96} << 10; }  // 96 kB
    };
    const std::string log = tempLogName();
    Output out(log);
    Table table(1024);
    Engine engine(table, out);
    SmallMachine ui(engine, out);
    // This test has no fixture, so it saves and restores the global switch itself.
    const bool ansi = Text::USE_ANSI.exchange(false);
    ui.processCommand("table 2k");  // 48 kB: fits
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    // 2^30 slots are halved 19 times to reach 2,048.
    ui.processCommand("table 1g");
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    // Shrinks the table first, so that the 2,048 checked next can only come from the new command.
    ui.processCommand("table 1");
    ui.processCommand("table 4g");  // past a 32-bit count: capped all the same, not one slot
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    ui.processCommand("table 1");
    // 17179869184 is 2^34, so with the suffix the count is 2^64, whose low 64 bits are all 0.
    ui.processCommand("table 17179869184g");  // past 64 bits: capped too
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    // This is 3 * 2^62 slots and the next one (2^63 - 1) * 2^10. Neither is a power of 2, so both
    // are refused and the size stays at 2,048.
    ui.processCommand("table 12884901888g");  // past 64 bits, no power of 2
    ui.processCommand("table 9223372036854775807k");
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    engine.shutdown();
    Text::USE_ANSI.store(ansi);
    const std::string text = readFile(log);
    std::filesystem::remove(log);
    // One notice each for 1g, 4g and 17179869184g; "table 2k" fitted and carries no such note.
    EXPECT_EQ(count(text, "resized table to 2,048 slots (48kB) [resized to fit into memory]\n"), 3u)
        << text;
    EXPECT_EQ(count(text, "could not resize table: number of slots must be a power of 2\n"), 2u)
        << text;
}

// The table is resized and cleared while a search runs; the search goes on afterwards.
TEST_F(ConsoleTest, TableChangesWhileSearching) {
    command("ponder");
    ASSERT_TRUE(engine.isPondering());
    EXPECT_EQ(command("table 2k"), expand("resized table to 2,048 slots (48kB) \n{P}"));
    EXPECT_EQ(engine.getTableSizeInSlots(), 2048);
    EXPECT_TRUE(engine.isPondering());
    command("ponder");
    // Long limits keep the user search running until the test stops it with "!".
    command("st 60");
    command("tt 30");
    const std::string started = command("s");
    // Only the empty line: rows wait for the posting delay.
    EXPECT_EQ(started, "\n");
    EXPECT_TRUE(engine.isSearching());
    // The user search goes on on the cleared table: no prompt until it ends.
    EXPECT_EQ(command("clear"), "table cleared\n");
    EXPECT_TRUE(engine.isSearching());
    const std::string stopped = commandUntil("!", "white> ");
    EXPECT_EQ(count(stopped, "white> "), 1u) << stopped;
    EXPECT_FALSE(engine.isSearching());
}

TEST_F(ConsoleTest, SearchWithoutPostingShowsOnlyThePrompt) {
    command("sd 2");
    // With posting off, the last iteration is not shown at the end either.
    command("post");
    EXPECT_EQ(commandUntil("s", "white> "), expand("\n{P}"));
}

TEST_F(ConsoleTest, DemoObeysOnlyStopAndQuit) {
    command("showtime");
    command("tc -");
    // Long times keep the engine on its first demo move while the commands below are refused.
    command("st 120");
    command("tt 60");
    // Pondering is switched on so that the test can see demo mode turn it off and "#" bring it
    // back.
    command("ponder");
    EXPECT_EQ(command("demo"), "");
    EXPECT_FALSE(engine.doPonder());
    // Even an empty line, which otherwise prints the prompt, and "#" with text after it are
    // refused.
    for (const char* c : {"moves", "", "help", "#x"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(command(c), "while doing demo only '#' and 'quit' works\n");
    }
    // "#": the engine moves at once, as an ordinary move with the prompt after it.
    const std::string shown = commandUntil("#", "black> ");
    // The move is shown as an ordinary one (its empty line depends on when posting is back on).
    EXPECT_TRUE(shown.starts_with("my move is ") || shown.starts_with("\nmy move is ")) << shown;
    // Moves of a running demo carry the side in front; this one must not.
    EXPECT_EQ(shown.find("white: "), std::string::npos) << shown;
    EXPECT_TRUE(engine.doPonder());
    EXPECT_EQ(command("info").find("thinking:     true"), std::string::npos);
    EXPECT_EQ(command("#"), "not in demo mode\n\nblack> ");
}

TEST_F(ConsoleTest, DemoAfterTheGameEnded) {
    command("showtime");
    command("engine none");
    for (const char* m : {"f3", "e5", "g4", "Qh4#"}) command(m);
    // Switched on beforehand, so that the last check can tell a setting that was kept from one
    // lost in the refused demo.
    command("ponder");
    EXPECT_EQ(command("demo"), "game has already ended\n\nwhite> ");
    EXPECT_TRUE(engine.doPonder());  // given back
}

// A whole game of the engine against itself: every move shown is legal and played alternately.
TEST_F(ConsoleTest, DemoGameRunsToItsEnd) {
    command("showtime");
    command("tc -");
    // One iteration per move keeps the whole game short.
    command("sd 1");
    command("post");
    command("fen 4k3/8/8/8/8/8/2PPP3/4K3 w - - 0 1");
    command("demo");
    std::string all = waitFor("\nresult ", 240s);
    ASSERT_NE(all.find("\nresult "), std::string::npos) << all;
    // The prompt may reach the log after the result line, so it is waited for only when it is not
    // there yet.
    if (!all.ends_with("> ")) all += waitFor("> ");
    Board board = test::boardOf("4k3/8/8/8/8/8/2PPP3/4K3 w - - 0 1");
    int plies = 0;
    // Replays the printed moves on a second board, which checks that each is legal in turn and,
    // through the label, that the sides alternate.
    for (size_t at = all.find("my move is "); at != std::string::npos;
         at = all.find("my move is ", at + 1)) {
        // "white: " and "black: " are both 7 characters long and stand right before the match.
        const std::string side = all.substr(at - 7, 7);
        EXPECT_EQ(side, board.getSide() == WHITE ? "white: " : "black: ") << plies;
        const size_t end = all.find('\n', at);
        // 11 is the length of "my move is ", here without a newline in front.
        const std::string san = all.substr(at + 11, end - (at + 11));
        ASSERT_TRUE(board.doMove(Moves::parse(san, board))) << san << " at ply " << plies;
        ++plies;
    }
    EXPECT_GT(plies, 0);
    // Equal final boards show that no move went missing from the output.
    EXPECT_EQ(engine.getBoardString(), board.toNiceString());
    EXPECT_FALSE(engine.isGameInProgress());
    // The one prompt is that after the result; none may appear between the moves.
    EXPECT_EQ(count(all, "> "), 1u) << all;
    // Demonstration mode has ended with the game.
    const std::string reply = command("moves");
    EXPECT_TRUE(reply.starts_with(engine.getLegalMovesString() + "\n\n")) << reply;
    EXPECT_TRUE(reply.ends_with("> ")) << reply;
}

// The input loop runs the console: intro, the lines as typed, "quit", the farewell, the exit step.
TEST(ConsoleLoop, RunsUntilQuit) {
    const std::string logName = tempLogName();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Starts at -1, so the 0 checked at the end can only come from the exit handler.
    std::atomic<int> status{-1};
    {
        // The block destroys console, engine and output before the pipe is closed and the log
        // read.
        Output out(logName);
        Table table(1024);
        Engine engine(table, out);
        const bool ansi = Text::USE_ANSI.exchange(false);
        Console ui(engine, out, fds[0]);
        // Has to be set before start(), because the loop may reach "quit" at any time after that.
        ui.setExitHandler([&](int s) { status = s; });
        ui.start();
        // The leading spaces and the carriage return must both be trimmed for "sd 2" to be
        // recognised.
        const std::string input = "  sd 2\r\nbogus\nquit\n";
        // All three lines go in at once. They fit easily into the pipe's buffer, so the write does
        // not block, and the loop has to split them itself.
        ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ui.join();
        engine.shutdown();
        Text::USE_ANSI.store(ansi);
    }
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(status.load(), 0);
    const std::string log = readFile(logName);
    std::filesystem::remove(logName);
    // Only the end is compared, as the log starts with its header and the intro. The typed lines
    // are not echoed, so each reply follows directly on a prompt.
    EXPECT_TRUE(
        log.ends_with("enter 'help' for a list of available commands\n\n10:00 white> "
                      "maximum depth set to 2\n\n10:00 white> unknown command: bogus\n\n"
                      "10:00 white> bye\n"))
        << log;
}

}  // namespace
}  // namespace tarnvale
