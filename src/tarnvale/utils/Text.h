#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvale {

// A text cell (contents, column width, alignment, display attributes) plus the
// formatting helpers used for numbers, sizes, durations and paragraphs.
class Text {
  public:
    // Whether escape sequences for bold and reverse video are written. Shared by all
    // threads without a lock; a change shows in the next text built.
    static inline std::atomic<bool> USE_ANSI{true};

    Text(std::string contents, int32_t width);
    Text(int64_t value, int32_t width);
    explicit Text(std::string contents);
    explicit Text(int64_t value);

    Text& left();
    Text& right();
    Text& center();
    Text& bold();
    Text& reverse();
    Text& width(int32_t width);

    // The contents padded to the width (never cut), then wrapped in the escape
    // sequences of the attributes when USE_ANSI is set.
    std::string toString() const;

    // Words separated by single whitespace characters, gathered into lines of at most
    // width characters (a longer word stands alone), joined by "\n".
    static std::string applyLineBreaks(std::string_view text, int32_t width);
    // The text cut at every whitespace character; empty words stay, except at the end.
    static std::vector<std::string_view> splitAtWhitespace(std::string_view text);

    // s repeated n times; "" when n <= 0.
    static std::string times(std::string_view s, int32_t n);

    // A decimal number with an optional unit letter k, m or g (either case) standing for
    // base, base^2 or base^3. The product wraps in 64 bits. Throws InvalidArgumentError
    // for a text that is not such a number.
    static int64_t fromSuffix(std::string_view text, int32_t base);
    // The power of the base that the unit letter of such a text stands for: 1 for k, 2 for m,
    // 3 for g, 0 when the text has none (a text of one character has none).
    static int32_t unitPower(std::string_view text);

    // n in the largest of the units G, M, k (base^3, base^2, base) of which it holds at
    // least factor; negative numbers and smaller ones are written plainly.
    static std::string toSuffix(int64_t n, int32_t base, int32_t factor);
    static std::string toSuffix2(int64_t n);
    static std::string toSuffix10(int64_t n);

    // Clock text of a duration: [h:][mm:]s[.cc]. With hundredths the minutes are left
    // out while hours and minutes are both 0. A negative duration gets one leading "-".
    static std::string time(int64_t ms, bool hundredths = true);

    // Decimal text with "," between groups of three digits; the sign stays in front.
    static std::string chunk(int64_t n);

    // s between the bold escape sequences when USE_ANSI is set, else s itself.
    static std::string toBold(std::string_view s);

  private:
    static constexpr int32_t LEFT = 1;
    static constexpr int32_t RIGHT = 2;
    static constexpr int32_t CENTER = 3;
    static constexpr int32_t BOLD = 1;
    static constexpr int32_t REVERSE = 2;

    std::string contents_;
    int32_t width_;
    int32_t alignment_ = RIGHT;
    int32_t attributes_ = 0;
};

}  // namespace tarnvale
