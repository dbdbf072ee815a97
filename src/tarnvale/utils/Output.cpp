#include "tarnvale/utils/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace tarnvale {

namespace {

// Guards standard output and every log, for all Output objects and printlnDirect.
std::mutex outputMutex;

// A closed console must not end the process through SIGPIPE; the write just fails.
void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Writes the whole text unbuffered, so it is out when this returns; false on failure.
bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Standard output, after whatever the C and C++ streams still hold for it.
void writeConsole(std::string_view text) {
    std::fflush(stdout);
    writeAll(STDOUT_FILENO, text);
}

// Local date and time as in "Sat Jan 03 09:05:07 CET 1970", independent of the locale.
std::string dateText() {
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    tzset();
    if (localtime_r(&now, &tm) == nullptr) return "";
    char rest[64];
    if (std::strftime(rest, sizeof rest, "%d %H:%M:%S %Z %Y", &tm) == 0) return "";
    const int day = tm.tm_wday >= 0 && tm.tm_wday < 7 ? tm.tm_wday : 0;
    const int month = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
    return std::string(DAYS[day]) + " " + MONTHS[month] + " " + rest;
}

std::string withLineEnd(std::string_view s) {
    std::string line;
    line.reserve(s.size() + 1);
    line.append(s).append(1, '\n');
    return line;
}

}  // namespace

Output::Output(std::optional<std::string> logFileName) {
    ignoreSigpipe();
    if (!logFileName) return;
    const std::string& name = *logFileName;
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    std::string header;
    header.append(SEPARATOR).append("\n").append(dateText()).append("\n");
    header.append(SEPARATOR).append("\n");
    bool written = false;
    if (fd >= 0) {
        std::lock_guard lock(outputMutex);
        written = writeAll(fd, header);
    }
    if (!written) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open log file '" + name + "' for writing");
    }
    logFd_ = fd;
}

Output::~Output() {
    std::lock_guard lock(outputMutex);
    if (logFd_ >= 0) ::close(logFd_);
    logFd_ = -1;
}

void Output::write(std::string_view text) {
    std::lock_guard lock(outputMutex);
    writeConsole(text);
    if (logFd_ >= 0) writeAll(logFd_, text);
}

void Output::println(std::string_view s) {
    write(withLineEnd(s));
}

void Output::println() {
    write("\n");
}

void Output::print(std::string_view s) {
    write(s);
}

void Output::printlnDirect(std::string_view line) {
    ignoreSigpipe();
    const std::string text = withLineEnd(line);
    std::lock_guard lock(outputMutex);
    writeConsole(text);
}

void Output::exitProcess(int status) {
    outputMutex.lock();  // held until the end: no other thread starts a write
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tarnvale
