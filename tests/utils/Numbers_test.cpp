/*
 * Checks that number parsing takes an optional minus and decimal digits, up to the limits of the
 * type, and refuses other text.
 */
#include "tarnvale/utils/Numbers.h"

#include <gtest/gtest.h>

#include "tarnvale/utils/Errors.h"

using tarnvale::InvalidArgumentError;
using tarnvale::Numbers;

TEST(Numbers, AcceptsOptionalMinusAndDigitsOnly) {
    EXPECT_EQ(Numbers::parseInt("0"), 0);
    EXPECT_EQ(Numbers::parseInt("-17"), -17);
    EXPECT_EQ(Numbers::parseInt("2147483647"), 2147483647);
    EXPECT_EQ(Numbers::parseInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(Numbers::parseLong("9223372036854775807"), INT64_MAX);
}

TEST(Numbers, RefusesEverythingElse) {
    // The throwing and the optional form must refuse the same texts. 2147483648 is one above the
    // 32-bit maximum, so it is refused instead of wrapping.
    for (const char* bad : {"", "-", "+5", " 5", "5 ", "5x", "1.5", "0x10", "2147483648", "--1"}) {
        EXPECT_THROW(Numbers::parseInt(bad), InvalidArgumentError) << bad;
        EXPECT_FALSE(Numbers::tryParseInt(bad).has_value()) << bad;
    }
    EXPECT_THROW(Numbers::parseLong("9223372036854775808"), InvalidArgumentError);
}
