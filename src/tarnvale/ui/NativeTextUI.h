#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tarnvale/search/SearchResults.h"
#include "tarnvale/ui/TextInterface.h"

namespace tarnvale {

// The console front end for a person ("-T").
//
// Commands run on the input thread; the notifications arrive on the engine's threads at any
// time. The toggles and flags are atomics; `lcsr` and the display state are guarded by mutexes of
// this class, which are never held while an engine operation runs. Every display is written in
// one call, so no two lines interleave, and a prompt already on screen is not printed again.
class NativeTextUI : public TextInterface {
  public:
    NativeTextUI(Engine& engine, Output& out, int inputFd = 0);

    void notifySearchResults(const SearchResults& results) override;
    void notifyResult(const Result& result) override;
    void notifyPonderingOn(const std::string& move) override;
    void notifyNotYourTurn(const std::string& move) override;
    void notifyIllegalMove(const std::string& move, const std::string& reason) override;
    void notifyFinishedUserSearch() override;
    void notifyEngineMove(const std::string& san, const std::string& coordinates) override;
    void notifyCannotMoveGameOver(const std::string& move) override;
    void notifyAllocatedTime(int64_t targetMs, int64_t maxMs) override;
    void notifyAcceptedUserMove() override;

  protected:
    void intro() override;
    bool processCommand(const std::string& line) override;
    void outro() override;
    // The machine's memory in bytes, which caps the table as the command line does.
    virtual uint64_t physicalMemory() const;

  private:
    static std::string helpText();
    // Carries out one trimmed command outside demonstration mode; false when no empty line and
    // prompt are to follow.
    bool runCommand(const std::string& command);
    void setEngineToPlay(std::string_view side);
    void setTimeControl(std::string_view description);
    void showTimeControl();
    void showHelp();
    void takeBack(const std::string& command);
    void resizeTable(const std::string& command);
    void endDemo();

    // The prompt, or "" when none is due.
    std::string promptText() const;
    // Shows the prompt unless it is already the last thing on screen; with blankLine an empty
    // line goes before it (also when the prompt itself is empty).
    void prompt(bool blankLine = false);
    // Writes a display; one that follows a prompt starts on a line of its own.
    void print(std::string_view text);
    void println(std::string_view text);
    void println() { println(""); }
    std::string resultRow(const SearchResults& results) const;

    std::atomic<int32_t> postSeconds{2};
    std::atomic<bool> quit{false};
    std::atomic<bool> demo{false};
    std::atomic<bool> ponderBeforeDemo{false};
    std::atomic<bool> showTime{true};
    std::atomic<bool> showPonder{false};
    std::atomic<bool> showAlloc{false};
    std::atomic<bool> causedOutput{false};

    mutable std::mutex lcsrMutex;
    std::optional<SearchResults> lcsr;  // guarded by lcsrMutex

    // The move worker hands the move back to the engine in demonstration mode while `handing`
    // is set; "#" waits for that to end, so it never falls between the stop and the next search.
    std::mutex demoMutex;
    std::condition_variable demoDone;
    bool handing = false;  // guarded by demoMutex

    std::mutex displayMutex;
    bool atPrompt = false;  // guarded by displayMutex: the last text written is a prompt
};

}  // namespace tarnvale
