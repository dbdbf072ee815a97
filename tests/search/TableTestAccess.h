#pragma once

#include <cstdint>

#include "tarnvale/search/Table.h"

namespace tarnvale {

// Test view of a table's private parts.
class TableTestAccess {
  public:
    static void setAllocationLimit(Table& t, uint64_t bytes) { t.allocationLimit = bytes; }
    static uint32_t word(const Table& t, int64_t i) { return t.contents[i]; }
    static uint32_t indexMask(const Table& t) { return t.indexMask; }
    // Whether entry e (0 or 1) of bucket i holds a result, and its score as stored.
    static bool used(const Table& t, int64_t i, int e) { return t.contents[6 * i + 3 * e] != 0; }
    static int32_t score(const Table& t, int64_t i, int e) {
        return static_cast<int32_t>(t.contents[6 * i + 3 * e + 1] << 14) >> 16;
    }
};

}  // namespace tarnvale
