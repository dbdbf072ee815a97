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
    for (const int64_t refused : {int64_t{1000}, int64_t{3} << 30, int64_t{1000} << 30}) {
        EXPECT_THROW(Tarnvale::fitToMemory(refused, 16 * GIB), InvalidArgumentError) << refused;
    }
}

TEST(Tarnvale, BannerIsBuiltWithItsBoldName) {
    EXPECT_EQ("\x1b[1mTarnvale\x1b[0m 0.2.42\nchess engine for xboard and the console\n",
              Tarnvale::HEADER);
}

}  // namespace
}  // namespace tarnvale
