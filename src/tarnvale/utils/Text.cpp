/*
 * Formats text for a console: padded and highlighted cells, wrapped paragraphs, and numbers as
 * sizes, durations or grouped digits. A cell is set up through chained setters that only record
 * state; toString then pads first and adds escape sequences last. The static helpers need no cell,
 * and those that read or write units share one scheme in which k, m and g are successive powers of
 * a base. Sizes are computed in unsigned 64-bit arithmetic, where overflow wraps instead of being
 * undefined.
 */
#include "tarnvale/utils/Text.h"

#include <utility>
#include <vector>

#include "tarnvale/utils/Numbers.h"

namespace tarnvale {

namespace {

constexpr std::string_view BOLD_ON = "\x1b[1m";
constexpr std::string_view REVERSE_ON = "\x1b[7m";
constexpr std::string_view ALL_OFF = "\x1b[0m";

// The whitespace characters that separate words.
constexpr bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The magnitude of n, valid for INT64_MIN too.
constexpr uint64_t magnitude(int64_t n) {
    // Negating INT64_MIN as a signed value would overflow; the unsigned subtraction gives 2^63.
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

std::string wrap(std::string_view on, std::string s) {
    std::string r;
    r.reserve(on.size() + s.size() + ALL_OFF.size());
    r.append(on).append(s).append(ALL_OFF);
    return r;
}

}  // namespace

Text::Text(std::string contents, int32_t width) : contents_(std::move(contents)), width_(width) {}

Text::Text(int64_t value, int32_t width) : Text(std::to_string(value), width) {}

Text::Text(std::string contents) : Text(std::move(contents), 0) {}

Text::Text(int64_t value) : Text(value, 0) {}

Text& Text::left() {
    // The alignments replace one another, so the last call wins, while bold and reverse add up as
    // bits.
    alignment_ = LEFT;
    return *this;
}

Text& Text::right() {
    alignment_ = RIGHT;
    return *this;
}

Text& Text::center() {
    alignment_ = CENTER;
    return *this;
}

Text& Text::bold() {
    attributes_ |= BOLD;
    return *this;
}

Text& Text::reverse() {
    attributes_ |= REVERSE;
    return *this;
}

Text& Text::width(int32_t width) {
    width_ = width;
    return *this;
}

std::string Text::toString() const {
    // The length is counted in bytes. Contents as long as the width or longer give d <= 0 and get
    // no padding.
    const int64_t d = int64_t{width_} - static_cast<int64_t>(contents_.size());
    int64_t before = 0;
    int64_t after = 0;
    if (d > 0) {
        switch (alignment_) {
            case LEFT:
                after = d;
                break;
            case RIGHT:
                before = d;
                break;
            case CENTER:
                // An odd remainder puts the extra space behind: "abc" in width 8 has d = 5, so 2
                // spaces before and 3 after.
                before = d / 2;
                after = d - before;
                break;
            default:
                break;
        }
    }
    std::string s;
    s.reserve(static_cast<size_t>(before + after) + contents_.size());
    s.append(static_cast<size_t>(before), ' ')
        .append(contents_)
        .append(static_cast<size_t>(after), ' ');
    // Wrapping comes after padding, so the escape sequences do not count toward the width and the
    // padding spaces are highlighted too.
    if (attributes_ != 0 && USE_ANSI.load(std::memory_order_relaxed)) {
        if (attributes_ & BOLD) s = wrap(BOLD_ON, std::move(s));
        if (attributes_ & REVERSE) s = wrap(REVERSE_ON, std::move(s));
    }
    return s;
}

std::vector<std::string_view> Text::splitAtWhitespace(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    // Running i up to text.size() treats the end as one more separator, which closes the last
    // word. "a  b " is cut into "a", "", "b" and "", and the last empty one is dropped below. The
    // words are views into text and are valid only as long as its characters are.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    while (!words.empty() && words.back().empty()) words.pop_back();
    return words;
}

std::string Text::applyLineBreaks(std::string_view text, int32_t width) {
    // An empty text is one empty word and a text of whitespace none: both give "".
    const std::vector<std::string_view> words = splitAtWhitespace(text);
    std::string result;
    std::string line;
    for (std::string_view w : words) {
        // Empty words at the start of a line vanish here; elsewhere on a line each adds one space,
        // so "a  b" keeps both spaces if it fits.
        if (line.empty()) {
            line.append(w);
        } else if (int64_t{width} > static_cast<int64_t>(line.size() + w.size())) {
            line.append(1, ' ').append(w);
        } else {
            result.append(line).append(1, '\n');
            line.assign(w);
        }
    }
    result.append(line);
    return result;
}

std::string Text::times(std::string_view s, int32_t n) {
    std::string r;
    // This must precede the cast to size_t below, which would turn a negative n into a huge size.
    if (n <= 0) return r;
    r.reserve(s.size() * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) r.append(s);
    return r;
}

int32_t Text::unitPower(std::string_view text) {
    // A lone "k" has no number in front, so it counts as having no unit and fromSuffix fails on it
    // in parseLong.
    if (text.size() < 2) return 0;
    switch (text.back()) {
        case 'k':
        case 'K':
            return 1;
        case 'm':
        case 'M':
            return 2;
        case 'g':
        case 'G':
            return 3;
        default:
            return 0;
    }
}

int64_t Text::fromSuffix(std::string_view text, int32_t base) {
    const uint64_t b = static_cast<uint64_t>(int64_t{base});
    const int32_t power = unitPower(text);
    uint64_t multiplier = 1;
    for (int32_t i = 0; i < power; ++i) multiplier *= b;
    if (power > 0) text.remove_suffix(1);
    const int64_t value = Numbers::parseLong(text);
    // The product is taken modulo 2^64, which also suits negative values: "-2k" with base 1024
    // gives -2048, while "8589934592g" is 2^33 * 2^30 and wraps to INT64_MIN.
    return static_cast<int64_t>(static_cast<uint64_t>(value) * multiplier);
}

std::string Text::toSuffix(int64_t n, int32_t base, int32_t factor) {
    // Powers and thresholds wrap in 64 bits; a power that wraps to 0 has no unit.
    const uint64_t b = static_cast<uint64_t>(int64_t{base});
    const uint64_t f = static_cast<uint64_t>(int64_t{factor});
    const struct {
        uint64_t power;
        char letter;
    } units[] = {{b * b * b, 'G'}, {b * b, 'M'}, {b, 'k'}};
    if (n >= 0) {
        // The largest unit is tried first and the division drops the remainder. With base 1024 and
        // factor 10, 10239 stays "10239", 10240 becomes "10k", and 1536000 is below 10 * 1048576
        // and becomes "1500k".
        for (const auto& u : units) {
            const auto power = static_cast<int64_t>(u.power);
            // The test for 0 comes first and guards the division: a base of 2^22 has a cube of
            // 2^66, which wraps to 0.
            if (power != 0 && n >= static_cast<int64_t>(f * u.power)) {
                return std::to_string(n / power) + u.letter;
            }
        }
    }
    return std::to_string(n);
}

std::string Text::toSuffix2(int64_t n) {
    return toSuffix(n, 1024, 10);
}

std::string Text::toSuffix10(int64_t n) {
    return toSuffix(n, 1000, 10);
}

std::string Text::time(int64_t ms, bool hundredths) {
    std::string out;
    if (ms < 0) out.push_back('-');
    // The sign is already written, so the rest works on the magnitude; -500 gives "-0.50".
    const uint64_t t = magnitude(ms);

    const uint64_t h = t / 3600000;
    uint64_t r = t;
    if (h != 0) {
        out.append(std::to_string(h)).append(1, ':');
        r = t % 3600000;
    }
    const uint64_t m = r / 60000;
    // When the minutes are left out, t is below 60000, so r still holds just the seconds. 5000 ms
    // gives "5.00" with hundredths but "0:05" without.
    const bool minutes = !(h == 0 && m == 0 && hundredths);
    if (minutes) {
        if (h != 0 && m < 10) out.push_back('0');
        out.append(std::to_string(m)).append(1, ':');
        r %= 60000;
    }
    const uint64_t s = r / 1000;
    // A field is zero-padded only behind a larger one: 3723450 ms leaves m = 2, s = 3 and c = 45
    // and gives "1:02:03.45".
    if (minutes && s < 10) out.push_back('0');
    out.append(std::to_string(s));
    if (hundredths) {
        // Cut, not rounded: 999 ms shows as "0.99".
        const uint64_t c = (r % 1000) / 10;
        out.push_back('.');
        if (c < 10) out.push_back('0');
        out.append(std::to_string(c));
    }
    return out;
}

std::string Text::chunk(int64_t n) {
    std::string digits = std::to_string(magnitude(n));
    size_t i = digits.size();
    // Working from the right keeps the positions still to come valid. For "1234567" i goes 7, 4,
    // 1, giving "1234,567" and then "1,234,567"; stopping at 3 or less avoids a leading comma.
    while (i > 3) {
        i -= 3;
        digits.insert(i, 1, ',');
    }
    return n < 0 ? "-" + digits : digits;
}

std::string Text::toBold(std::string_view s) {
    if (!USE_ANSI.load(std::memory_order_relaxed)) return std::string(s);
    return wrap(BOLD_ON, std::string(s));
}

}  // namespace tarnvale
