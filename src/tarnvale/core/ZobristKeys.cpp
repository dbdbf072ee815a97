/*
 * Combines a board's keys by exclusive or, so their order does not matter.
 */
#include "tarnvale/core/ZobristKeys.h"

#include "tarnvale/core/Board.h"

namespace tarnvale {

uint64_t ZobristKeys::createKey(const Board& board) {
    uint64_t key = 0;
    // Empty squares have zero keys and leave the result unchanged.
    for (Square sq = 0; sq < 64; sq++) key ^= PIECE[board.getPiece(sq) & 15][sq];
    if (board.getSide() == BLACK) key ^= SIDE;
    key ^= CASTLING_RIGHTS[board.getCastlingRights() & 15];
    if (board.getEpSquare() != NO_SQUARE) key ^= EP_SQUARE[board.getEpSquare() & 63];
    return key;
}

}  // namespace tarnvale
