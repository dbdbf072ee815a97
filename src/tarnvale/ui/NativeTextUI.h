#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "tarnvale/ui/TextInterface.h"

namespace tarnvale {

// The console front end for a person ("-T").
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
};

}  // namespace tarnvale
