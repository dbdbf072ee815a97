#include "tarnvale/ui/NativeTextUI.h"

namespace tarnvale {

NativeTextUI::NativeTextUI(Engine& engine, Output& out, int inputFd)
    : TextInterface(engine, out, inputFd) {}

void NativeTextUI::notifySearchResults(const SearchResults&) {}
void NativeTextUI::notifyResult(const Result&) {}
void NativeTextUI::notifyPonderingOn(const std::string&) {}
void NativeTextUI::notifyNotYourTurn(const std::string&) {}
void NativeTextUI::notifyIllegalMove(const std::string&, const std::string&) {}
void NativeTextUI::notifyFinishedUserSearch() {}
void NativeTextUI::notifyEngineMove(const std::string&, const std::string&) {}
void NativeTextUI::notifyCannotMoveGameOver(const std::string&) {}
void NativeTextUI::notifyAllocatedTime(int64_t, int64_t) {}
void NativeTextUI::notifyAcceptedUserMove() {}
void NativeTextUI::intro() {}
bool NativeTextUI::processCommand(const std::string& line) {
    return line != "quit";
}
void NativeTextUI::outro() {}

}  // namespace tarnvale
