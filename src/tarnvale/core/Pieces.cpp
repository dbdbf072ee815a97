#include "tarnvale/core/Pieces.h"

#include <string>

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

Piece Pieces::parse(char c) {
    switch (c) {
        case 'P':
            return 1;
        case 'N':
            return 2;
        case 'K':
            return 3;
        case 'B':
            return 5;
        case 'R':
            return 6;
        case 'Q':
            return 7;
        case 'p':
            return 9;
        case 'n':
            return 10;
        case 'k':
            return 11;
        case 'b':
            return 13;
        case 'r':
            return 14;
        case 'q':
            return 15;
        default:
            throw InvalidArgumentError(std::string("invalid piece letter '") + c + "'");
    }
}

}  // namespace tarnvale
