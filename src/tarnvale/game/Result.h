#pragma once

#include <cstdint>
#include <string>

namespace tarnvale {

// The result of a game with its reason.
class Result {
  public:
    static constexpr int32_t IN_PROGRESS = 0;
    static constexpr int32_t WHITE_WINS = 1;
    static constexpr int32_t BLACK_WINS = 2;
    static constexpr int32_t DRAW = 3;

    int32_t getResult() const { return result; }
    // Throws InvalidArgumentError "invalid result given" for anything outside 0..3.
    void setResult(int32_t value);
    const std::string& getReason() const { return reason; }
    void setReason(std::string value) { reason = std::move(value); }
    // "1-0", "0-1", "1/2-1/2" or "*".
    std::string toString() const;

  private:
    int32_t result = IN_PROGRESS;
    std::string reason = "game in progress";
};

}  // namespace tarnvale
