#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnvale {

// Strict decimal readers: an optional leading '-', then one or more digits,
// nothing else, within the range of the result type.
class Numbers {
  public:
    Numbers() = delete;

    // Throw InvalidArgumentError("invalid number '<text>'") on bad input.
    static int32_t parseInt(std::string_view text);
    static int64_t parseLong(std::string_view text);

    // The same without throwing.
    static std::optional<int32_t> tryParseInt(std::string_view text);
    static std::optional<int64_t> tryParseLong(std::string_view text);
};

}  // namespace tarnvale
