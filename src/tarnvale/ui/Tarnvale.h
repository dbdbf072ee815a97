#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvale {

// The program entry: reads the command line, builds table, output, engine and one front end,
// and runs the front end.
class Tarnvale {
  public:
    Tarnvale() = delete;

    // The banner: bold name, version, credit line.
    static const std::string HEADER;

    // Runs the program; returns only when the front end's thread ends (it normally ends the
    // process itself).
    static int main(const std::vector<std::string>& args);
    // Banner, the message and the usage text on standard output; exits with status 1.
    [[noreturn]] static void error(std::string_view message);
    static void printHelp();
    // The table size for a requested slot count: a power of 2 halved until the table takes at
    // most half of physicalBytes (0: unknown) and the count fits a table (2^30 at most); 0 for a
    // count of 0 or less (the table's smallest size). Other counts throw InvalidArgumentError,
    // as the table does.
    static int32_t fitToMemory(int64_t slots, uint64_t physicalBytes);
    // The slot count that a table size text asks for (Text::fromSuffix, base 1024), without
    // its wrap: a count past 64 bits stays out of reach, 2^62 when it is a power of 2, INT64_MAX
    // (no power of 2) when it is not, INT64_MIN when it is negative. Throws InvalidArgumentError
    // for a text that is not a number.
    static int64_t readSlots(std::string_view text);
    // The machine's physical memory in bytes; 0 when unknown.
    static uint64_t physicalMemory();

  private:
    // The usage text without its final line feed.
    static std::string usage();
    // args[i], or the error with message when there is no such argument.
    static const std::string& getArg(const std::vector<std::string>& args, size_t i,
                                     std::string_view message);
};

}  // namespace tarnvale
