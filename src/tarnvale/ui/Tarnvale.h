#pragma once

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
};

}  // namespace tarnvale
