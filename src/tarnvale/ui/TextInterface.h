#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tarnvale/engine/UserInterface.h"

namespace tarnvale {

class Engine;
class Output;

// Base of both front ends: the thread "TextInterface" polls the input without blocking,
// assembles lines and hands each to processCommand; when that returns false, outro runs and the
// process ends with status 0. Every front-end command runs on this thread. Between polls that
// deliver nothing it waits at most 100 ms for input to become ready; lines that are ready are
// handled at once, one after the other.
class TextInterface : public UserInterface {
  public:
    // Registers the front end with the engine; the thread is not started here. inputFd is the
    // descriptor read (standard input by default).
    TextInterface(Engine& engine, Output& out, int inputFd = 0);
    ~TextInterface() override;
    TextInterface(const TextInterface&) = delete;
    TextInterface& operator=(const TextInterface&) = delete;

    // Starts the thread; join waits for it (it ends only with the process unless the exit step
    // was replaced).
    void start();
    void join();
    // The thread's body.
    void run();

    // Replaces the step that ends the process after outro (tests end the loop instead).
    void setExitHandler(std::function<void(int)> handler) { exitHandler = std::move(handler); }

  protected:
    virtual void intro() = 0;
    // false ends the program.
    virtual bool processCommand(const std::string& line) = 0;
    virtual void outro() = 0;

    Engine& engine;
    Output& out;

  private:
    // One poll: a complete line, or none.
    std::optional<std::string> getOneLineOfInput();
    // The next ready character, or -1 when none is ready, -2 at the end of input.
    int nextChar();
    // Waits until input is ready or millis have passed; false when a signal cut the wait short.
    bool waitForInput(int millis);

    // At the end of input pondering stops for good: nobody is left to play against.
    void endOfInput();

    // The longest wait for input between two polls.
    static constexpr int POLL_MILLIS = 100;

    int inputFd;
    bool inputEnded = false;  // the end of input was read
    bool endHandled = false;
    std::string lineBuffer;
    char readBuffer[4096];
    size_t readPos = 0;
    size_t readEnd = 0;
    std::function<void(int)> exitHandler;
    std::thread thread;
};

}  // namespace tarnvale
