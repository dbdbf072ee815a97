#pragma once

#include <cstdint>
#include <string>

namespace tarnvale {

class Result;
class SearchResults;

// What the engine tells every registered front end. Each call arrives on the thread of the engine
// operation that caused it (front-end thread, search worker, move worker or clock watcher), with
// no engine lock held, so a front end may call engine operations from inside a notification.
class UserInterface {
  public:
    virtual ~UserInterface() = default;

    // One report of a running think or user search (never of a ponder search), while posting.
    virtual void notifySearchResults(const SearchResults& results) = 0;
    // The game has just been decided.
    virtual void notifyResult(const Result& result) = 0;
    // A ponder search starts on the expected reply (SAN) or on "current position".
    virtual void notifyPonderingOn(const std::string& move) = 0;
    // A user move came while the engine is to move.
    virtual void notifyNotYourTurn(const std::string& move) = 0;
    // A user move could not be read or played; reason is the refusal's message.
    virtual void notifyIllegalMove(const std::string& move, const std::string& reason) = 0;
    virtual void notifyFinishedUserSearch() = 0;
    // The engine's move, played into the game: SAN and coordinates ("e7e8Q").
    virtual void notifyEngineMove(const std::string& san, const std::string& coordinates) = 0;
    // A user move came after the end of the game.
    virtual void notifyCannotMoveGameOver(const std::string& move) = 0;
    // Target and maximum time of the think search about to start, in ms.
    virtual void notifyAllocatedTime(int64_t targetMs, int64_t maxMs) = 0;
    // A user move was played and the game goes on.
    virtual void notifyAcceptedUserMove() = 0;
};

}  // namespace tarnvale
