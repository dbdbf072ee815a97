/*
 * Turns the command line into a running chess engine. Options are gathered first; then the table,
 * the output, the engine and one of two front ends are built in that order, each needing the ones
 * before it. A requested table size passes through two steps: the text is read into a 64-bit
 * count, which is then checked and shrunk to suit the machine's memory. Bad options and failed
 * construction end in a message and exit status 1, before any engine exists.
 */
#include "tarnvale/ui/Tarnvale.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "tarnvale/engine/Engine.h"
#include "tarnvale/search/Table.h"
#include "tarnvale/ui/NativeTextUI.h"
#include "tarnvale/ui/TextInterface.h"
#include "tarnvale/ui/XBoardInterface.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Numbers.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

constexpr int32_t DEFAULT_SLOTS = 1048576;
// Used here only to estimate the table's size: the default 1048576 slots come to 24 MiB.
constexpr uint64_t BYTES_PER_SLOT = 24;
constexpr int64_t MAX_SLOTS = int64_t{1} << 30;  // the largest power of 2 a slot count holds

}  // namespace

const std::string Tarnvale::HEADER =
    Text::toBold("Tarnvale") + " 0.2.42\nchess engine for xboard and the console\n";

std::string Tarnvale::usage() {
    return Text::toBold("Syntax:") + "\n" + "    tarnvale [options]\n" + "\n" +
           Text::toBold("Options:") + "\n" +
           "    -a               disables output of ANSI escape sequences\n"
           "    -h               prints this help screen\n"
           "    -l <file>        logs (appending) the output to the given file\n"
           "    -p               disables pondering\n"
           "    -t <x>           set transposition table slots (power of 2)\n"
           "    -T               starts native text user interface\n"
           "    -X               starts xboard interface (default)\n";
}

void Tarnvale::printHelp() {
    Output::printlnDirect(usage());
}

// Prints through the static call because it can run before an Output object exists. Callers rely
// on it not returning: getArg would otherwise index past the end of args.
void Tarnvale::error(std::string_view message) {
    Output::printlnDirect(HEADER + "\n" + Text::toBold("error: ") + std::string(message) + "\n\n" +
                          usage());
    Output::exitProcess(1);
}

const std::string& Tarnvale::getArg(const std::vector<std::string>& args, size_t i,
                                    std::string_view message) {
    if (i >= args.size()) error(message);
    return args[i];
}

// The result is 0 or a power of 2 no larger than MAX_SLOTS, so the narrowing cast at the end loses
// nothing. A physicalBytes of 0 means unknown and skips the memory limit.
int32_t Tarnvale::fitToMemory(int64_t slots, uint64_t physicalBytes) {
    if (slots <= 0) return 0;  // the table's smallest size
    if ((slots & (slots - 1)) != 0)
        throw InvalidArgumentError("number of slots must be a power of 2");
    slots = std::min<int64_t>(slots, MAX_SLOTS);
    // Halving keeps the count a power of 2 and stops at one slot. With 8 GiB of memory, 2^30 slots
    // need 24 GiB, so the count drops to 2^27, whose 3 GiB fit in the 4 GiB half.
    while (physicalBytes != 0 && slots > 1 &&
           static_cast<uint64_t>(slots) * BYTES_PER_SLOT > physicalBytes / 2) {
        slots /= 2;
    }
    return static_cast<int32_t>(slots);
}

// Multiplies the number by 1024^power, dropping the one-character unit when there is one: 4 with
// power 2 gives 4194304.
int64_t Tarnvale::readSlots(std::string_view text) {
    const int32_t power = Text::unitPower(text);
    const int64_t number = Numbers::parseLong(power == 0 ? text : text.substr(0, text.size() - 1));
    int64_t slots;
    // On overflow the result only has to lead fitToMemory to the right branch: the minimum becomes
    // 0, 2^62 is cut to MAX_SLOTS, and the maximum, not a power of 2, is rejected.
    if (!__builtin_mul_overflow(number, int64_t{1} << (10 * power), &slots)) return slots;
    if (number < 0) return std::numeric_limits<int64_t>::min();
    // 1024^power is a power of 2, so the count is one exactly when the number is.
    return (number & (number - 1)) == 0 ? int64_t{1} << 62 : std::numeric_limits<int64_t>::max();
}

uint64_t Tarnvale::physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1; the 0 returned here tells fitToMemory that the size is
    // unknown.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int Tarnvale::main(const std::vector<std::string>& args) {
    bool console = false;
    int64_t slots = DEFAULT_SLOTS;
    std::optional<std::string> logFile;
    bool noPondering = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-a") {
            Text::USE_ANSI = false;
        } else if (arg == "-h") {
            printHelp();
            Output::exitProcess(0);
        } else if (arg == "-l") {
            // The increment consumes the value, so the next argument is taken as the file name
            // even if it looks like an option.
            logFile = getArg(args, ++i, "missing log file name");
        } else if (arg == "-p") {
            noPondering = true;
        } else if (arg == "-t") {
            const std::string& value = getArg(args, ++i, "missing table size (slots)");
            try {
                slots = readSlots(value);
            } catch (const std::exception&) {
                error("invalid table size '" + value + "'");
            }
        } else if (arg == "-T") {
            console = true;
        } else if (arg == "-X") {
            console = false;
        } else {
            error("invalid option '" + arg + "'");
        }
    }

    // A GUI may interrupt an engine that has not yet announced that it wants no signals (a slow
    // start); under xboard the signal is ignored. The console keeps Ctrl-C.
    if (!console) std::signal(SIGINT, SIG_IGN);

    // The allocator may promise more than the machine has; the kernel would end the process
    // later, when the table's pages are touched.
    std::unique_ptr<Table> table;
    try {
        table = std::make_unique<Table>(fitToMemory(slots, physicalMemory()));
    } catch (const std::exception& e) {
        error(std::string("cannot allocate table: ") + e.what());
    }

    std::unique_ptr<Output> out;
    try {
        out = std::make_unique<Output>(logFile);
    } catch (const std::exception&) {
        error("cannot open log file '" + *logFile + "' for writing");
    }

    // The engine is declared after the table and output it uses, so it is destroyed before them;
    // the front end, declared later still, goes first.
    Engine engine(*table, *out);
    if (noPondering) {
        engine.disablePondering();
        Output::printlnDirect("! disabled pondering");
    }

    std::unique_ptr<TextInterface> frontEnd;
    if (console) {
        frontEnd = std::make_unique<NativeTextUI>(engine, *out);
    } else {
        frontEnd = std::make_unique<XBoardInterface>(engine, *out);
        engine.setPost(true);
        engine.setPonder(true);
    }
    frontEnd->start();
    // The front end ends the process; should its thread end otherwise, every engine thread is
    // ended before anything is destroyed.
    frontEnd->join();
    engine.shutdown();
    return 0;
}

}  // namespace tarnvale
