#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarnvale/ui/TextInterface.h"

namespace tarnvale {

// The xboard protocol front end (the default): every input line is one protocol command, the
// engine's notifications become protocol lines, and the clock commands become the engine's
// target and maximum thinking times.
//
// mps, movesDone, inc and tpm are touched only by the front-end thread; the
// notifications write through the output channel only.
class XBoardInterface : public TextInterface {
  public:
    XBoardInterface(Engine& engine, Output& out, int inputFd = 0);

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

    // Front-end thread only; public so that a test can drive the commands directly.
    void intro() override;
    // One protocol line; false only for "quit".
    bool processCommand(const std::string& line) override;
    void outro() override;

    // The thinking line of one report: depth, score, centiseconds, nodes, [mate], variation.
    std::string thinkingLine(const SearchResults& results) const;

  private:
    void level(const std::string& line);
    void time(const std::string& line);
    void st(const std::string& line);
    void undo(const std::string& line, int32_t plies);
    void setBoard(const std::string& line);
    void userMove(const std::string& line);
    // Plies played since the current game's start position.

    int32_t mps = 40;       // moves per time-control period; 0: the whole game
    int32_t movesDone = 0;  // moves counted in the current period
    int32_t inc = 0;        // increment per move in seconds
    bool tpm = false;       // a fixed time per move is in force ("st")
};

}  // namespace tarnvale
