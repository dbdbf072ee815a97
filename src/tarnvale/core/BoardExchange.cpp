/*
 * Estimates the material won or lost when both sides keep capturing on the target square of a
 * move. getSeeScore gathers the attackers of both sides, lets the sides take turns with their
 * cheapest one and records a running balance for each capture. getXRayers supplies the slider that
 * comes into play once the piece in front of it has left. A backward pass then lets either side
 * stop when going on would cost it more. The board itself is not changed, and pins play no part.
 */
#include "tarnvale/core/Board.h"

#include <cstdint>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Squares.h"

// Static exchange evaluation.

namespace tarnvale {

Bitboard Board::getXRayers(Square sq, Square target) const {
    const Bitboard straight = whiteRooks | whiteQueens | blackRooks | blackQueens;
    const Bitboard diagonal = whiteBishops | whiteQueens | blackBishops | blackQueens;
    // The step runs from target to sq, so the search continues beyond sq, away from the target.
    // With target e4 and sq e2 it is -8, which finds a rook or queen on e1. A nearest piece that
    // does not move along this line gives an empty set.
    switch (Squares::DIR_8[(target << 6) | sq]) {
        case 1:
            return rankAttacks(sq) & Squares::RIGHT[sq] & straight;
        case -1:
            return rankAttacks(sq) & Squares::LEFT[sq] & straight;
        case 8:
            return fileAttacks(sq) & Squares::UP[sq] & straight;
        case -8:
            return fileAttacks(sq) & Squares::DOWN[sq] & straight;
        case 9:
            return dia315Attacks(sq) & Squares::UP_RIGHT[sq] & diagonal;
        case -9:
            return dia315Attacks(sq) & Squares::DOWN_LEFT[sq] & diagonal;
        case 7:
            return dia45Attacks(sq) & Squares::UP_LEFT[sq] & diagonal;
        case -7:
            return dia45Attacks(sq) & Squares::DOWN_RIGHT[sq] & diagonal;
        default:
            return 0;
    }
}

int32_t Board::getSeeScore(Move move) const {
    // Only pieces on the lines through the target or a knight's step away take part: at most
    // 35 captures follow the first one.
    constexpr int32_t MAX_SWAPS = 40;
    int32_t gain[MAX_SWAPS];
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    int32_t value = Pieces::MATERIAL_VALUE[movePiece(move)];
    gain[0] = Pieces::MATERIAL_VALUE[moveCaptured(move)];
    const Piece promotion = movePromotion(move);
    if (promotion != EMPTY) {
        value = Pieces::MATERIAL_VALUE[promotion];
        // The promoted piece is what the opponent can win back, and the pawn given up for it
        // lowers the first gain.
        gain[0] += value - Pieces::PAWN_VALUE;
    }

    Bitboard attackers =
        (blackPawns & Bitboards::WHITE_PAWN_CAPS[to]) |
        (whitePawns & Bitboards::BLACK_PAWN_CAPS[to]) |
        ((Bitboards::BIT[whiteKingSq] | Bitboards::BIT[blackKingSq]) & Bitboards::KING_MOVES[to]) |
        ((whiteKnights | blackKnights) & Bitboards::KNIGHT_MOVES[to]) |
        (bishopAttacks(to) & (whiteBishops | whiteQueens | blackBishops | blackQueens)) |
        (rookAttacks(to) & (whiteRooks | whiteQueens | blackRooks | blackQueens));
    // The mover has used its capture, so it leaves the set, while a slider lined up behind it
    // joins.
    attackers = (attackers | getXRayers(from, to)) & ~Bitboards::BIT[from];

    int32_t n = 1;
    Side side = state->side;
    while (n < MAX_SWAPS) {
        const Side s = side ^ 1;
        const bool white = s == WHITE;
        Bitboard set;
        int32_t worth;
        bool uncovers = true;  // a knight leaves no line open behind it
        // The order of these tests sends the cheapest attacker first, which risks least on the
        // target square.
        if ((set = attackers & (white ? whitePawns : blackPawns)) != 0) {
            worth = Pieces::PAWN_VALUE;
        } else if ((set = attackers & (white ? whiteKnights : blackKnights)) != 0) {
            worth = Pieces::KNIGHT_VALUE;
            uncovers = false;
        } else if ((set = attackers & (white ? whiteBishops : blackBishops)) != 0) {
            worth = Pieces::BISHOP_VALUE;
        } else if ((set = attackers & (white ? whiteRooks : blackRooks)) != 0) {
            worth = Pieces::ROOK_VALUE;
        } else if ((set = attackers & (white ? whiteQueens : blackQueens)) != 0) {
            worth = Pieces::QUEEN_VALUE;
        } else {
            // the king recaptures only when nothing of the other side is left to answer
            const Bitboard king = Bitboards::BIT[white ? whiteKingSq : blackKingSq];
            const Bitboard others = white ? attackers & ~whitePieces : attackers & whitePieces;
            if ((attackers & king) != 0 && others == 0) {
                gain[n] = value - gain[n - 1];
                ++n;
            }
            break;
        }
        const Square y = Bitboards::first(set);
        attackers &= ~Bitboards::BIT[y];
        // Must follow the capture: a slider behind y could not reach the target while y stood in
        // the way.
        if (uncovers) attackers |= getXRayers(y, to);
        // Uses value before it is replaced: the prize is the piece now on the target, and the
        // capturer is at stake for the next turn.
        gain[n] = value - gain[n - 1];
        value = worth;
        ++n;
        side = s;
    }
    while (--n > 0) {
        // A side continues only if that beats stopping. With a rook worth 500 taking a guarded
        // pawn worth 100, the gains are 100 and 400; 400 > -100, so gain[0] becomes -400. Without
        // a recapture the loop does not run and gain[0] stands.
        if (gain[n] > -gain[n - 1]) gain[n - 1] = -gain[n];
    }
    return gain[0];
}

}  // namespace tarnvale
