#pragma once

// The positions of data/perft-standard.epd, named, for the perft tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Perft.h"

namespace tarnvale::perft {

// A line of the file by its index, with the position's name.
struct StandardPosition {
    const char* name;
    size_t line;
};

// Every line of the file, in file order.
inline constexpr StandardPosition STANDARD_POSITIONS[] = {
    {"start", 0},       {"kiwipete", 1},
    {"rook_ending", 2}, {"check_and_promotions", 3},
    {"pawn_on_d7", 4},  {"symmetric_middlegame", 5},
};

// Parameters print as the position's name, and the cases are named after it.
inline void PrintTo(const StandardPosition& position, std::ostream* os) {
    *os << position.name;
}

inline std::string positionName(const ::testing::TestParamInfo<StandardPosition>& info) {
    return info.param.name;
}

inline const std::vector<PerftCase>& standardCases() {
    static const std::vector<PerftCase> cases =
        readPerftFile(std::string(TARNVALE_DATA_DIR) + "/perft-standard.epd");
    return cases;
}

}  // namespace tarnvale::perft
