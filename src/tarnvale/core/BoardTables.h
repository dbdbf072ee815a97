#pragma once

// Internal to the board's sources: the tables they share and the attack and pin tests that
// making moves and generating them call on every node, kept inline here.

#include <array>
#include <cstdint>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/core/Types.h"

namespace tarnvale {

namespace detail {

using PieceSquareTable = std::array<std::array<int16_t, 64>, 16>;

// Square value by piece code (pawns, knights and bishops; 0 for the others).
constexpr PieceSquareTable makeSquareValue() {
    PieceSquareTable v{};
    for (int sq = 0; sq < 64; sq++) {
        v[WHITE_PAWN][sq] = Pieces::PV_WHITE_PAWN[sq];
        v[WHITE_KNIGHT][sq] = Pieces::PV_WHITE_KNIGHT[sq];
        v[WHITE_BISHOP][sq] = Pieces::PV_WHITE_BISHOP[sq];
        v[BLACK_PAWN][sq] = Pieces::PV_BLACK_PAWN[sq];
        v[BLACK_KNIGHT][sq] = Pieces::PV_BLACK_KNIGHT[sq];
        v[BLACK_BISHOP][sq] = Pieces::PV_BLACK_BISHOP[sq];
    }
    return v;
}

inline constexpr PieceSquareTable SQ_VALUE = makeSquareValue();

// Material plus square value of a piece code on a square: what it adds to its side's total.
// Kings add nothing.
constexpr PieceSquareTable makeWorth() {
    PieceSquareTable w{};
    for (Piece p = WHITE_PAWN; p <= BLACK_QUEEN; p++) {
        if (Pieces::MATERIAL_VALUE[p] == 0 || (p & TYPE_MASK) == KING) continue;
        for (int sq = 0; sq < 64; sq++) {
            w[p][sq] = static_cast<int16_t>(Pieces::MATERIAL_VALUE[p] + SQ_VALUE[p][sq]);
        }
    }
    return w;
}

inline constexpr PieceSquareTable WORTH = makeWorth();

// The castling rights that survive a move from or to each square: a king or rook leaving its
// home square gives up its rights, and so does a rook taken there.
constexpr std::array<CastlingRights, 64> makeCastlingKept() {
    std::array<CastlingRights, 64> kept{};
    for (int sq = 0; sq < 64; sq++) kept[sq] = ALL_CASTLING;
    kept[A1] &= ~WHITE_QUEEN_SIDE;
    kept[H1] &= ~WHITE_KING_SIDE;
    kept[E1] &= ~WHITE_CASTLING;
    kept[A8] &= ~BLACK_QUEEN_SIDE;
    kept[H8] &= ~BLACK_KING_SIDE;
    kept[E8] &= ~BLACK_CASTLING;
    return kept;
}

inline constexpr std::array<CastlingRights, 64> CASTLING_KEPT = makeCastlingKept();

// Score of castling rights to their owner: 15 for a king-side right, 12 for a queen-side one.
// A king move gives up its side's rights for 15, whatever it loses.
constexpr int32_t KING_SIDE_RIGHT_SCORE = 15;
constexpr int32_t QUEEN_SIDE_RIGHT_SCORE = 12;
constexpr int32_t KING_MOVE_RIGHTS_SCORE = 15;

constexpr std::array<int32_t, 16> makeRightsScore() {
    std::array<int32_t, 16> score{};
    for (int r = 0; r < 16; r++) {
        if (r & (WHITE_KING_SIDE | BLACK_KING_SIDE)) score[r] += KING_SIDE_RIGHT_SCORE;
        if (r & (WHITE_QUEEN_SIDE | BLACK_QUEEN_SIDE)) score[r] += QUEEN_SIDE_RIGHT_SCORE;
    }
    return score;
}

// By a set of rights of one side.
inline constexpr std::array<int32_t, 16> RIGHTS_SCORE = makeRightsScore();

// What castling itself is worth to the side that castles.
constexpr int32_t KING_SIDE_CASTLING_SCORE = 25;
constexpr int32_t QUEEN_SIDE_CASTLING_SCORE = 20;

// The squares between king and rook that castling needs empty.
constexpr Bitboard WKSC_PATH = Bitboards::BIT[F1] | Bitboards::BIT[G1];
constexpr Bitboard WQSC_PATH = Bitboards::BIT[B1] | Bitboards::BIT[C1] | Bitboards::BIT[D1];
constexpr Bitboard BKSC_PATH = Bitboards::BIT[F8] | Bitboards::BIT[G8];
constexpr Bitboard BQSC_PATH = Bitboards::BIT[B8] | Bitboards::BIT[C8] | Bitboards::BIT[D8];

static_assert(WKSC_MOVE == (MOVE_CASTLING | makeMove(E1, G1, WHITE_KING)));
static_assert(WQSC_MOVE == (MOVE_CASTLING | makeMove(E1, C1, WHITE_KING)));
static_assert(BKSC_MOVE == (MOVE_CASTLING | makeMove(E8, G8, BLACK_KING)));
static_assert(BQSC_MOVE == (MOVE_CASTLING | makeMove(E8, C8, BLACK_KING)));

}  // namespace detail

template <Side S>
inline bool Board::attackedBy(Square sq) const {
    if constexpr (S == WHITE) {
        if (whiteKnights & Bitboards::KNIGHT_MOVES[sq]) return true;
        if (whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) return true;
        if (bishopAttacks(sq) & (whiteBishops | whiteQueens)) return true;
        if (rookAttacks(sq) & (whiteRooks | whiteQueens)) return true;
        return Squares::DISTANCE[(whiteKingSq << 6) | sq] == 1;
    } else {
        if (blackKnights & Bitboards::KNIGHT_MOVES[sq]) return true;
        if (blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) return true;
        if (bishopAttacks(sq) & (blackBishops | blackQueens)) return true;
        if (rookAttacks(sq) & (blackRooks | blackQueens)) return true;
        return Squares::DISTANCE[(blackKingSq << 6) | sq] == 1;
    }
}

template <Side S>
inline bool Board::pinnedToKingOf(Square sq) const {
    const Square king = S == WHITE ? whiteKingSq : blackKingSq;
    const int d = Squares::DIR_4[(king << 6) | sq];
    if (d == 0) return false;
    const Bitboard r = lineReach(d, sq, occupancy());
    Bitboard sliders;
    if constexpr (S == WHITE) {
        sliders = d <= 2 ? (blackRooks | blackQueens) : (blackBishops | blackQueens);
    } else {
        sliders = d <= 2 ? (whiteRooks | whiteQueens) : (whiteBishops | whiteQueens);
    }
    return (r & sliders) && (r & Bitboards::BIT[king]);
}

template <Side S>
inline Bitboard Board::minMajAttackersOf(Square sq) const {
    if constexpr (S == WHITE) {
        return (whiteKnights & Bitboards::KNIGHT_MOVES[sq]) |
               (bishopAttacks(sq) & (whiteBishops | whiteQueens)) |
               (rookAttacks(sq) & (whiteRooks | whiteQueens));
    } else {
        return (blackKnights & Bitboards::KNIGHT_MOVES[sq]) |
               (bishopAttacks(sq) & (blackBishops | blackQueens)) |
               (rookAttacks(sq) & (blackRooks | blackQueens));
    }
}

template <Side S>
inline Bitboard Board::attackersOf(Square sq) const {
    if constexpr (S == WHITE) {
        return (whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) |
               (Bitboards::BIT[whiteKingSq] & Bitboards::KING_MOVES[sq]) |
               minMajAttackersOf<WHITE>(sq);
    } else {
        return (blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) |
               (Bitboards::BIT[blackKingSq] & Bitboards::KING_MOVES[sq]) |
               minMajAttackersOf<BLACK>(sq);
    }
}

}  // namespace tarnvale
