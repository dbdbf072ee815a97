/*
 * Checks the text helpers: padded cells with terminal attributes, line wrapping, repetition,
 * numbers with unit letters, clock texts and digit grouping. Most tests run through a table of
 * inputs and expected strings, with the limits of the 64-bit range among them. Cells are set up by
 * chained calls and turned into text at the end. The switch for terminal codes is shared by the
 * whole process, so tests that change it do so through a guard object that restores it.
 */
#include "tarnvale/utils/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarnvale/utils/Errors.h"

using tarnvale::InvalidArgumentError;
using tarnvale::Text;

namespace {

// Sets Text::USE_ANSI for one test and puts the old value back.
class AnsiSetting {
  public:
    // exchange stores the new value and returns the old one in a single step, which the destructor
    // then puts back, also when a test leaves its scope early.
    explicit AnsiSetting(bool on) : saved_(Text::USE_ANSI.exchange(on)) {}
    ~AnsiSetting() { Text::USE_ANSI = saved_; }

  private:
    bool saved_;
};

}  // namespace

TEST(TextCell, PadsByAlignmentAndNeverCuts) {
    struct Case {
        const char* contents;
        int32_t width;
        char align;  // l, r, c
        const char* expected;
    };
    // The width is a minimum: longer text stays whole, and zero or negative widths add nothing.
    // When centring leaves an odd number of spaces, the extra one goes to the right: "abc" in 8
    // has 5 to share, 2 before and 3 after.
    const Case cases[] = {
        {"abc", 8, 'l', "abc     "},  {"abc", 8, 'r', "     abc"},  {"abc", 8, 'c', "  abc   "},
        {"ab", 5, 'c', " ab  "},      {"ab", 4, 'c', " ab "},       {"123456", 2, 'l', "123456"},
        {"123456", 2, 'r', "123456"}, {"123456", 2, 'c', "123456"}, {"abc", 0, 'l', "abc"},
        {"abc", 0, 'r', "abc"},       {"abc", 0, 'c', "abc"},       {"abc", -5, 'r', "abc"},
        {"abc", 3, 'c', "abc"},       {"", 3, 'l', "   "},
    };
    for (const Case& c : cases) {
        Text t(c.contents, c.width);
        if (c.align == 'l') t.left();
        if (c.align == 'r') t.right();
        if (c.align == 'c') t.center();
        EXPECT_EQ(t.toString(), c.expected) << c.contents << " " << c.width << " " << c.align;
    }
}

TEST(TextCell, NumbersWidthsAndDefaults) {
    EXPECT_EQ(Text(int64_t{-42}, 6).right().toString(), "   -42");
    // The smallest value has no positive counterpart in 64 bits, so it shows whether the sign is
    // handled without negating.
    EXPECT_EQ(Text(INT64_MIN).toString(), "-9223372036854775808");
    EXPECT_EQ(Text("x").toString(), "x");
    // A cell without an alignment builder is right-aligned.
    EXPECT_EQ(Text("x", 3).toString(), "  x");
    // Builders chain on the same cell; the last alignment and width win.
    Text t("ab");
    // The builders return the cell itself and not a copy, so t keeps the settings for the next
    // line.
    EXPECT_EQ(&t.left().width(4).center(), &t);
    EXPECT_EQ(t.width(6).toString(), "  ab  ");
}

TEST(TextCell, AttributesWrapThePaddedTextWhenAnsiIsOn) {
    {
        AnsiSetting ansi(true);
        // The padding lies inside the codes, and the codes do not count towards the width of 4.
        EXPECT_EQ(Text("ab", 4).left().bold().toString(), "\x1b[1mab  \x1b[0m");
        EXPECT_EQ(Text("ab", 4).reverse().toString(), "\x1b[7m  ab\x1b[0m");
        // Each attribute brings its own reset, hence two of them at the end.
        EXPECT_EQ(Text("ab").reverse().bold().toString(), "\x1b[7m\x1b[1mab\x1b[0m\x1b[0m");
    }
    {
        AnsiSetting ansi(false);
        EXPECT_EQ(Text("ab", 4).left().bold().reverse().toString(), "ab  ");
    }
}

TEST(TextLineBreaks, WrapsWordsIntoLines) {
    struct Case {
        const char* text;
        int32_t width;
        const char* expected;
    };
    // "aaaa bbbbb" is exactly 10 wide and stays on one line; one more letter moves the second word
    // down. A word longer than the width is kept whole on its own line. Tabs and other white space
    // become spaces, double spaces inside a line stay, and those at its ends go. With a width of 0
    // or less, each word gets its own line.
    const Case cases[] = {
        {"the quick brown fox jumps over the lazy dog", 10,
         "the quick\nbrown fox\njumps over\nthe lazy\ndog"},
        {"aaaa bbbbb cc", 10, "aaaa bbbbb\ncc"},
        {"aaaa bbbbbb", 10, "aaaa\nbbbbbb"},
        {"", 10, ""},
        {"   ", 10, ""},
        {"a  b", 10, "a  b"},
        {" a", 10, "a"},
        {"a b ", 10, "a b"},
        {"a\tb\nc\rd\fe\vf", 20, "a b c d e f"},
        {"abcdefghijklmno pq", 10, "abcdefghijklmno\npq"},
        {"pq abcdefghijklmno rs", 10, "pq\nabcdefghijklmno\nrs"},
        {"ab cd", 0, "ab\ncd"},
        {"ab cd", -3, "ab\ncd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::applyLineBreaks(c.text, c.width), c.expected)
            << '"' << c.text << "\" " << c.width;
    }
}

TEST(TextTimes, RepeatsOrGivesEmpty) {
    EXPECT_EQ(Text::times("ab", 3), "ababab");
    EXPECT_EQ(Text::times("=", 79), std::string(79, '='));
    EXPECT_EQ(Text::times("ab", 0), "");
    EXPECT_EQ(Text::times("ab", -1), "");
    EXPECT_EQ(Text::times("", 5), "");
}

TEST(TextSuffix, ReadsUnitLetters) {
    struct Case {
        const char* text;
        int32_t base;
        int64_t expected;
    };
    // The letter, in either case, stands for a power of the base: k is base, m its square, g its
    // cube, so "2M" with 1024 is 2 * 1048576 = 2097152. Without a letter the base is not used,
    // which is why 0 and -7 do no harm. In the row with base 2, (2^63 - 1) * 2 wraps to -2.
    const Case cases[] = {
        {"16", 1024, 16},
        {"64k", 1024, 65536},
        {"64K", 1024, 65536},
        {"2M", 1024, 2097152},
        {"2m", 1000, 2000000},
        {"1g", 1024, 1073741824},
        {"3G", 1000, 3000000000},
        {"5", 1024, 5},
        {"5", 0, 5},
        {"5", -7, 5},
        {"-2k", 1024, -2048},
        {"0k", 1024, 0},
        // The product wraps in 64 bits: 2^33 * 2^30 = 2^63.
        {"8589934592g", 1024, INT64_MIN},
        {"9223372036854775807k", 2, -2},
        {"5k", 1, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::fromSuffix(c.text, c.base), c.expected) << c.text << " " << c.base;
    }
}

TEST(TextSuffix, RefusesWhatIsNotANumber) {
    // Taking off the unit letter has to leave a complete number: "k" leaves nothing and "-k" only
    // a minus. "64kb" does not end in a unit letter, so all of it is read as a number and refused.
    for (const char* bad : {"", "k", "M", "1.5M", "64kb", "+5", " 5", "5 ", "5 k", "k5", "--1k",
                            "-k", "9223372036854775808", "0x10"}) {
        EXPECT_THROW(Text::fromSuffix(bad, 1024), InvalidArgumentError) << '"' << bad << '"';
    }
    try {
        Text::fromSuffix("1.5M", 1024);
        FAIL() << "no error";
    } catch (const InvalidArgumentError& e) {
        // The message quotes the text without its unit letter, so "1.5M" is reported as 1.5.
        EXPECT_STREQ(e.what(), "invalid number '1.5'");
    }
}

TEST(TextSuffix, WritesTheLargestUnitHoldingFactorUnits) {
    struct Case {
        int64_t n;
        int32_t base;
        const char* expected;
    };
    // With a factor of 10, a unit is used once the number holds at least ten of it: 10239 stays as
    // it is and 10240 becomes 10k. The division cuts off the rest, so 10485759 / 1024 gives
    // 10239k, and 10M starts one higher. Negative numbers are written without a unit.
    const Case cases[] = {
        {0, 1024, "0"},
        {10239, 1024, "10239"},
        {10240, 1024, "10k"},
        {1048576, 1024, "1024k"},
        {10485759, 1024, "10239k"},
        {10485760, 1024, "10M"},
        {10737418239, 1024, "10239M"},
        {10737418240, 1024, "10G"},
        {INT64_MAX, 1024, "8589934591G"},
        {9999, 1000, "9999"},
        {10000, 1000, "10k"},
        {12345678, 1000, "12M"},
        {10000000000, 1000, "10G"},
        {-1, 1024, "-1"},
        {-10485760, 1024, "-10485760"},
        {INT64_MIN, 1000, "-9223372036854775808"},
        {123456, 0, "123456"},  // no unit has a size
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::toSuffix(c.n, c.base, 10), c.expected) << c.n << " " << c.base;
    }
    EXPECT_EQ(Text::toSuffix2(10240), "10k");
    EXPECT_EQ(Text::toSuffix10(10240), "10k");
    // The same number in both bases: 1048576 / 1024 = 1024, but 1048576 / 1000 = 1048 after
    // cutting.
    EXPECT_EQ(Text::toSuffix2(1048576), "1024k");
    EXPECT_EQ(Text::toSuffix10(1048576), "1048k");
    // The factor is 2 here, so two units are enough for the letter.
    EXPECT_EQ(Text::toSuffix(2048, 1024, 2), "2k");
}

TEST(TextTime, ClockTexts) {
    struct Case {
        int64_t ms;
        const char* withHundredths;
        const char* without;
    };
    // 3723456 ms is 1 h, 2 min, 3 s and 456 ms; the rest is cut and not rounded, giving .45. For
    // the same reason 59999 stays at 59.99. Below one minute, the form with hundredths leaves the
    // minutes out, while the short form keeps "0:". Negative times get a minus in front of the
    // text for the same span, down to the smallest 64-bit value.
    const Case cases[] = {
        {3723456, "1:02:03.45", "1:02:03"},
        {5432, "5.43", "0:05"},
        {65000, "1:05.00", "1:05"},
        {600000, "10:00.00", "10:00"},
        {0, "0.00", "0:00"},
        {9, "0.00", "0:00"},
        {10, "0.01", "0:00"},
        {59990, "59.99", "0:59"},
        {59999, "59.99", "0:59"},
        {60000, "1:00.00", "1:00"},
        {3600000, "1:00:00.00", "1:00:00"},
        {3605000, "1:00:05.00", "1:00:05"},
        {36000000, "10:00:00.00", "10:00:00"},
        {-5432, "-5.43", "-0:05"},
        {-3723456, "-1:02:03.45", "-1:02:03"},
        {INT64_MIN, "-2562047788015:12:55.80", "-2562047788015:12:55"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::time(c.ms, true), c.withHundredths) << c.ms;
        // Leaving out the second argument must give the form with hundredths.
        EXPECT_EQ(Text::time(c.ms), c.withHundredths) << c.ms;
        EXPECT_EQ(Text::time(c.ms, false), c.without) << c.ms;
    }
}

TEST(TextChunk, GroupsDigitsByThree) {
    struct Case {
        int64_t n;
        const char* expected;
    };
    // The minus does not count as a digit: -999 gets no comma and -123456 none right after its
    // sign. Both ends of the 64-bit range are included.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1048576, "1,048,576"},
        {-999, "-999"},
        {-1234, "-1,234"},
        {-123456, "-123,456"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::chunk(c.n), c.expected) << c.n;
}

TEST(TextBold, FollowsUseAnsi) {
    // Holds after the earlier tests as well, because AnsiSetting puts the old value back.
    EXPECT_TRUE(Text::USE_ANSI.load());  // on at start
    {
        AnsiSetting ansi(true);
        EXPECT_EQ(Text::toBold("hi"), "\x1b[1mhi\x1b[0m");
        // Empty text still gets both codes.
        EXPECT_EQ(Text::toBold(""), "\x1b[1m\x1b[0m");
    }
    {
        AnsiSetting ansi(false);
        EXPECT_EQ(Text::toBold("hi"), "hi");
    }
}
