#include "tarnvale/core/Board.h"

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/BoardTables.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/Squares.h"

// The move generators: captures, quiescence captures, quiet moves, check evasions and the
// legal moves.

namespace tarnvale {

namespace {

// Lowest set square of a non-empty set, which is then removed from it.
inline Square popLowestSquare(Bitboard& bb) {
    const Square sq = Bitboards::first(bb);
    bb &= bb - 1;
    return sq;
}

// The four promotions of a pawn step in the order queen, knight, bishop, rook.
template <Side S>
inline int addPromotions(Move* moves, int n, Move base) {
    constexpr Piece c = S << 3;
    moves[n++] = base | ((c | 7) << 20);
    moves[n++] = base | ((c | 2) << 20);
    moves[n++] = base | ((c | 5) << 20);
    moves[n++] = base | ((c | 6) << 20);
    return n;
}

// One pawn move: the promotions on the last rank, the plain word elsewhere.
template <Side S, bool QUEEN_ONLY>
inline int addPawnMove(Move* moves, int n, Square from, Square to, Piece captured) {
    constexpr Piece pawn = (S << 3) | 1;
    const Move base = makeMove(from, to, pawn, captured);
    const bool last = S == WHITE ? to >= 56 : to <= 7;
    if (!last) {
        moves[n++] = base;
    } else if (QUEEN_ONLY) {
        moves[n++] = base | (((S << 3) | 7) << 20);
    } else {
        n = addPromotions<S>(moves, n, base);
    }
    return n;
}

}  // namespace

template <Side S, bool QUIES>
int Board::generateCapturesOf(Move* moves, int n) const {
    constexpr Piece knight = (S << 3) | 2;
    constexpr Piece king = (S << 3) | 3;
    constexpr Piece bishop = (S << 3) | 5;
    constexpr Piece rook = (S << 3) | 6;
    constexpr Piece queen = (S << 3) | 7;
    const Bitboard own = S == WHITE ? whitePieces : pieces & ~whitePieces;
    const Bitboard opp = pieces ^ own;

    // E.p. captures; the square must be the one behind an enemy pawn that has just double-stepped.
    const Square ep = state->epSquare;
    if (ep != NO_SQUARE) {
        if constexpr (S == WHITE) {
            if ((ep >> 3) == 5 && piece[ep - 8] == 9) {
                if ((ep & 7) != 0 && piece[ep - 9] == 1)
                    moves[n++] = MOVE_EP | makeMove(ep - 9, ep, 1, 9);
                if ((ep & 7) != 7 && piece[ep - 7] == 1)
                    moves[n++] = MOVE_EP | makeMove(ep - 7, ep, 1, 9);
            }
        } else {
            if ((ep >> 3) == 2 && piece[ep + 8] == 1) {
                if ((ep & 7) != 7 && piece[ep + 9] == 9)
                    moves[n++] = MOVE_EP | makeMove(ep + 9, ep, 9, 1);
                if ((ep & 7) != 0 && piece[ep + 7] == 9)
                    moves[n++] = MOVE_EP | makeMove(ep + 7, ep, 9, 1);
            }
        }
    }

    // Pawn captures, one sweep per direction.
    Bitboard to1, to2;
    constexpr int d1 = S == WHITE ? 7 : -7;
    constexpr int d2 = S == WHITE ? 9 : -9;
    if constexpr (S == WHITE) {
        to1 = ((whitePawns & Files::RIGHT) << 7) & opp;
        to2 = ((whitePawns & Files::LEFT) << 9) & opp;
    } else {
        to1 = ((blackPawns & Files::LEFT) >> 7) & opp;
        to2 = ((blackPawns & Files::RIGHT) >> 9) & opp;
    }
    while (to1) {
        const Square to = popLowestSquare(to1);
        n = addPawnMove<S, QUIES>(moves, n, to - d1, to, piece[to]);
    }
    while (to2) {
        const Square to = popLowestSquare(to2);
        n = addPawnMove<S, QUIES>(moves, n, to - d2, to, piece[to]);
    }

    Bitboard from = S == WHITE ? whiteKnights : blackKnights;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = Bitboards::KNIGHT_MOVES[f] & opp;
        while (to) {
            const Square t = popLowestSquare(to);
            moves[n++] = makeMove(f, t, knight, piece[t]);
        }
    }
    from = S == WHITE ? whiteBishops : blackBishops;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = bishopAttacks(f) & opp;
        while (to) {
            const Square t = popLowestSquare(to);
            moves[n++] = makeMove(f, t, bishop, piece[t]);
        }
    }
    from = S == WHITE ? whiteRooks : blackRooks;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = rookAttacks(f) & opp;
        while (to) {
            const Square t = popLowestSquare(to);
            moves[n++] = makeMove(f, t, rook, piece[t]);
        }
    }
    from = S == WHITE ? whiteQueens : blackQueens;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = queenAttacks(f) & opp;
        while (to) {
            const Square t = popLowestSquare(to);
            moves[n++] = makeMove(f, t, queen, piece[t]);
        }
    }
    const Square k = S == WHITE ? whiteKingSq : blackKingSq;
    Bitboard to = Bitboards::KING_MOVES[k] & opp;
    while (to) {
        const Square t = popLowestSquare(to);
        moves[n++] = makeMove(k, t, king, piece[t]);
    }
    return n;
}

template <Side S>
int Board::generateNonCapturesOf(Move* moves, int n) const {
    constexpr Piece pawn = (S << 3) | 1;
    constexpr Piece knight = (S << 3) | 2;
    constexpr Piece king = (S << 3) | 3;
    constexpr Piece bishop = (S << 3) | 5;
    constexpr Piece rook = (S << 3) | 6;
    constexpr Piece queen = (S << 3) | 7;
    const Bitboard empty = ~pieces;

    // Pawn pushes by single-step destination; a double step follows its single step.
    if constexpr (S == WHITE) {
        Bitboard to = (whitePawns << 8) & empty;
        while (to) {
            const Square t = popLowestSquare(to);
            if (t >= 56) {
                n = addPromotions<S>(moves, n, makeMove(t - 8, t, pawn));
            } else {
                moves[n++] = makeMove(t - 8, t, pawn);
                if (t + 8 <= 31 && (empty & Bitboards::BIT[t + 8]))
                    moves[n++] = makeMove(t - 8, t + 8, pawn);
            }
        }
    } else {
        Bitboard to = (blackPawns >> 8) & empty;
        while (to) {
            const Square t = popLowestSquare(to);
            if (t <= 7) {
                n = addPromotions<S>(moves, n, makeMove(t + 8, t, pawn));
            } else {
                moves[n++] = makeMove(t + 8, t, pawn);
                if (t - 8 >= 32 && (empty & Bitboards::BIT[t - 8]))
                    moves[n++] = makeMove(t + 8, t - 8, pawn);
            }
        }
    }

    Bitboard from = S == WHITE ? whiteKnights : blackKnights;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = Bitboards::KNIGHT_MOVES[f] & empty;
        while (to) moves[n++] = makeMove(f, popLowestSquare(to), knight);
    }
    from = S == WHITE ? whiteBishops : blackBishops;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = bishopAttacks(f) & empty;
        while (to) moves[n++] = makeMove(f, popLowestSquare(to), bishop);
    }
    from = S == WHITE ? whiteRooks : blackRooks;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = rookAttacks(f) & empty;
        while (to) moves[n++] = makeMove(f, popLowestSquare(to), rook);
    }
    from = S == WHITE ? whiteQueens : blackQueens;
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to = queenAttacks(f) & empty;
        while (to) moves[n++] = makeMove(f, popLowestSquare(to), queen);
    }
    const Square k = S == WHITE ? whiteKingSq : blackKingSq;
    Bitboard to = Bitboards::KING_MOVES[k] & empty;
    while (to) moves[n++] = makeMove(k, popLowestSquare(to), king);

    const CastlingRights cr = state->cr;
    if constexpr (S == WHITE) {
        if (cr & WHITE_CASTLING) {
            if ((cr & WHITE_KING_SIDE) && !(pieces & detail::WKSC_PATH)) moves[n++] = WKSC_MOVE;
            if ((cr & WHITE_QUEEN_SIDE) && !(pieces & detail::WQSC_PATH)) moves[n++] = WQSC_MOVE;
        }
    } else {
        if (cr & BLACK_CASTLING) {
            if ((cr & BLACK_KING_SIDE) && !(pieces & detail::BKSC_PATH)) moves[n++] = BKSC_MOVE;
            if ((cr & BLACK_QUEEN_SIDE) && !(pieces & detail::BQSC_PATH)) moves[n++] = BQSC_MOVE;
        }
    }
    return n;
}

template <Side S>
int Board::generateCheckEvasionsOf(Move* moves, int n) const {
    constexpr Piece pawn = (S << 3) | 1;
    constexpr Piece king = (S << 3) | 3;
    const Square k = S == WHITE ? whiteKingSq : blackKingSq;
    const Bitboard own = S == WHITE ? whitePieces : pieces & ~whitePieces;
    const auto pinned = [this](Square sq) { return pinnedToKingOf<S>(sq); };
    const auto attackedByOpponent = [this](Square sq) { return attackedBy<S ^ 1>(sq); };
    const auto minMajAttackers = [this](Square sq) { return minMajAttackersOf<S>(sq); };

    Bitboard checkers = attackersOf<S ^ 1>(k);
    if (checkers == 0) return n;
    const Square c1 = popLowestSquare(checkers);
    const Square c2 = checkers ? Bitboards::first(checkers) : NO_SQUARE;
    const int line1 = (piece[c1] & 4) ? Squares::DIR_4[(k << 6) | c1] : 0;
    const int line2 = c2 != NO_SQUARE && (piece[c2] & 4) ? Squares::DIR_4[(k << 6) | c2] : 0;

    // King steps, never along a checking line except onto the checker.
    Bitboard steps = Bitboards::KING_MOVES[k] & ~own;
    while (steps) {
        const Square t = popLowestSquare(steps);
        const int line = Squares::DIR_4[(k << 6) | t];
        if (line == line1 && t != c1) continue;
        if (line == line2 && t != c2) continue;
        if (!attackedByOpponent(t)) moves[n++] = makeMove(k, t, king, piece[t]);
    }
    if (c2 != NO_SQUARE) return n;

    // E.p. capture of a checking pawn that has just double-stepped.
    const Square ep = state->epSquare;
    if constexpr (S == WHITE) {
        if (ep != NO_SQUARE && ep == c1 + 8 && piece[c1] == 9) {
            if ((c1 & 7) != 0 && piece[ep - 9] == 1 && !pinned(ep - 9))
                moves[n++] = MOVE_EP | makeMove(ep - 9, ep, 1, 9);
            if ((c1 & 7) != 7 && piece[ep - 7] == 1 && !pinned(ep - 7))
                moves[n++] = MOVE_EP | makeMove(ep - 7, ep, 1, 9);
        }
    } else {
        if (ep != NO_SQUARE && ep == c1 - 8 && piece[c1] == 1) {
            if ((c1 & 7) != 7 && piece[ep + 9] == 9 && !pinned(ep + 9))
                moves[n++] = MOVE_EP | makeMove(ep + 9, ep, 9, 1);
            if ((c1 & 7) != 0 && piece[ep + 7] == 9 && !pinned(ep + 7))
                moves[n++] = MOVE_EP | makeMove(ep + 7, ep, 9, 1);
        }
    }

    // Pawn captures of the checker.
    const Piece checker = piece[c1];
    if constexpr (S == WHITE) {
        if (c1 > 15) {
            if ((c1 & 7) != 7 && piece[c1 - 7] == 1 && !pinned(c1 - 7))
                n = addPawnMove<S, false>(moves, n, c1 - 7, c1, checker);
            if ((c1 & 7) != 0 && piece[c1 - 9] == 1 && !pinned(c1 - 9))
                n = addPawnMove<S, false>(moves, n, c1 - 9, c1, checker);
        }
    } else {
        if (c1 < 48) {
            if ((c1 & 7) != 0 && piece[c1 + 7] == 9 && !pinned(c1 + 7))
                n = addPawnMove<S, false>(moves, n, c1 + 7, c1, checker);
            if ((c1 & 7) != 7 && piece[c1 + 9] == 9 && !pinned(c1 + 9))
                n = addPawnMove<S, false>(moves, n, c1 + 9, c1, checker);
        }
    }

    // Piece captures of the checker.
    Bitboard from = minMajAttackers(c1);
    while (from) {
        const Square f = popLowestSquare(from);
        if (!pinned(f)) moves[n++] = makeMove(f, c1, piece[f], checker);
    }

    // Interpositions on the squares between king and a checking slider.
    if ((checker & 4) == 0) return n;
    const int d = Squares::DIR_8[(k << 6) | c1];
    for (Square s = k + d; s != c1; s += d) {
        from = minMajAttackers(s);
        while (from) {
            const Square f = popLowestSquare(from);
            if (!pinned(f)) moves[n++] = makeMove(f, s, piece[f]);
        }
        if constexpr (S == WHITE) {
            if (s > 15) {
                if (piece[s - 8] == 1) {
                    if (!pinned(s - 8)) n = addPawnMove<S, false>(moves, n, s - 8, s, 0);
                } else if (s < 32 && piece[s - 8] == 0 && piece[s - 16] == 1 && !pinned(s - 16)) {
                    moves[n++] = makeMove(s - 16, s, pawn);
                }
            }
        } else {
            if (s < 48) {
                if (piece[s + 8] == 9) {
                    if (!pinned(s + 8)) n = addPawnMove<S, false>(moves, n, s + 8, s, 0);
                } else if (s > 31 && piece[s + 8] == 0 && piece[s + 16] == 9 && !pinned(s + 16)) {
                    moves[n++] = makeMove(s + 16, s, pawn);
                }
            }
        }
    }
    return n;
}

int Board::keepAccepted(Move* moves, int start, int end) {
    int i = start;
    while (i < end) {
        if (doMove(moves[i])) {
            undoMove();
            ++i;
        } else {
            moves[i] = moves[--end];
        }
    }
    return end;
}

int Board::generateCaptures(Move* moves, int start) const {
    return state->side == WHITE ? generateCapturesOf<WHITE, false>(moves, start)
                                : generateCapturesOf<BLACK, false>(moves, start);
}

int Board::generateQuies(Move* moves, int start) const {
    return state->side == WHITE ? generateCapturesOf<WHITE, true>(moves, start)
                                : generateCapturesOf<BLACK, true>(moves, start);
}

int Board::generateNonCaptures(Move* moves, int start) const {
    return state->side == WHITE ? generateNonCapturesOf<WHITE>(moves, start)
                                : generateNonCapturesOf<BLACK>(moves, start);
}

int Board::generateCheckEvasions(Move* moves, int start) const {
    return state->side == WHITE ? generateCheckEvasionsOf<WHITE>(moves, start)
                                : generateCheckEvasionsOf<BLACK>(moves, start);
}

int Board::generateLegalMoves(Move* moves, int start) {
    // Evasions pass the doMove test too: positions set up from a text can hold three
    // checkers or an e.p. capture that uncovers a check, which the evasion rules miss.
    if (isChecked()) return keepAccepted(moves, start, generateCheckEvasions(moves, start));
    return keepAccepted(moves, start, generateNonCaptures(moves, generateCaptures(moves, start)));
}

}  // namespace tarnvale
