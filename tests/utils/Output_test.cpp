/*
 * Checks the output channel that writes to the console and, if given a file name, to a log as
 * well. Tests capture standard output while they print, then read the log back and compare the
 * two. Opening a log appends a three-line header, so the first text after it is at index 3 of a
 * new file. Direct lines go to the console only. The last tests print from several threads at once
 * and into a console that nobody reads.
 */
#include "tarnvale/utils/Output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
// GCC 12 reports a false -Wmaybe-uninitialized inside <regex> in optimised sanitizer builds.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "StdoutCapture.h"
#include "tarnvale/utils/Text.h"

using tarnvale::Output;

namespace {

using tarnvale::test::StdoutCapture;

// Gives an empty string if the file cannot be opened, so a missing log shows up as a failed
// comparison in the caller.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and adds no empty last element: "a\n\n" gives "a" and "".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A fresh directory with a log file name in it that does not exist yet.
class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/tarnvale_log_XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so the name is copied only after
        // the call.
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        log_ = dir_ + "/run.log";
    }
    // rmdir removes only empty directories, so the log has to be deleted first.
    void TearDown() override {
        ::unlink(log_.c_str());
        ::rmdir(dir_.c_str());
    }

    std::string dir_;
    std::string log_;
};

// Weekday, month, day, time, zone and year. The seconds may begin with 6, which lets a leap second
// pass, and the zone may be any text without spaces.
const std::regex HEADER_DATE(
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [^ ]+ [0-9]{4}");

// Checks the three header lines at lines[at..] and returns the date line.
std::string expectHeader(const std::vector<std::string>& lines, size_t at) {
    EXPECT_GE(lines.size(), at + 3);
    // EXPECT_GE does not leave the function, and ASSERT cannot be used in one that returns a
    // value, so this return keeps the indexing below within the vector.
    if (lines.size() < at + 3) return "";
    EXPECT_EQ(lines[at], std::string(Output::SEPARATOR));
    EXPECT_TRUE(std::regex_match(lines[at + 1], HEADER_DATE)) << lines[at + 1];
    EXPECT_EQ(lines[at + 2], std::string(Output::SEPARATOR));
    return lines[at + 1];
}

}  // namespace

TEST(OutputSeparator, IsSeventyNineEquals) {
    EXPECT_EQ(Output::SEPARATOR, tarnvale::Text::times("=", 79));
}

TEST_F(OutputTest, WithoutLogOnlyStandardOutputIsWritten) {
    StdoutCapture capture;
    {
        Output out(std::nullopt);
        out.println("abc");
        out.println();
        out.print("x");
        out.println("y\nz");
    }
    EXPECT_EQ(capture.finishText(), "abc\n\nxy\nz\n");
    // Without a file name no log may be created at all, not even an empty one.
    EXPECT_NE(::access(log_.c_str(), F_OK), 0);
}

TEST_F(OutputTest, LogGetsHeaderThenTheSameTextAtOnce) {
    ::setenv("TZ", "UTC", 1);
    // TZ is set before the channel is opened because the header with its date is written then. The
    // capture starts afterwards, and the header must not appear on the console in any case.
    Output out(log_);
    StdoutCapture capture;
    out.print("abc");
    out.println("def");
    out.println();
    out.println("");
    // Read while the channel is still open: nothing may be held back.
    const std::string log = readFile(log_);
    EXPECT_EQ(capture.finishText(), "abcdef\n\n\n");

    const std::vector<std::string> lines = splitLines(log);
    const std::string date = expectHeader(lines, 0);
    EXPECT_NE(date.find(" UTC "), std::string::npos) << date;
    const std::string header =
        std::string(Output::SEPARATOR) + "\n" + date + "\n" + std::string(Output::SEPARATOR) + "\n";
    // Compares the whole file, so that text added or lost between the header and the printed lines
    // is noticed too.
    EXPECT_EQ(log, header + "abcdef\n\n\n");
}

TEST_F(OutputTest, ExistingLogIsAppendedTo) {
    { std::ofstream(log_) << "old line\n"; }
    {
        Output first(log_);
        first.println("one");
    }
    {
        Output second(log_);
        second.println("two");
    }
    const std::vector<std::string> lines = splitLines(readFile(log_));
    // One old line, then twice a header of three lines and one printed line: 1 + 4 + 4 = 9.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "old line");
    expectHeader(lines, 1);
    EXPECT_EQ(lines[4], "one");
    expectHeader(lines, 5);
    EXPECT_EQ(lines[8], "two");
}

TEST_F(OutputTest, DirectLinesSkipTheLog) {
    Output out(log_);
    StdoutCapture capture;
    out.println("logged");
    Output::printlnDirect("direct");
    out.println("logged too");
    EXPECT_EQ(capture.finishText(), "logged\ndirect\nlogged too\n");
    const std::vector<std::string> lines = splitLines(readFile(log_));
    // Three header lines and the two logged ones; "direct" is missing from the file.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "logged");
    EXPECT_EQ(lines[4], "logged too");
}

TEST_F(OutputTest, FailedOpenOrHeaderNamesTheFile) {
    // Three ways to fail: the parent directory is missing, the name is a directory, and /dev/full
    // can be opened but refuses the data, so there the error comes only with the header.
    const std::string names[] = {dir_ + "/missing/run.log", dir_, "/dev/full"};
    for (const std::string& name : names) {
        try {
            Output out(name);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "no error for " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot open log file '" + name + "' for writing");
        }
    }
}

// Each thread goes through the three ways of printing in turn, 100 times each. That makes 6 * 300
// = 1800 console lines, of which the 600 direct ones stay out of the log.
TEST_F(OutputTest, ThreadsNeverInterleaveAndLogKeepsConsoleOrder) {
    constexpr int THREADS = 6;
    constexpr int LINES = 300;
    Output out(log_);
    StdoutCapture capture;
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            // t is captured by value because the loop changes it while the threads are running.
            threads.emplace_back([&out, t] {
                for (int i = 0; i < LINES; ++i) {
                    const std::string id = std::to_string(t) + "-" + std::to_string(i);
                    if (i % 3 == 0) {
                        Output::printlnDirect("direct " + id);
                    } else if (i % 3 == 1) {
                        // A long run of one letter per thread, 'a' for thread 0 to 'f' for thread
                        // 5, makes text mixed in from another thread visible.
                        out.println("line " + id + " " + std::string(200, 'a' + t));
                    } else {
                        // The newline is part of the text, so this single call has to come out as
                        // one whole line.
                        out.print("part " + id + "\n");
                    }
                }
            });
        }
        for (std::thread& th : threads) th.join();
    }
    const std::vector<std::string> console = splitLines(capture.finishText());
    std::vector<std::string> log = splitLines(readFile(log_));
    ASSERT_GE(log.size(), 3u);
    // Drops the header, which the console did not get.
    log.erase(log.begin(), log.begin() + 3);

    const std::regex whole(
        "direct [0-9]-[0-9]+|line ([0-9])-[0-9]+ ([a-f]{200})|part [0-9]-[0-9]+");
    std::vector<std::string> logged;
    for (const std::string& line : console) {
        std::smatch m;
        // The pattern has to match the entire line, so a line that was split or joined with
        // another one fails here.
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        if (line.rfind("direct ", 0) != 0) logged.push_back(line);
    }
    EXPECT_EQ(console.size(), size_t{THREADS} * LINES);
    // The order has to agree as well: text and log must be written as one step, or two threads
    // could swap places between them.
    EXPECT_EQ(log, logged);
}

TEST_F(OutputTest, ClosedConsoleDoesNotStopTheProcess) {
    Output out(log_);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // Empties the stdio buffer while stdout still leads to the old target; otherwise earlier test
    // output would end up in the pipe.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    // The read end is closed, so writing raises SIGPIPE, whose default action ends the process.
    // Getting past this line is part of the test.
    out.println("into a closed pipe");
    Output::printlnDirect("direct into a closed pipe");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    const std::vector<std::string> lines = splitLines(readFile(log_));
    // Three header lines and the one logged line: the failed console write must not keep the text
    // out of the log, and the direct line is not in it.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "into a closed pipe");
}
