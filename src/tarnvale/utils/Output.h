#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnvale {

// The channel the front ends answer through: every text goes to standard output and,
// when a log file was given, is appended to it as well. One process-wide lock covers
// the console write and the log write of each call, so lines never interleave and the
// log keeps the order of the console. Write errors are ignored.
class Output {
  public:
    static constexpr std::string_view SEPARATOR =
        "===============================================================================";

    // Opens the log for appending (creating it) and writes its header: SEPARATOR, the
    // local date and time, SEPARATOR. Throws std::runtime_error
    // "cannot open log file '<name>' for writing" when that fails.
    explicit Output(std::optional<std::string> logFileName);
    ~Output();

    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void println(std::string_view s);
    void println();
    void print(std::string_view s);

    // The line and a line end to standard output only, never to a log.
    static void printlnDirect(std::string_view line);
    // Ends the process with the status at once, without destructors, after waiting for any
    // write in progress so no line is cut; nothing further is written.
    [[noreturn]] static void exitProcess(int status);

  private:
    void write(std::string_view text);

    int logFd_ = -1;  // the open log file, or -1
};

}  // namespace tarnvale
