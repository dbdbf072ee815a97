// The built program as a process: command line, line input, exit, and whole games under the
// xboard protocol.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MoveText.h"
#include "ProgramDriver.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Squares.h"

using tarnvale::Board;
using tarnvale::Move;
using tarnvale::test::coordinates;
using tarnvale::test::ProgramDriver;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

namespace {

// Generous: the sanitizer builds are several times slower.
constexpr auto LONG = 20s;

const std::string BOLD = "\x1b[1m";
const std::string OFF = "\x1b[0m";

// Only the two headings pass through the lambda, so both forms differ in nothing but the escape
// sequences around "Syntax:" and "Options:".
std::string usage(bool ansi) {
    auto bold = [ansi](const std::string& s) { return ansi ? BOLD + s + OFF : s; };
    return bold("Syntax:") + "\n    tarnvale [options]\n\n" + bold("Options:") +
           "\n"
           "    -a               disables output of ANSI escape sequences\n"
           "    -h               prints this help screen\n"
           "    -l <file>        logs (appending) the output to the given file\n"
           "    -p               disables pondering\n"
           "    -t <x>           set transposition table slots (power of 2)\n"
           "    -T               starts native text user interface\n"
           "    -X               starts xboard interface (default)\n"
           "\n";
}

const std::string BANNER =
    BOLD + "Tarnvale" + OFF + " 0.2.42\nchess engine for xboard and the console\n";

// The whole output of a failed start, in its order: banner, error line, usage. The driver captures
// descriptor 1 alone, so the message has to come on standard output.
std::string errorText(const std::string& message, bool ansi) {
    return BANNER + "\n" + (ansi ? BOLD + "error: " + OFF : "error: ") + message + "\n\n" +
           usage(ansi);
}

// Compares whole lines, so a longer line that holds the text somewhere inside does not count.
bool contains(const Lines& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

// mkdtemp writes the generated name over the X's, which is why the template is a local array and
// not a pointer to a literal. A new directory for each call keeps parallel runs apart.
std::string tempPath(const std::string& name) {
    char dir[] = "/tmp/tarnvale_program_XXXXXX";
    if (::mkdtemp(dir) == nullptr) return "/tmp/" + name;
    return std::string(dir) + "/" + name;
}

TEST(Program, HelpPrintsTheUsageAndEndsWithZero) {
    // The unknown option and the "-l" without a file stand after "-h", so these lists also pin
    // that parsing stops at "-h".
    const std::vector<Lines> argLists = {{"-h"}, {"-h", "-zzz"}, {"-t", "1024", "-h", "-l"}};
    for (const Lines& args : argLists) {
        ProgramDriver p(args);
        // readAll comes first because it drains the pipe until the child closes it; the wait for
        // the exit status is then short.
        EXPECT_EQ(usage(true), p.readAll(LONG)) << ::testing::PrintToString(args);
        EXPECT_EQ(0, p.waitExit(LONG));
    }
    ProgramDriver plain({"-a", "-h"});
    EXPECT_EQ(usage(false), plain.readAll(LONG));
    EXPECT_EQ(0, plain.waitExit(LONG));
}

TEST(Program, CommandLineErrorsEndWithOne) {
    struct Case {
        Lines args;
        std::string message;
    };
    // The first fault decides, even with "-h" behind it. Text that does not parse as a size gets
    // another message than a size that parses and is no power of 2: 1000 is 8 * 125 and
    // 12884901888 is 3 * 2^32, so each keeps an odd factor.
    const Case cases[] = {
        {{"-l"}, "missing log file name"},
        {{"-t"}, "missing table size (slots)"},
        {{"-x"}, "invalid option '-x'"},
        {{"-zzz", "-h"}, "invalid option '-zzz'"},
        {{"-X", ""}, "invalid option ''"},
        {{"-t", "1000"}, "cannot allocate table: number of slots must be a power of 2"},
        {{"-t", "1000g"}, "cannot allocate table: number of slots must be a power of 2"},
        {{"-t", "12884901888g"}, "cannot allocate table: number of slots must be a power of 2"},
        {{"-t", "12q"}, "invalid table size '12q'"},
        {{"-t", ""}, "invalid table size ''"},
        {{"-t", "abc", "-h"}, "invalid table size 'abc'"},
        {{"-l", "/nonexistent/dir/log"}, "cannot open log file '/nonexistent/dir/log' for writing"},
    };
    for (const Case& c : cases) {
        ProgramDriver p(c.args);
        EXPECT_EQ(errorText(c.message, true), p.readAll(LONG)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(1, p.waitExit(LONG)) << ::testing::PrintToString(c.args);
    }
    // "-a" takes the bold marks off the error line and the usage, not off the banner.
    ProgramDriver p({"-a", "-q"});
    EXPECT_EQ(errorText("invalid option '-q'", false), p.readAll(LONG));
    EXPECT_EQ(1, p.waitExit(LONG));
}

TEST(Program, TableSizesAndFrontEnds) {
    // Each list must lead to the xboard front end. 0 and -1 are accepted as sizes, unlike 1000
    // above, and of "-T" and "-X" the later one wins; the console case below has them the other
    // way round.
    const std::vector<Lines> argLists = {{},          {"-t", "128k"}, {"-t", "-1"}, {"-t", "1024"},
                                         {"-t", "0"}, {"-T", "-X"},   {"-p", "-a"}};
    for (const Lines& args : argLists) {
        ProgramDriver p(args);
        p.send("xboard");
        const Lines lines = p.sync(1, LONG);
        EXPECT_TRUE(contains(lines, "feature done=1")) << ::testing::PrintToString(args);
        p.send("quit");
        EXPECT_EQ(0, p.waitExit(LONG)) << ::testing::PrintToString(args);
    }
    // The console front end does not speak the protocol.
    ProgramDriver console({"-X", "-T"});
    console.send("xboard");
    console.send("quit");
    EXPECT_EQ(0, console.waitExit(LONG));
    // The child has exited, but what it wrote still waits in the pipe, so readAll gets to the end
    // of the output and not to its timeout.
    EXPECT_EQ(std::string::npos, console.readAll(1s).find("feature done=1"));
}

TEST(Program, LogFileAndDisabledPondering) {
    const std::string log = tempPath("tarnvale.log");
    {
        ProgramDriver p({"-p", "-l", log});
        EXPECT_EQ(Lines{"! disabled pondering"}, p.sync(1, LONG));
        p.send("level 40 5 0");
        p.send("time 30000");
        // "time" counts hundredths of a second: 30000 is 300000 ms, and spread over the 40 moves
        // of "level" that gives 7500 ms. The second figure is 5/2 of the first, 18750 ms.
        EXPECT_EQ(Lines{"time -> 7500/18750"}, p.sync(2, LONG));
        p.send("bk");
        EXPECT_EQ(Lines{"does not have opening book yet"}, p.sync(3, LONG));
        p.send("quit");
        EXPECT_EQ(0, p.waitExit(LONG));
    }
    // Read after the exit status has come, so the program adds nothing more to the log.
    std::ifstream in(log);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string separator(79, '=');
    // Three header lines and four replies. This has to be an ASSERT, since the lines below index
    // into the vector.
    ASSERT_EQ(7u, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(separator, lines[0]);
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(separator, lines[2]);
    // Replies are logged; the clock line and the pondering notice are not.
    EXPECT_EQ((Lines{"pong 1", "pong 2", "does not have opening book yet", "pong 3"}),
              Lines(lines.begin() + 3, lines.end()));
    ::unlink(log.c_str());
}

TEST(Program, LineAssembly) {
    ProgramDriver p({});
    p.write("ping 1\r\n");
    // readUntil returns everything up to the pong, so comparing the whole list also shows that
    // nothing else was printed before it.
    EXPECT_EQ(Lines{"pong 1"}, p.readUntil("pong 1", LONG));
    p.write("ping 2\nping 3\n");
    EXPECT_EQ(Lines{"pong 2"}, p.readUntil("pong 2", LONG));
    EXPECT_EQ(Lines{"pong 3"}, p.readUntil("pong 3", LONG));
    p.write("pi");
    // The pause lets the program read "pi" by itself; it must keep the half line until the rest
    // arrives.
    std::this_thread::sleep_for(300ms);
    p.write("ng 4\n\n\r\n");
    EXPECT_EQ(Lines{"pong 4"}, p.readUntil("pong 4", LONG));
    p.write("\n");
    p.send("ping 5");
    // Three empty lines have gone in since "ping 4", two of them in the same write as its end, and
    // exactly one "Error: " is expected for them.
    EXPECT_EQ((Lines{"Error: ", "pong 5"}), p.readUntil("pong 5", LONG));
    p.send("quit");
    EXPECT_EQ(0, p.waitExit(LONG));
}

TEST(Program, EndOfInputThenQuit) {
    // A named pipe: its writer closes (the end of input), then a new writer sends "quit".
    const std::string fifo = tempPath("in");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Without O_NONBLOCK this open would wait for a writer, and the only writer is opened further
    // down in this same thread.
    const int readFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readFd, 0);
    ProgramDriver p({}, readFd);
    ::close(readFd);
    // This does not block, because the child holds the reading end as its standard input. The
    // driver has no input pipe here, so the test writes to the named pipe itself instead of
    // calling send.
    int w = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    ASSERT_EQ(7, ::write(w, "ping 1\n", 7));
    ::close(w);
    EXPECT_EQ(Lines{"pong 1"}, p.readUntil("pong 1", LONG));
    std::this_thread::sleep_for(500ms);
    // With a zero timeout waitExit looks once and gives -1 for a running child: the end of input
    // alone must not end the program.
    EXPECT_EQ(-1, p.waitExit(0ms));
    w = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    ASSERT_EQ(12, ::write(w, "ping 2\nquit\n", 12));
    EXPECT_EQ(Lines{"pong 2"}, p.readUntil("pong 2", LONG));
    // The writing end is still open at this point, so the exit comes from "quit" and not from
    // another end of input.
    EXPECT_EQ(0, p.waitExit(LONG));
    ::close(w);
    ::unlink(fifo.c_str());
}

// Lines that come together are answered together; waiting for input costs next to no processor
// time.
TEST(Program, InputIsReadAsItComesWithoutSpinning) {
    // Pondering would use the processor while the input is idle, so it is off for this
    // measurement.
    ProgramDriver p({"-p"});
    p.send("xboard");
    p.sync(1, LONG);
    const long hz = ::sysconf(_SC_CLK_TCK);
    const long before = p.cpuTicks();
    std::this_thread::sleep_for(2s);
    // A tenth of a second of processor time in two seconds of waiting. With 100 ticks a second
    // that is 10 ticks. The sync above keeps the start-up out of the count.
    EXPECT_LE(p.cpuTicks() - before, hz / 10) << "busy while waiting for input";
    // One line each 100 ms would take 900 ms for the tenth.
    std::string pings;
    for (int i = 0; i < 10; ++i) pings += "ping " + std::to_string(10 + i) + "\n";
    const auto written = ProgramDriver::Clock::now();
    p.write(pings);
    // The last element is the wanted line or a "<missing: ...>" text, so checking it alone is
    // enough.
    EXPECT_EQ("pong 19", p.readUntil("pong 19", LONG).back());
    EXPECT_LT(ProgramDriver::Clock::now() - written, 700ms);
    p.send("quit");
    EXPECT_EQ(0, p.waitExit(LONG));
}

// Under xboard an interrupt is ignored (a GUI sends one to an engine that starts slowly); the
// console keeps it, so Ctrl-C ends it.
TEST(Program, InterruptIgnoredUnderXboardOnly) {
    ProgramDriver x({"-p"});
    // The pong proves that the program is up and handling commands before the signal is sent; an
    // earlier interrupt could meet its default action and kill it.
    x.sync(1, LONG);
    ASSERT_EQ(0, ::kill(x.childPid(), SIGINT));
    EXPECT_EQ(Lines{}, x.sync(2, LONG));
    x.send("quit");
    EXPECT_EQ(0, x.waitExit(LONG));
    ProgramDriver console({"-T"});
    ASSERT_TRUE(console.readLine(LONG).has_value());  // the banner: the console runs
    ASSERT_EQ(0, ::kill(console.childPid(), SIGINT));
    EXPECT_EQ(128 + SIGINT, console.waitExit(LONG));
}

TEST(Program, QuitWhilePonderingOrThinkingEndsWithZero) {
    {
        // Pondering starts on the start position at once.
        ProgramDriver p({});
        p.sync(1, LONG);
        std::this_thread::sleep_for(300ms);
        p.send("quit");
        EXPECT_EQ(0, p.waitExit(LONG));
    }
    {
        ProgramDriver p({});
        // The think time must exceed LONG. If "quit" waited for the search to end by itself,
        // waitExit would run out and give -1.
        p.send("st 30");
        p.send("go");
        // The first thinking line shows the search runs.
        std::optional<std::string> line = p.readLine(LONG);
        ASSERT_TRUE(line.has_value());
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>((*line)[0]))) << *line;
        p.send("quit");
        EXPECT_EQ(0, p.waitExit(LONG));
    }
}

// ---- whole games

Lines legalMoves(Board& board) {
    Move moves[256];
    // The generator's order is kept. playGame picks by index, so another order gives another game
    // for the same seed.
    const int n = board.generateLegalMoves(moves, 0);
    Lines texts;
    for (int i = 0; i < n; ++i) texts.push_back(coordinates(moves[i]));
    return texts;
}

// Plays the coordinate text on the board; false when it is not a legal move there.
bool play(Board& board, std::string text) {
    // coordinates() writes the promotion letter in lower case, so "e7e8Q" has to be looked up as
    // "e7e8q".
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Move moves[256];
    const int n = board.generateLegalMoves(moves, 0);
    for (int i = 0; i < n; ++i) {
        if (coordinates(moves[i]) == text) return board.doMove(moves[i]);
    }
    return false;
}

// An empty move list covers both checkmate and stalemate; the other draws are left to the board.
bool gameOver(Board& board) {
    return legalMoves(board).empty() || board.isDrawn();
}

// The engine's next "move" line; every line before it must be a thinking line or a clock line.
std::optional<std::string> engineMove(ProgramDriver& p) {
    const auto end = std::chrono::steady_clock::now() + LONG;
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<std::string> line = p.readLine(LONG);
        if (!line) break;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line->rfind("move ", 0) == 0) return line->substr(5);
        const bool thinking = !line->empty() && (std::isdigit((*line)[0]) || (*line)[0] == '-');
        // An EXPECT, since ASSERT cannot be used in a function that returns a value; a stray line
        // is recorded and the wait for the move goes on.
        EXPECT_TRUE(thinking || line->rfind("time -> ", 0) == 0) << *line;
    }
    return std::nullopt;
}

// Alternating moves: the driver plays a pseudo-random legal move for its side, the engine answers;
// every engine move must be legal on the driver's board.
void playGame(ProgramDriver& p, Board& board, uint32_t seed, int moves) {
    for (int i = 0; i < moves && !gameOver(board); ++i) {
        const Lines mine = legalMoves(board);
        // Unsigned arithmetic wraps at 2^32, so a seed gives the same game everywhere. The upper
        // half is used because the low bits of such a generator repeat quickly. Seed 7 becomes
        // 3429651764, its upper half is 52332, and among the 20 opening moves that picks index 12.
        seed = seed * 1103515245u + 12345u;
        const std::string move = mine[(seed >> 16) % mine.size()];
        ASSERT_TRUE(play(board, move));
        // Both clocks are set back to 3 seconds before each move, so they do not run down over the
        // game.
        p.send("time 300");
        p.send("otim 300");
        p.send(move);
        // When the driver's move ends the game no answer is due, and engineMove would wait until
        // its time is up.
        if (gameOver(board)) break;
        const std::optional<std::string> answer = engineMove(p);
        ASSERT_TRUE(answer.has_value()) << "no answer to " << move;
        ASSERT_TRUE(play(board, *answer)) << "illegal engine move " << *answer;
    }
}

void startProtocol(ProgramDriver& p) {
    p.send("xboard");
    p.send("protover 2");
    const Lines features = p.readUntil("feature done=1", LONG);
    ASSERT_EQ("feature done=1", features.back());
    p.send("accepted setboard");
    p.send("accepted done");
}

// "force" keeps the engine from moving on, then the sync collects what is left and looks for late
// complaints. Each game needs its own ping number, as readUntil stops at the first matching pong.
void endGame(ProgramDriver& p, int ping) {
    p.send("force");
    p.send("result 1/2-1/2 {test over}");
    for (const std::string& line : p.sync(ping, LONG)) {
        EXPECT_TRUE(line.rfind("Illegal", 0) != 0 && line.rfind("Error", 0) != 0) << line;
    }
}

TEST(Program, WholeGamesAsBlackAndAsWhite) {
    ProgramDriver p({"-t", "64k"});
    startProtocol(p);
    {
        // The engine plays black.
        Board board;
        p.send("new");
        p.send("random");
        p.send("level 0 0:03 0");
        p.send("post");
        p.send("hard");
        p.send("sd 4");
        playGame(p, board, 7, 12);
        endGame(p, 1);
    }
    {
        // The engine plays white: it moves first after "go".
        Board board;
        // The same process plays on, so "new" must bring the engine back to the start position
        // that the fresh board holds.
        p.send("new");
        p.send("level 0 0:03 0");
        p.send("easy");
        p.send("time 300");
        p.send("otim 300");
        p.send("go");
        // Taken outside playGame, which begins with a move of the driver and so needs the board
        // with the driver to move.
        const std::optional<std::string> first = engineMove(p);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(play(board, *first)) << *first;
        p.send("hard");
        playGame(p, board, 11, 12);
        endGame(p, 2);
    }
    p.send("quit");
    EXPECT_EQ(0, p.waitExit(LONG));
}

}  // namespace
