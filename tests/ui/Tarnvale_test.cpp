/*
 * Checks how a table's slot count is cut to the machine's memory and how the banner text is built;
 * a small access class forwards to the sizing function.
 */
#include "tarnvale/ui/Tarnvale.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarnvale {

class TarnvaleTestAccess {
  public:
    static int32_t fit(int32_t slots, uint64_t bytes) {
        return Tarnvale::fitToMemory(slots, bytes);
    }
};

namespace {

constexpr uint64_t GIB = uint64_t{1} << 30;

TEST(Tarnvale, TableFitsInHalfThePhysicalMemory) {
    struct Case {
        int32_t slots;
        uint64_t memory;
        int32_t fitted;
    };
    // The figures work out to 24 bytes a slot, kept within half the memory. Half of 48 MiB is 24
    // MiB, exactly 2^20 slots, so one byte less halves the count to 2^19. Even one byte of memory
    // leaves one slot.
    const Case cases[] = {
        {1048576, 16 * GIB, 1048576},
        {1 << 30, 16 * GIB, 1 << 28},  // 24 GiB asked, 6 GiB given
        {1 << 30, 64 * GIB, 1 << 30},
        {1 << 30, 0, 1 << 30},  // memory unknown
        {1 << 20, 48 * (uint64_t{1} << 20), 1 << 20},
        {1 << 20, 48 * (uint64_t{1} << 20) - 1, 1 << 19},
        {1 << 20, 1, 1},
        {1000, 1024, 1000},  // refused later: not a power of 2
        {0, 1024, 0},
        {-8, 1024, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fitted, TarnvaleTestAccess::fit(c.slots, c.memory))
            << c.slots << " slots in " << c.memory << " bytes";
    }
}

TEST(Tarnvale, BannerIsBuiltWithItsBoldName) {
    EXPECT_EQ("\x1b[1mTarnvale\x1b[0m 0.2.42\nchess engine for xboard and the console\n",
              Tarnvale::HEADER);
}

}  // namespace
}  // namespace tarnvale
