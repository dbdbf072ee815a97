/*
 * Reads decimal numbers through one template, parseStrict, which reports bad input as an empty
 * optional. The tryParse methods return that as it is, and the parse methods turn it into an
 * exception through fail.
 */
#include "tarnvale/utils/Numbers.h"

#include <charconv>
#include <string>

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

namespace {

template <typename T>
std::optional<T> parseStrict(std::string_view text) {
    // from_chars accepts a leading '-' but no '+' and no blanks; require every character consumed.
    if (text.empty()) return std::nullopt;
    if (text.size() == 1 && text[0] == '-') return std::nullopt;
    T value{};
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value, 10);
    // An error code means no digits or a value out of range, such as 2147483648 for int32_t; ptr
    // short of end means trailing characters, as in "12x".
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

[[noreturn]] void fail(std::string_view text) {
    throw InvalidArgumentError("invalid number '" + std::string(text) + "'");
}

}  // namespace

std::optional<int32_t> Numbers::tryParseInt(std::string_view text) {
    return parseStrict<int32_t>(text);
}

std::optional<int64_t> Numbers::tryParseLong(std::string_view text) {
    return parseStrict<int64_t>(text);
}

int32_t Numbers::parseInt(std::string_view text) {
    auto v = tryParseInt(text);
    if (!v) fail(text);
    return *v;
}

int64_t Numbers::parseLong(std::string_view text) {
    auto v = tryParseLong(text);
    if (!v) fail(text);
    return *v;
}

}  // namespace tarnvale
