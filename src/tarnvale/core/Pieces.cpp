/*
 * Maps a FEN piece letter to its piece code, upper case for White and lower case for Black. Digits
 * and rank separators throw like other unknown characters, so a board reader has to consume those
 * before it calls parse.
 */
#include "tarnvale/core/Pieces.h"

#include <string>

#include "tarnvale/utils/Errors.h"

namespace tarnvale {

Piece Pieces::parse(char c) {
    switch (c) {
        case 'P':
            return WHITE_PAWN;
        case 'N':
            return WHITE_KNIGHT;
        case 'K':
            return WHITE_KING;
        case 'B':
            return WHITE_BISHOP;
        case 'R':
            return WHITE_ROOK;
        case 'Q':
            return WHITE_QUEEN;
        case 'p':
            return BLACK_PAWN;
        case 'n':
            return BLACK_KNIGHT;
        case 'k':
            return BLACK_KING;
        case 'b':
            return BLACK_BISHOP;
        case 'r':
            return BLACK_ROOK;
        case 'q':
            return BLACK_QUEEN;
        default:
            throw InvalidArgumentError(std::string("invalid piece letter '") + c + "'");
    }
}

}  // namespace tarnvale
