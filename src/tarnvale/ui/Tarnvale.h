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
    // A power-of-2 slot count halved until the table takes at most half of physicalBytes;
    // other counts unchanged.
    static int32_t fitToMemory(int32_t slots, uint64_t physicalBytes);
    // The machine's physical memory in bytes; 0 when unknown.
    static uint64_t physicalMemory();

  private:
    friend class TarnvaleTestAccess;

    // The usage text without its final line feed.
    static std::string usage();
    // args[i], or the error with message when there is no such argument.
    static const std::string& getArg(const std::vector<std::string>& args, size_t i,
                                     std::string_view message);
};

}  // namespace tarnvale
