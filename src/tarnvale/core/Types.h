#pragma once

#include <cstdint>

namespace tarnvale {

// Square index 0..63 = rank * 8 + file (a1 = 0, h8 = 63); -1 for none.
using Square = int32_t;
// Piece code: colour * 8 + type (1 pawn, 2 knight, 3 king, 5 bishop, 6 rook, 7 queen); 0 empty.
using Piece = int32_t;
// 0 white, 1 black.
using Side = int32_t;
// 1 white king side, 2 white queen side, 4 black king side, 8 black queen side.
using CastlingRights = int32_t;
// Set of squares, bit n = square n.
using Bitboard = uint64_t;
// Move word: bits 0-5 to, 6-11 from, 12-15 piece, 16-19 captured, 20-23 promotion,
// bit 24 castling, bit 25 en passant. 0 is the null move, -1 no move.
using Move = int32_t;
// Centipawns from the side to move.
using Score = int32_t;

constexpr Side WHITE = 0;
constexpr Side BLACK = 1;

// Piece types, the colour bit and the slider bit of a piece code.
constexpr Piece EMPTY = 0;
constexpr Piece PAWN = 1;
constexpr Piece KNIGHT = 2;
constexpr Piece KING = 3;
constexpr Piece BISHOP = 5;
constexpr Piece ROOK = 6;
constexpr Piece QUEEN = 7;
constexpr Piece UNUSED_TYPE = 4;  // no piece has this type
constexpr Piece TYPE_MASK = 7;
constexpr Piece SLIDER_BIT = 4;
constexpr Piece BLACK_BIT = 8;

constexpr Piece WHITE_PAWN = PAWN;
constexpr Piece WHITE_KNIGHT = KNIGHT;
constexpr Piece WHITE_KING = KING;
constexpr Piece WHITE_BISHOP = BISHOP;
constexpr Piece WHITE_ROOK = ROOK;
constexpr Piece WHITE_QUEEN = QUEEN;
constexpr Piece BLACK_PAWN = BLACK_BIT | PAWN;
constexpr Piece BLACK_KNIGHT = BLACK_BIT | KNIGHT;
constexpr Piece BLACK_KING = BLACK_BIT | KING;
constexpr Piece BLACK_BISHOP = BLACK_BIT | BISHOP;
constexpr Piece BLACK_ROOK = BLACK_BIT | ROOK;
constexpr Piece BLACK_QUEEN = BLACK_BIT | QUEEN;

// The piece of a type in the colour of side.
constexpr Piece pieceOf(Side side, Piece type) {
    return (side << 3) | type;
}

// Castling-right bits.
constexpr CastlingRights WHITE_KING_SIDE = 1;
constexpr CastlingRights WHITE_QUEEN_SIDE = 2;
constexpr CastlingRights BLACK_KING_SIDE = 4;
constexpr CastlingRights BLACK_QUEEN_SIDE = 8;
constexpr CastlingRights WHITE_CASTLING = WHITE_KING_SIDE | WHITE_QUEEN_SIDE;
constexpr CastlingRights BLACK_CASTLING = BLACK_KING_SIDE | BLACK_QUEEN_SIDE;
constexpr CastlingRights ALL_CASTLING = WHITE_CASTLING | BLACK_CASTLING;

constexpr Square NO_SQUARE = -1;
constexpr Move NULL_MOVE = 0;
constexpr Move NO_MOVE = -1;

// Room any caller of a move generator must provide for one call: positions hold at most
// 16 pieces a side, which bounds the pseudo-legal moves of one position well below this.
constexpr int MAX_GENERATED_MOVES = 512;

constexpr Move MOVE_CASTLING = 0x1000000;
constexpr Move MOVE_EP = 0x2000000;
constexpr Move MOVE_SPECIAL = 0x3000000;
constexpr Move MOVE_CAPTURE_MASK = 0xF0000;

constexpr Move WKSC_MOVE = 0x1003106;
constexpr Move WQSC_MOVE = 0x1003102;
constexpr Move BKSC_MOVE = 0x100bf3e;
constexpr Move BQSC_MOVE = 0x100bf3a;

constexpr Square moveTo(Move m) {
    return m & 63;
}
constexpr Square moveFrom(Move m) {
    return (m >> 6) & 63;
}
constexpr Piece movePiece(Move m) {
    return (m >> 12) & 15;
}
constexpr Piece moveCaptured(Move m) {
    return (m >> 16) & 15;
}
constexpr Piece movePromotion(Move m) {
    return (m >> 20) & 15;
}
constexpr bool isCastling(Move m) {
    return (m & MOVE_CASTLING) != 0;
}
constexpr bool isEpCapture(Move m) {
    return (m & MOVE_EP) != 0;
}
constexpr bool isSpecial(Move m) {
    return (m & MOVE_SPECIAL) != 0;
}
constexpr bool isCapture(Move m) {
    return (m & MOVE_CAPTURE_MASK) != 0;
}

constexpr Move makeMove(Square from, Square to, Piece piece, Piece captured = 0,
                        Piece promotion = 0) {
    return (promotion << 20) | (captured << 16) | (piece << 12) | (from << 6) | to;
}

}  // namespace tarnvale
