/*
 * Runs the text interface's input loop on a real pipe and checks which lines reach processCommand,
 * when they do, and what ends the loop. Loop builds an engine and a Recorder, starts the Recorder
 * on the read end and keeps the exit status in an atomic instead of letting the process end. Tests
 * write bytes to the other end, then poll the recorded lines or that status. The recordings are
 * shared between the loop's thread and the test's, so a mutex guards them. The loop has to be told
 * to quit before it can be joined, which Loop's destructor does when it owns the pipe.
 */
#include "tarnvale/ui/TextInterface.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarnvale/engine/Engine.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/utils/Output.h"

using tarnvale::Engine;
using tarnvale::Output;
using tarnvale::Table;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Records every line it is given; "quit" ends the loop.
class Recorder : public tarnvale::TextInterface {
  public:
    using TextInterface::TextInterface;

    void notifySearchResults(const tarnvale::SearchResults&) override {}
    void notifyResult(const tarnvale::Result&) override {}
    void notifyPonderingOn(const std::string&) override {}
    void notifyNotYourTurn(const std::string&) override {}
    void notifyIllegalMove(const std::string&, const std::string&) override {}
    void notifyFinishedUserSearch() override {}
    void notifyEngineMove(const std::string&, const std::string&) override {}
    void notifyCannotMoveGameOver(const std::string&) override {}
    void notifyAllocatedTime(int64_t, int64_t) override {}
    void notifyAcceptedUserMove() override {}

    // Returns a copy made under the lock, since the loop may append while the test is still
    // comparing.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex);
        return received;
    }
    std::vector<Clock::time_point> times() const {
        std::lock_guard lock(mutex);
        return at;
    }
    // Waits until n lines have come, or two seconds have passed.
    std::vector<std::string> waitFor(size_t n) const {
        // Running out of time is not reported here: the caller gets the lines that did come, and
        // its own comparison fails. More than n lines may come back too, so surplus lines also
        // show up.
        const auto end = Clock::now() + 2s;
        while (lines().size() < n && Clock::now() < end) std::this_thread::sleep_for(5ms);
        return lines();
    }

    std::atomic<int> introCalls{0}, outroCalls{0};

  protected:
    void intro() override { ++introCalls; }
    bool processCommand(const std::string& line) override {
        // The line is stored before "boom" throws, so a failing command still appears in the
        // recording, and the guard releases the mutex as the exception leaves.
        std::lock_guard lock(mutex);
        received.push_back(line);
        at.push_back(Clock::now());
        if (line == "boom") throw std::runtime_error("boom");
        return line != "quit";
    }
    void outro() override { ++outroCalls; }

  private:
    mutable std::mutex mutex;
    std::vector<std::string> received;
    std::vector<Clock::time_point> at;
};

// ASSERT macros need a function returning void, so this helper also lets Loop's destructor check
// its write. A short write counts as a failure, but the caller carries on after it.
void writeAll(int fd, const std::string& s) {
    ASSERT_EQ(static_cast<ssize_t>(s.size()), ::write(fd, s.data(), s.size()));
}

// The loop on the read end of a pipe, its exit step recorded instead of ending the process.
struct Loop {
    Table table{1024};
    Output out{std::nullopt};
    Engine engine{table, out};
    int fds[2] = {-1, -1};
    std::unique_ptr<Recorder> ui;
    // -1 means the exit handler has not run yet; the tests and the destructor both read it that
    // way.
    std::atomic<int> exitStatus{-1};

    // Without an argument Loop makes its own pipe and closes it at the end. With a descriptor
    // passed in, fds stays at -1, so the caller must close that descriptor and send "quit" itself.
    explicit Loop(int inputFd = -1) {
        if (inputFd < 0) {
            EXPECT_EQ(0, ::pipe(fds));
            inputFd = fds[0];
        }
        ui = std::make_unique<Recorder>(engine, out, inputFd);
        // The handler has to be in place before start(), or an early "quit" could reach the
        // default exit step.
        ui->setExitHandler([this](int status) { exitStatus = status; });
        ui->start();
    }
    ~Loop() {
        // The leading newline ends any unfinished line. After the "z" left by a line assembly
        // case, a bare "quit" would be read as "zquit" and join() would wait forever.
        if (exitStatus < 0 && fds[1] >= 0) writeAll(fds[1], "\nquit\n");
        // Joining comes before the shutdown and the closing, as the loop uses both the engine and
        // the descriptor.
        ui->join();
        engine.shutdown();
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
};

TEST(TextInterface, LineAssembly) {
    struct Case {
        std::vector<std::string> writes;  // each written in one go, 300 ms apart
        std::vector<std::string> lines;
    };
    // Adjacent line end characters in one write count as a single break, so "a\n\r\n\rb\r" gives
    // two lines. A write with nothing but a line end still gives one empty line. Tabs, control
    // characters and trailing spaces are kept, and text without a line end, like the last "z", is
    // held back.
    const Case cases[] = {
        {{"go\r\n"}, {"go"}},
        {{"a\r\nb\n"}, {"a", "b"}},
        {{"a\n\nb\n"}, {"a", "b"}},
        {{"a\n\r\n\rb\r"}, {"a", "b"}},
        {{"\n"}, {""}},
        {{"\r\n"}, {""}},
        {{"a\tb\x01 \n"}, {"a\tb\x01 "}},
        {{"pa", "rt\n"}, {"part"}},
        {{"one\n", "\n"}, {"one", ""}},
        {{"x", "", "y\r\nz"}, {"xy"}},
    };
    for (const Case& c : cases) {
        Loop loop;
        for (size_t i = 0; i < c.writes.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(300ms);
            writeAll(loop.fds[1], c.writes[i]);
        }
        // Leaves time for unwanted extra lines to arrive, as waitFor returns once the expected
        // number is there.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(c.lines, loop.ui->waitFor(c.lines.size())) << ::testing::PrintToString(c.writes);
    }
}

// Lines that arrive together are handled back to back, not one per wait; quit ends the loop and
// what follows it is not read.
TEST(TextInterface, LinesTogetherAreHandledAtOnceAndQuitEndsTheLoop) {
    Loop loop;
    std::this_thread::sleep_for(150ms);  // the loop is waiting for input
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += "line " + std::to_string(i) + "\n";
    const auto written = Clock::now();
    // One write of 161 bytes, small enough for a pipe to take in one piece, so the lines really do
    // arrive together.
    writeAll(loop.fds[1], burst + "quit\nlater\n");
    const auto end = Clock::now() + 3s;
    while (loop.exitStatus < 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(0, loop.exitStatus.load());
    EXPECT_EQ(1, loop.ui->introCalls.load());
    // The status polled above is set by the exit handler, so outro() must have run before that
    // handler.
    EXPECT_EQ(1, loop.ui->outroCalls.load());
    const std::vector<std::string> lines = loop.ui->lines();
    // Twenty numbered lines plus "quit"; "later" must be missing. ASSERT stops the test here, as
    // front() and back() need a line to exist.
    ASSERT_EQ(21u, lines.size());
    EXPECT_EQ("line 0", lines.front());
    EXPECT_EQ("quit", lines.back());
    // A pause of 100 ms between lines would take two seconds; a wait that ignored the input
    // coming would take 100 ms before the first.
    EXPECT_LT(loop.ui->times().back() - written, 500ms);
}

TEST(TextInterface, AnErrorInACommandLeavesTheLoopRunning) {
    Loop loop;
    writeAll(loop.fds[1], "boom\nafter\n");
    EXPECT_EQ((std::vector<std::string>{"boom", "after"}), loop.ui->waitFor(2));
    EXPECT_EQ(-1, loop.exitStatus.load());
}

TEST(TextInterface, EndOfInputDoesNotEndTheLoop) {
    // A named pipe sees the end of input when its writer closes, and data again when a new
    // writer comes.
    char dir[] = "/tmp/tarnvale_fifo_XXXXXX";
    // mkdtemp writes the final name over the X's, so dir has to be a writable array.
    ASSERT_NE(nullptr, ::mkdtemp(dir));
    const std::string path = std::string(dir) + "/in";
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    // O_NONBLOCK lets the read end open with no writer present. It must come first, since opening
    // the write end waits for a reader.
    const int readFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readFd, 0);
    {
        // The inner block makes Loop join its thread before readFd is closed below.
        Loop loop(readFd);
        int w = ::open(path.c_str(), O_WRONLY);
        writeAll(w, "first\nhalf");
        ::close(w);
        EXPECT_EQ(std::vector<std::string>{"first"}, loop.ui->waitFor(1));
        // The loop sits at end of input for this time and must neither exit nor hand over "half",
        // which the next writer completes to "half line".
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(-1, loop.exitStatus.load());
        w = ::open(path.c_str(), O_WRONLY);
        writeAll(w, " line\nquit\n");
        ::close(w);
        EXPECT_EQ((std::vector<std::string>{"first", "half line", "quit"}), loop.ui->waitFor(3));
        const auto end = Clock::now() + 2s;
        while (loop.exitStatus < 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(0, loop.exitStatus.load());
    }
    ::close(readFd);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
