#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarnvale::test {

// The built program as a child process on pipes: lines to its standard input, lines from its
// standard output, its exit status.
class ProgramDriver {
  public:
    using Clock = std::chrono::steady_clock;

    // stdinFd: a descriptor to give the child as its standard input instead of a pipe.
    explicit ProgramDriver(const std::vector<std::string>& args, int stdinFd = -1) {
        int in[2] = {-1, -1}, out[2];
        if (stdinFd < 0 && ::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{TARNVALE_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        pid = ::fork();
        if (pid == 0) {
            // As from a GUI or a terminal: interrupts at their default, also when the tests run
            // in the background (which ignores them).
            ::signal(SIGINT, SIG_DFL);
            ::dup2(stdinFd >= 0 ? stdinFd : in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char*> a;
            for (std::string& s : argv) a.push_back(s.data());
            a.push_back(nullptr);
            ::execv(a[0], a.data());
            ::_exit(127);
        }
        if (stdinFd < 0) {
            ::close(in[0]);
            toChild = in[1];
        }
        ::close(out[1]);
        fromChild = out[0];
    }

    ~ProgramDriver() {
        closeInput();
        if (pid > 0 && !status) {
            ::kill(pid, SIGKILL);
            int s;
            ::waitpid(pid, &s, 0);
        }
        if (fromChild >= 0) ::close(fromChild);
    }

    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    void write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(toChild, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void send(const std::string& line) { write(line + "\n"); }

    void closeInput() {
        if (toChild >= 0) ::close(toChild);
        toChild = -1;
    }

    // The next output line, or none when the time runs out or the output ends.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        for (;;) {
            const size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                transcript.push_back(line);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || outputEnded) return std::nullopt;
            pollfd p{fromChild, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fromChild, buffer, sizeof buffer);
            if (n <= 0) {
                outputEnded = true;
            } else {
                pending.append(buffer, static_cast<size_t>(n));
            }
        }
    }

    // Lines up to the one that holds, which is included; fails the test when it does not come.
    std::vector<std::string> readUntil(const std::string& wanted,
                                       std::chrono::milliseconds timeout) {
        std::vector<std::string> lines;
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            const std::optional<std::string> line = readLine(left);
            if (!line) break;
            lines.push_back(*line);
            if (*line == wanted) return lines;
        }
        lines.push_back("<missing: " + wanted + ">");
        return lines;
    }

    // "ping n" as a barrier: the lines written before its "pong n".
    std::vector<std::string> sync(int n, std::chrono::milliseconds timeout) {
        send("ping " + std::to_string(n));
        std::vector<std::string> lines = readUntil("pong " + std::to_string(n), timeout);
        lines.pop_back();
        return lines;
    }

    // Everything left on the output until it ends.
    std::string readAll(std::chrono::milliseconds timeout) {
        std::string all;
        while (const std::optional<std::string> line = readLine(timeout)) all += *line + "\n";
        all += pending;
        pending.clear();
        return all;
    }

    // The exit status (a signal gives 128 + its number), or -1 while it still runs after the
    // timeout.
    int waitExit(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (!status) {
            int s;
            const pid_t r = ::waitpid(pid, &s, WNOHANG);
            if (r == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                break;
            }
            if (Clock::now() >= end) return -1;
            ::usleep(5000);
        }
        return *status;
    }

    pid_t childPid() const { return pid; }

    // The processor time the child has used so far, in clock ticks (user and system).
    long cpuTicks() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string f;
        long ticks = 0;
        for (int field = 3; field <= 15 && fields >> f; ++field) {
            if (field >= 14) ticks += std::stol(f);
        }
        return ticks;
    }

    std::vector<std::string> transcript;

  private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;
    bool outputEnded = false;
    std::optional<int> status;
};

}  // namespace tarnvale::test
