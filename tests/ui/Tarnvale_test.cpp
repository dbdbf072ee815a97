/*
 * Tests how a size text becomes a table's slot count in two steps: readSlots parses the text, and
 * fitToMemory cuts the count down to what the given memory allows. Both are checked with tables of
 * cases. The second test then chains them, because the limit values readSlots returns for huge
 * texts matter through what fitToMemory makes of them. A last test pins the banner text.
 */
#include "tarnvale/ui/Tarnvale.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

namespace {

constexpr uint64_t GIB = uint64_t{1} << 30;

TEST(Tarnvale, TableFitsInHalfThePhysicalMemory) {
    struct Case {
        int64_t slots;
        uint64_t memory;
        int32_t fitted;
    };
    // The figures work out at 24 bytes a slot: 2^20 slots take 24 MiB, exactly half of 48 MiB, and
    // one byte less memory halves the count to 2^19. The result stops at 2^30 even where half of
    // 256 GiB would hold more.
    const Case cases[] = {
        {1048576, 16 * GIB, 1048576},
        {1 << 30, 16 * GIB, 1 << 28},  // 24 GiB asked, 6 GiB given
        {1 << 30, 64 * GIB, 1 << 30},
        {1 << 30, 0, 1 << 30},  // memory unknown
        {1 << 20, 48 * (uint64_t{1} << 20), 1 << 20},
        {1 << 20, 48 * (uint64_t{1} << 20) - 1, 1 << 19},
        {1 << 20, 1, 1},
        {0, 1024, 0},
        {-8, 1024, 0},
        {-(int64_t{1} << 32), 1024, 0},
        // Counts past a 32-bit slot count are capped like any other too large count.
        {int64_t{1} << 31, 16 * GIB, 1 << 28},
        {int64_t{1} << 32, 16 * GIB, 1 << 28},
        {int64_t{1} << 62, 16 * GIB, 1 << 28},
        {int64_t{1} << 31, 256 * GIB, 1 << 30},
        {int64_t{1} << 40, 0, 1 << 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fitted, Tarnvale::fitToMemory(c.slots, c.memory))
            << c.slots << " slots in " << c.memory << " bytes";
    }
    // None of these is a power of 2. The last two are also too large, so they must be refused
    // rather than capped.
    for (const int64_t refused : {int64_t{1000}, int64_t{3} << 30, int64_t{1000} << 30}) {
        EXPECT_THROW(Tarnvale::fitToMemory(refused, 16 * GIB), InvalidArgumentError) << refused;
    }
}

// A size text whose count passes 64 bits asks for too much, never for a wrapped count.
TEST(Tarnvale, TableSizeTextsPast64BitsStayTooLarge) {
    constexpr int64_t TOO_LARGE = int64_t{1} << 62;  // a power of 2 out of reach
    struct Case {
        const char* text;
        int64_t slots;
    };
    // Above the 64-bit range a power of 2 becomes 2^62 and other counts become INT64_MAX, which is
    // no power of 2, so fitToMemory can still refuse 3 * 2^62.
    const Case cases[] = {
        {"0", 0},
        {"1000", 1000},
        {"128k", 131072},
        {"1g", int64_t{1} << 30},
        {"-1g", -(int64_t{1} << 30)},
        {"4611686018427387904", TOO_LARGE},
        {"4294967296g", TOO_LARGE},        // 2^62: fits
        {"8589934592g", TOO_LARGE},        // 2^63
        {"17179869184g", TOO_LARGE},       // 2^64
        {"9007199254740992M", TOO_LARGE},  // 2^73
        {"9223372036854775807", INT64_MAX},
        {"12884901888g", INT64_MAX},  // 3 * 2^62
        {"9223372036854775807k", INT64_MAX},
        {"-8589934592g", INT64_MIN},  // -2^63: fits
        {"-17179869184g", INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slots, Tarnvale::readSlots(c.text)) << c.text;
    // Twenty digits overflow before a suffix is applied, which is an error and not a capped count.
    for (const char* bad : {"", "k", "1.5g", "99999999999999999999", "12q"}) {
        EXPECT_THROW(Tarnvale::readSlots(bad), InvalidArgumentError) << '"' << bad << '"';
    }
    // What the table gets: capped, refused, or the smallest.
    EXPECT_EQ(1 << 28, Tarnvale::fitToMemory(Tarnvale::readSlots("17179869184g"), 16 * GIB));
    EXPECT_THROW(Tarnvale::fitToMemory(Tarnvale::readSlots("12884901888g"), 16 * GIB),
                 InvalidArgumentError);
    EXPECT_EQ(0, Tarnvale::fitToMemory(Tarnvale::readSlots("-17179869184g"), 16 * GIB));
}

TEST(Tarnvale, BannerIsBuiltWithItsBoldName) {
    // The match is exact, so a new version number in HEADER has to be entered here too.
    EXPECT_EQ("\x1b[1mTarnvale\x1b[0m 0.2.42\nchess engine for xboard and the console\n",
              Tarnvale::HEADER);
}

}  // namespace
}  // namespace tarnvale
