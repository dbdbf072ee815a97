/*
 * Fills a caller's array with moves from a given index and returns the index after the last one,
 * so that calls can be chained. The public functions pick the side once and enter code
 * instantiated per colour. Captures and quiet moves come out without a test of the mover's king,
 * while the evasions filter by pins and attacks. generateLegalMoves joins these lists and plays
 * every move on the board to drop the rejected ones.
 */
#include "tarnvale/core/Board.h"

#include <cassert>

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
    // The promoted piece goes in from bit 20 by OR, so base must not hold a promotion yet.
    moves[n++] = base | (pieceOf(S, QUEEN) << 20);
    moves[n++] = base | (pieceOf(S, KNIGHT) << 20);
    moves[n++] = base | (pieceOf(S, BISHOP) << 20);
    moves[n++] = base | (pieceOf(S, ROOK) << 20);
    return n;
}

// One pawn move: the promotions on the last rank, the plain word elsewhere.
template <Side S, bool QUEEN_ONLY>
inline int addPawnMove(Move* moves, int n, Square from, Square to, Piece captured) {
    const Move base = makeMove(from, to, pieceOf(S, PAWN), captured);
    const bool last = S == WHITE ? to >= A8 : to <= H1;
    if (!last) {
        moves[n++] = base;
    } else if (QUEEN_ONLY) {
        // Quiescence captures leave out the underpromotions, which keeps that list short.
        moves[n++] = base | (pieceOf(S, QUEEN) << 20);
    } else {
        n = addPromotions<S>(moves, n, base);
    }
    return n;
}

}  // namespace

template <Side S, Piece TYPE, bool CAPTURES>
int Board::generatePieceMoves(Move* moves, int n, Bitboard from, Bitboard targets) const {
    constexpr Piece p = pieceOf(S, TYPE);
    // targets decides the kind of move: enemy pieces for captures, empty squares for quiet moves.
    // Own pieces are in neither set and need no test of their own.
    while (from) {
        const Square f = popLowestSquare(from);
        Bitboard to;
        if constexpr (TYPE == KNIGHT) {
            to = Bitboards::KNIGHT_MOVES[f] & targets;
        } else if constexpr (TYPE == BISHOP) {
            to = bishopAttacks(f) & targets;
        } else if constexpr (TYPE == ROOK) {
            to = rookAttacks(f) & targets;
        } else if constexpr (TYPE == QUEEN) {
            to = queenAttacks(f) & targets;
        } else {
            static_assert(TYPE == KING);
            to = Bitboards::KING_MOVES[f] & targets;
        }
        while (to) {
            const Square t = popLowestSquare(to);
            moves[n++] = CAPTURES ? makeMove(f, t, p, piece[t]) : makeMove(f, t, p);
        }
    }
    return n;
}

template <Side S, bool QUIES>
int Board::generateCapturesOf(Move* moves, int n) const {
    constexpr Piece pawn = pieceOf(S, PAWN);
    constexpr Piece enemyPawn = pieceOf(S ^ 1, PAWN);
    // Black's set is derived from the total minus white's. As own is a subset of pieces, the XOR
    // below leaves exactly the other side.
    const Bitboard own = S == WHITE ? whitePieces : pieces & ~whitePieces;
    const Bitboard opp = pieces ^ own;

    // E.p. captures; the square must be the one behind an enemy pawn that has just double-stepped.
    const Square ep = state->epSquare;
    if (ep != NO_SQUARE) {
        if constexpr (S == WHITE) {
            // For ep on d6 (43) the victim stands on d5 (35) and the capturers on c5 (34) and e5
            // (36). The file tests stop a wrap: from a6 (40), ep - 9 would be h4 (31).
            if ((ep >> 3) == 5 && piece[ep - 8] == enemyPawn) {
                if ((ep & 7) != 0 && piece[ep - 9] == pawn)
                    moves[n++] = MOVE_EP | makeMove(ep - 9, ep, pawn, enemyPawn);
                if ((ep & 7) != 7 && piece[ep - 7] == pawn)
                    moves[n++] = MOVE_EP | makeMove(ep - 7, ep, pawn, enemyPawn);
            }
        } else {
            if ((ep >> 3) == 2 && piece[ep + 8] == enemyPawn) {
                if ((ep & 7) != 7 && piece[ep + 9] == pawn)
                    moves[n++] = MOVE_EP | makeMove(ep + 9, ep, pawn, enemyPawn);
                if ((ep & 7) != 0 && piece[ep + 7] == pawn)
                    moves[n++] = MOVE_EP | makeMove(ep + 7, ep, pawn, enemyPawn);
            }
        }
    }

    // Pawn captures, one sweep per direction.
    Bitboard to1, to2;
    // The distance of the shift, with its sign; subtracting it from a target gives back the pawn's
    // origin for both colours.
    constexpr int d1 = S == WHITE ? 7 : -7;
    constexpr int d2 = S == WHITE ? 9 : -9;
    if constexpr (S == WHITE) {
        // The file mask comes before the shift, since a pawn on a4 (24) moved by 7 would otherwise
        // land on h4 (31).
        to1 = ((whitePawns & Files::RIGHT) << 7) & opp;
        to2 = ((whitePawns & Files::LEFT) << 9) & opp;
    } else {
        to1 = ((blackPawns & Files::LEFT) >> 7) & opp;
        to2 = ((blackPawns & Files::RIGHT) >> 9) & opp;
    }
    while (to1) {
        const Square to = popLowestSquare(to1);
        // Both sweeps are kept apart because one target can be reached by two pawns, and a merged
        // set would lose one of these captures.
        n = addPawnMove<S, QUIES>(moves, n, to - d1, to, piece[to]);
    }
    while (to2) {
        const Square to = popLowestSquare(to2);
        n = addPawnMove<S, QUIES>(moves, n, to - d2, to, piece[to]);
    }

    constexpr bool white = S == WHITE;
    n = generatePieceMoves<S, KNIGHT, true>(moves, n, white ? whiteKnights : blackKnights, opp);
    n = generatePieceMoves<S, BISHOP, true>(moves, n, white ? whiteBishops : blackBishops, opp);
    n = generatePieceMoves<S, ROOK, true>(moves, n, white ? whiteRooks : blackRooks, opp);
    n = generatePieceMoves<S, QUEEN, true>(moves, n, white ? whiteQueens : blackQueens, opp);
    const Square k = white ? whiteKingSq : blackKingSq;
    // The king may step onto an attacked square here; generateLegalMoves leaves such moves to the
    // doMove test.
    return generatePieceMoves<S, KING, true>(moves, n, Bitboards::BIT[k], opp);
}

template <Side S>
int Board::generateNonCapturesOf(Move* moves, int n) const {
    constexpr Piece pawn = pieceOf(S, PAWN);
    const Bitboard empty = ~pieces;

    // Pawn pushes by single-step destination; a double step follows its single step.
    if constexpr (S == WHITE) {
        Bitboard to = (whitePawns << 8) & empty;
        while (to) {
            const Square t = popLowestSquare(to);
            if (t >= A8) {
                n = addPromotions<S>(moves, n, makeMove(t - 8, t, pawn));
            } else {
                moves[n++] = makeMove(t - 8, t, pawn);
                // Holds only for a step from the second rank: e2 gives t = e3 (20) and 28 <= H4
                // (31), while e3 gives 36 and fails. As t came from the empty squares, the double
                // step cannot jump over a piece.
                if (t + 8 <= H4 && (empty & Bitboards::BIT[t + 8]))
                    moves[n++] = makeMove(t - 8, t + 8, pawn);
            }
        }
    } else {
        Bitboard to = (blackPawns >> 8) & empty;
        while (to) {
            const Square t = popLowestSquare(to);
            if (t <= H1) {
                n = addPromotions<S>(moves, n, makeMove(t + 8, t, pawn));
            } else {
                moves[n++] = makeMove(t + 8, t, pawn);
                // The mirror of white's test: from e7 (52) t is 44 and 36 >= A5 (32), so the
                // double step is allowed.
                if (t - 8 >= A5 && (empty & Bitboards::BIT[t - 8]))
                    moves[n++] = makeMove(t + 8, t - 8, pawn);
            }
        }
    }

    constexpr bool white = S == WHITE;
    n = generatePieceMoves<S, KNIGHT, false>(moves, n, white ? whiteKnights : blackKnights, empty);
    n = generatePieceMoves<S, BISHOP, false>(moves, n, white ? whiteBishops : blackBishops, empty);
    n = generatePieceMoves<S, ROOK, false>(moves, n, white ? whiteRooks : blackRooks, empty);
    n = generatePieceMoves<S, QUEEN, false>(moves, n, white ? whiteQueens : blackQueens, empty);
    const Square k = white ? whiteKingSq : blackKingSq;
    n = generatePieceMoves<S, KING, false>(moves, n, Bitboards::BIT[k], empty);

    const CastlingRights cr = state->cr;
    if constexpr (S == WHITE) {
        // One test of both rights skips the path checks once castling is lost. As with the
        // validity tests, attacked squares are not examined.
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
    constexpr Piece pawn = pieceOf(S, PAWN);
    constexpr Piece enemyPawn = pieceOf(S ^ 1, PAWN);
    constexpr Piece king = pieceOf(S, KING);
    const Square k = S == WHITE ? whiteKingSq : blackKingSq;
    const Bitboard own = S == WHITE ? whitePieces : pieces & ~whitePieces;
    const auto pinned = [this](Square sq) { return pinnedToKingOf<S>(sq); };
    const auto attackedByOpponent = [this](Square sq) { return attackedBy<S ^ 1>(sq); };
    const auto minMajAttackers = [this](Square sq) { return minMajAttackersOf<S>(sq); };

    Bitboard checkers = attackersOf<S ^ 1>(k);
    // Without a checker nothing is added, so an empty result means mate or stalemate only if the
    // caller knows that the king is in check.
    if (checkers == 0) return n;
    const Square c1 = popLowestSquare(checkers);
    const Square c2 = checkers ? Bitboards::first(checkers) : NO_SQUARE;
    // A pawn or knight gives no line, so 0 is stored. It matches no king step, because adjacent
    // squares are joined by a line.
    const int line1 = (piece[c1] & SLIDER_BIT) ? Squares::DIR_4[(k << 6) | c1] : 0;
    const int line2 =
        c2 != NO_SQUARE && (piece[c2] & SLIDER_BIT) ? Squares::DIR_4[(k << 6) | c2] : 0;

    // King steps, never along a checking line except onto the checker.
    Bitboard steps = Bitboards::KING_MOVES[k] & ~own;
    while (steps) {
        const Square t = popLowestSquare(steps);
        const int line = Squares::DIR_4[(k << 6) | t];
        // The attack test runs with the king still in place, so the king shields the square behind
        // it. With the king on e4 and a rook on e8, e3 would look free; the shared line rules it
        // out. Taking an adjacent checker stays possible and is left to the attack test, which
        // finds its defenders.
        if (line == line1 && t != c1) continue;
        if (line == line2 && t != c2) continue;
        if (!attackedByOpponent(t)) moves[n++] = makeMove(k, t, king, piece[t]);
    }
    // Against two checkers, a capture or block answers just one, so the king steps are the whole
    // list.
    if (c2 != NO_SQUARE) return n;

    // E.p. capture of a checking pawn that has just double-stepped.
    const Square ep = state->epSquare;
    if constexpr (S == WHITE) {
        if (ep != NO_SQUARE && ep == c1 + 8 && piece[c1] == enemyPawn) {
            // c1 and ep share a file, so the edge test can use either one. pinned looks at the
            // capturing pawn, not at a line opened by the captured one.
            if ((c1 & 7) != 0 && piece[ep - 9] == pawn && !pinned(ep - 9))
                moves[n++] = MOVE_EP | makeMove(ep - 9, ep, pawn, enemyPawn);
            if ((c1 & 7) != 7 && piece[ep - 7] == pawn && !pinned(ep - 7))
                moves[n++] = MOVE_EP | makeMove(ep - 7, ep, pawn, enemyPawn);
        }
    } else {
        if (ep != NO_SQUARE && ep == c1 - 8 && piece[c1] == enemyPawn) {
            if ((c1 & 7) != 7 && piece[ep + 9] == pawn && !pinned(ep + 9))
                moves[n++] = MOVE_EP | makeMove(ep + 9, ep, pawn, enemyPawn);
            if ((c1 & 7) != 0 && piece[ep + 7] == pawn && !pinned(ep + 7))
                moves[n++] = MOVE_EP | makeMove(ep + 7, ep, pawn, enemyPawn);
        }
    }

    // Pawn captures of the checker.
    const Piece checker = piece[c1];
    if constexpr (S == WHITE) {
        // White pawns capture onto the third rank or higher; the bound also keeps c1 - 9 from
        // going negative.
        if (c1 > H2) {
            if ((c1 & 7) != 7 && piece[c1 - 7] == pawn && !pinned(c1 - 7))
                n = addPawnMove<S, false>(moves, n, c1 - 7, c1, checker);
            if ((c1 & 7) != 0 && piece[c1 - 9] == pawn && !pinned(c1 - 9))
                n = addPawnMove<S, false>(moves, n, c1 - 9, c1, checker);
        }
    } else {
        if (c1 < A7) {
            if ((c1 & 7) != 0 && piece[c1 + 7] == pawn && !pinned(c1 + 7))
                n = addPawnMove<S, false>(moves, n, c1 + 7, c1, checker);
            if ((c1 & 7) != 7 && piece[c1 + 9] == pawn && !pinned(c1 + 9))
                n = addPawnMove<S, false>(moves, n, c1 + 9, c1, checker);
        }
    }

    // Piece captures of the checker.
    Bitboard from = minMajAttackers(c1);
    while (from) {
        const Square f = popLowestSquare(from);
        // A piece pinned by another slider would expose the king on leaving its line, and the
        // checker does not stand on that part of the line.
        if (!pinned(f)) moves[n++] = makeMove(f, c1, piece[f], checker);
    }

    // Interpositions on the squares between king and a checking slider.
    if ((checker & SLIDER_BIT) == 0) return n;
    const int d = Squares::DIR_8[(k << 6) | c1];
    // d is the signed step from the king to the checker. King e1 (4) and rook e8 (60) give d = 8
    // and the squares 12 to 52; an adjacent checker gives no pass at all.
    for (Square s = k + d; s != c1; s += d) {
        from = minMajAttackers(s);
        while (from) {
            const Square f = popLowestSquare(from);
            if (!pinned(f)) moves[n++] = makeMove(f, s, piece[f]);
        }
        if constexpr (S == WHITE) {
            if (s > H2) {
                if (piece[s - 8] == pawn) {
                    // A pawn directly behind s decides the case even when pinned, because it also
                    // bars a double step. On the last rank the blocking push yields all four
                    // promotions.
                    if (!pinned(s - 8)) n = addPawnMove<S, false>(moves, n, s - 8, s, EMPTY);
                } else if (s < A5 && piece[s - 8] == EMPTY && piece[s - 16] == pawn &&
                           !pinned(s - 16)) {
                    // The bounds place s on the third or fourth rank, so s - 16 is a valid index,
                    // and a pawn on its second rank reaches s from there.
                    moves[n++] = makeMove(s - 16, s, pawn);
                }
            }
        } else {
            if (s < A7) {
                if (piece[s + 8] == pawn) {
                    if (!pinned(s + 8)) n = addPawnMove<S, false>(moves, n, s + 8, s, EMPTY);
                } else if (s > H4 && piece[s + 8] == EMPTY && piece[s + 16] == pawn &&
                           !pinned(s + 16)) {
                    // Black's counterpart: s lies on the fifth or sixth rank, and s + 16 stays on
                    // the board.
                    moves[n++] = makeMove(s + 16, s, pawn);
                }
            }
        }
    }
    return n;
}

// Compacts the list in place and returns its new end; entries before start are left alone.
// undoMove follows only an accepted move, so a doMove that returns false must itself leave the
// position as it was.
int Board::keepAccepted(Move* moves, int start, int end) {
    int i = start;
    while (i < end) {
        if (doMove(moves[i])) {
            undoMove();
            ++i;
        } else {
            // The last move fills the gap and i stays put, so that move is tested next. A B C D
            // with B rejected becomes A D C, which means that the order is not kept.
            moves[i] = moves[--end];
        }
    }
    return end;
}

// The generators trust the caller's room; a count beyond it has already written past it.
int Board::generateCaptures(Move* moves, int start) const {
    const int end = state->side == WHITE ? generateCapturesOf<WHITE, false>(moves, start)
                                         : generateCapturesOf<BLACK, false>(moves, start);
    assert(end - start <= MAX_GENERATED_MOVES);
    return end;
}

// Differs from generateCaptures only in promoting to a queen alone. Promotions without a capture
// are in neither list; they come from generateNonCaptures.
int Board::generateQuies(Move* moves, int start) const {
    const int end = state->side == WHITE ? generateCapturesOf<WHITE, true>(moves, start)
                                         : generateCapturesOf<BLACK, true>(moves, start);
    assert(end - start <= MAX_GENERATED_MOVES);
    return end;
}

int Board::generateNonCaptures(Move* moves, int start) const {
    const int end = state->side == WHITE ? generateNonCapturesOf<WHITE>(moves, start)
                                         : generateNonCapturesOf<BLACK>(moves, start);
    assert(end - start <= MAX_GENERATED_MOVES);
    return end;
}

int Board::generateCheckEvasions(Move* moves, int start) const {
    const int end = state->side == WHITE ? generateCheckEvasionsOf<WHITE>(moves, start)
                                         : generateCheckEvasionsOf<BLACK>(moves, start);
    assert(end - start <= MAX_GENERATED_MOVES);
    return end;
}

// Not const, because the filter plays the moves on this board and takes them back.
int Board::generateLegalMoves(Move* moves, int start) {
    // Evasions pass the doMove test too: positions set up from a text can hold three
    // checkers or an e.p. capture that uncovers a check, which the evasion rules miss.
    if (isChecked()) return keepAccepted(moves, start, generateCheckEvasions(moves, start));
    // The inner call runs first and its end is where the quiet moves start, so one pass of the
    // filter covers both. Castling enters only here, where the king is not in check.
    return keepAccepted(moves, start, generateNonCaptures(moves, generateCaptures(moves, start)));
}

}  // namespace tarnvale
