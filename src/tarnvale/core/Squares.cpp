/*
 * Converts between square indices and their names, throwing InvalidArgumentError for input that
 * denotes no square.
 */
#include "tarnvale/core/Squares.h"

#include <cstddef>

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

std::string Squares::toString(Square sq) {
    if (sq == NO_SQUARE) return "-";
    if (sq < 0 || sq > 63) throw InvalidArgumentError("invalid square index " + std::to_string(sq));
    return NAME[sq];
}

Square Squares::parse(std::string_view s, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= s.size()) {
        throw InvalidArgumentError("invalid square");
    }
    const auto at = static_cast<std::size_t>(index);
    const char fileChar = s[at];
    // Tested before the length check, because a dash may be the last character.
    if (fileChar == '-') return NO_SQUARE;
    if (s.size() - at < 2) throw InvalidArgumentError("invalid square");
    const int file = fileChar - 'a';
    if (file < 0 || file > 7) {
        throw InvalidArgumentError(std::string("square has invalid file '") + fileChar + "'");
    }
    const char rankChar = s[at + 1];
    const int rank = rankChar - '1';
    if (rank < 0 || rank > 7) {
        throw InvalidArgumentError(std::string("square has invalid rank '") + rankChar + "'");
    }
    // For "e4" the file is 4 and the rank 3, giving 28. Text after the two characters is ignored.
    return file + rank * 8;
}

}  // namespace tarnvale
