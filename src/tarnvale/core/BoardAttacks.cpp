/*
 * Answers who attacks a square, whether the side to move is in check, whether a move uncovers a
 * check and whether castling is open. Lookups run backwards: the reach of a piece type from the
 * square in question is intersected with the pieces of that type. Line lookups depend on the
 * occupancy, so revealsCheck takes it as an argument and the e.p. test can pass one with two pawns
 * lifted off.
 */
#include "tarnvale/core/Board.h"

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/BoardTables.h"
#include "tarnvale/core/Squares.h"

// Attack, pin and check queries and the castling-validity tests.

namespace tarnvale {

// Flips one square in the plain and the three rotated boards together, since line lookups would
// disagree if one lagged behind. XOR removes a piece that is there and adds one that is not, so a
// second call restores the old state.
void Board::toggle(Occupancy& o, Square sq) {
    o.all ^= Bitboards::BIT[sq];
    o.r45 ^= Bitboards::BIT_45[sq];
    o.r90 ^= Bitboards::BIT_90[sq];
    o.r315 ^= Bitboards::BIT_315[sq];
}

bool Board::isAttackedByWhite(Square sq) const {
    return attackedBy<WHITE>(sq);
}

bool Board::isAttackedByBlack(Square sq) const {
    return attackedBy<BLACK>(sq);
}

bool Board::isChecked() const {
    if (state->side != WHITE) {
        const Square k = blackKingSq;
        return (whiteKnights & Bitboards::KNIGHT_MOVES[k]) ||
               (whitePawns & Bitboards::BLACK_PAWN_CAPS[k]) ||
               (bishopAttacks(k) & (whiteBishops | whiteQueens)) ||
               (rookAttacks(k) & (whiteRooks | whiteQueens));
    }
    const Square k = whiteKingSq;
    return (blackKnights & Bitboards::KNIGHT_MOVES[k]) ||
           (blackPawns & Bitboards::WHITE_PAWN_CAPS[k]) ||
           (bishopAttacks(k) & (blackBishops | blackQueens)) ||
           (rookAttacks(k) & (blackRooks | blackQueens));
}

bool Board::isPinnedToWhiteKing(Square sq) const {
    return pinnedToKingOf<WHITE>(sq);
}

bool Board::isPinnedToBlackKing(Square sq) const {
    return pinnedToKingOf<BLACK>(sq);
}

bool Board::revealsCheck(Side kingSide, Square sq, Square to, const Occupancy& o) const {
    const Square king = kingSide == WHITE ? whiteKingSq : blackKingSq;
    const int d = Squares::DIR_4[(king << 6) | sq];
    // Zero means that no rank, file or diagonal joins the king and sq, so leaving sq cannot open a
    // line. Values 1 and 2 are the straight lines, higher ones the diagonals.
    if (d == 0) return false;
    // A piece that moves along its line to the king still blocks that line or captures the slider
    // on it.
    if (Squares::DIR_4[(to << 6) | sq] == d) return false;
    const Bitboard r = lineReach(d, sq, o);
    Bitboard sliders;
    if (kingSide == WHITE)
        sliders = d <= 2 ? (blackRooks | blackQueens) : (blackBishops | blackQueens);
    else
        sliders = d <= 2 ? (whiteRooks | whiteQueens) : (whiteBishops | whiteQueens);
    // Both the king and a hostile slider must be within reach of sq along this line; with another
    // piece in between, the line stays closed.
    return (r & sliders) && (r & Bitboards::BIT[king]);
}

bool Board::revealsCheckToWhite(Square sq, Square to) const {
    return revealsCheck(WHITE, sq, to, occupancy());
}

bool Board::revealsCheckToBlack(Square sq, Square to) const {
    return revealsCheck(BLACK, sq, to, occupancy());
}

bool Board::isEpCaptureLegal(Move move) const {
    const Square to = moveTo(move);
    const Square from = moveFrom(move);
    // The captured pawn shares the rank of from and the file of to: e5 (36) takes on d6 (43) gives
    // 32 | 3 = 35, which is d5.
    const Square cap = (from & 56) | (to & 7);
    Occupancy o = occupancy();
    toggle(o, cap);
    // Both pawns leave the rank in one move. With only one lifted, the other would still seem to
    // shield the king from a rook on that rank.
    toggle(o, from);
    const Side k = state->side;
    return !(revealsCheck(k, cap, to, o) || revealsCheck(k, from, to, o));
}

bool Board::isWkscValid() const {
    // Tests the right and the empty path; attacks on the king or its path are not looked at, here
    // or in the three tests below.
    return (state->cr & WHITE_KING_SIDE) && !(pieces & detail::WKSC_PATH);
}

bool Board::isWqscValid() const {
    return (state->cr & WHITE_QUEEN_SIDE) && !(pieces & detail::WQSC_PATH);
}

bool Board::isBkscValid() const {
    return (state->cr & BLACK_KING_SIDE) && !(pieces & detail::BKSC_PATH);
}

bool Board::isBqscValid() const {
    return (state->cr & BLACK_QUEEN_SIDE) && !(pieces & detail::BQSC_PATH);
}

Bitboard Board::getWhiteAttackers(Square sq) const {
    return attackersOf<WHITE>(sq);
}

Bitboard Board::getBlackAttackers(Square sq) const {
    return attackersOf<BLACK>(sq);
}

Bitboard Board::getAttackers(Piece p, Square sq) const {
    switch (p) {
        case WHITE_PAWN:
            // White pawns attack sq from the squares a black pawn on sq would capture on: for e4
            // these are d3 and f3.
            return whitePawns & Bitboards::BLACK_PAWN_CAPS[sq];
        case WHITE_KNIGHT:
            return whiteKnights & Bitboards::KNIGHT_MOVES[sq];
        case WHITE_KING:
            return Bitboards::KING_MOVES[sq] & Bitboards::BIT[whiteKingSq];
        case WHITE_BISHOP:
            return bishopAttacks(sq) & whiteBishops;
        case WHITE_ROOK:
            return rookAttacks(sq) & whiteRooks;
        case WHITE_QUEEN:
            return queenAttacks(sq) & whiteQueens;
        case BLACK_PAWN:
            return blackPawns & Bitboards::WHITE_PAWN_CAPS[sq];
        case BLACK_KNIGHT:
            return blackKnights & Bitboards::KNIGHT_MOVES[sq];
        case BLACK_KING:
            return Bitboards::KING_MOVES[sq] & Bitboards::BIT[blackKingSq];
        case BLACK_BISHOP:
            return bishopAttacks(sq) & blackBishops;
        case BLACK_ROOK:
            return rookAttacks(sq) & blackRooks;
        case BLACK_QUEEN:
            return queenAttacks(sq) & blackQueens;
        default:
            return 0;
    }
}

}  // namespace tarnvale
