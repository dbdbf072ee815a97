/*
 * Plays moves on the board in place and takes them back. doMove passes castling and e.p. words to
 * their own methods and plays the rest itself. Each path updates the piece array, bitboards,
 * counts and king squares as needed, and writes key, score, rights, e.p. square and idle count
 * into the next BoardState. undoMove steps back one state, which brings those values back, and
 * reverses the rest from the move stored there. A false result means the king would be exposed,
 * and the position is then unchanged. Successful moves must be taken back in reverse order.
 */
#include "tarnvale/core/Board.h"

#include <cassert>
#include <cstdint>

#include "tarnvale/core/BoardTables.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/ZobristKeys.h"

// Making and taking back moves: plain moves, castling, e.p. captures and the null move.

namespace tarnvale {

using detail::CASTLING_KEPT;
using detail::KING_MOVE_RIGHTS_SCORE;
using detail::RIGHTS_SCORE;
using detail::SQ_VALUE;
using detail::WORTH;

// Expects a move that fits the position. A piece other than the king is tested only for a line
// opened on its origin, so a check left unanswered is not noticed here; in check the caller must
// pass moves that answer it.
bool Board::doMove(Move move) {
    if (move & MOVE_CASTLING) return doCastling(move);
    if (move & MOVE_EP) return doEpCapture(move);

    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const Piece p = movePiece(move);
    const Piece x = moveCaptured(move);
    assert(piece[from] == p);
    assert((x & TYPE_MASK) != KING);  // a king is never captured: its side was in check

    BoardState* old = state;
    // Stored before the pieces change, because undoMove reads it from here when a test below finds
    // the king exposed.
    old->move = move;
    // This state may have been used before. Its side and ply were fixed at creation, but the other
    // values are stale until they are written here.
    BoardState* n = old->getNext();
    state = n;
    n->epSquare = NO_SQUARE;

    const Bitboard fromBit = Bitboards::BIT[from];
    const Bitboard toBit = Bitboards::BIT[to];
    const bool white = p < BLACK_BIT;

    uint64_t key = old->key ^ ZobristKeys::SIDE;
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    uint64_t pawnKey = old->pawnKey;
    // Scores are seen from the side to move, so the sign flips with the turn. From here on a gain
    // for the mover is subtracted: an old score of 20 and a capture worth 300 give -20 - 300 =
    // -320.
    int32_t score = -old->score;
    int64_t idle;

    piece[from] = EMPTY;
    piece[to] = static_cast<int8_t>(p);

    if (x == EMPTY) {
        idle = old->idle + 1;
        toggleOccupancy(from, to);
    } else {
        // The target stays occupied, only by another piece, so just the origin changes.
        toggleOccupancy(from);
        idle = 0;
        score -= WORTH[x][to];
        *boardOf(x) ^= toBit;
        key ^= ZobristKeys::PIECE[x][to];
        if (x < BLACK_BIT) {
            whitePieces ^= toBit;
            if (x == WHITE_PAWN) {
                noWhitePawns--;
                // pawnKey covers pawns alone, so capturing another piece leaves it as it is.
                pawnKey ^= ZobristKeys::PIECE[x][to];
            } else {
                noWhiteNonPawns--;
            }
        } else {
            if (x == BLACK_PAWN) {
                noBlackPawns--;
                pawnKey ^= ZobristKeys::PIECE[x][to];
            } else {
                noBlackNonPawns--;
            }
        }
    }

    switch (p & TYPE_MASK) {
        case KNIGHT:
        case BISHOP:
        case ROOK:
        case QUEEN: {
            *boardOf(p) ^= fromBit | toBit;
            if (white) whitePieces ^= fromBit | toBit;
            // Asks whether the king and an enemy slider now see each other across the vacated
            // square. With king e1, enemy rook e8 and a rook going from e4 to e6, the line stays
            // blocked and the move stands. Bitboards and occupancy must be updated first, for this
            // test and for undoMove, which toggles them back.
            if (white ? pinnedToKingOf<WHITE>(from) : pinnedToKingOf<BLACK>(from)) {
                undoMove();
                return false;
            }
            key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[p][to];
            score += SQ_VALUE[p][from] - SQ_VALUE[p][to];
            break;
        }
        case KING: {
            if (white) {
                whitePieces ^= fromBit | toBit;
                // The king's origin is already empty and a captured piece already gone, so a
                // slider's ray runs on through the square the king left, and a defender of the
                // captured piece is seen.
                if (attackedBy<BLACK>(to)) {
                    undoMove();
                    return false;
                }
                whiteKingSq = to;
            } else {
                if (attackedBy<WHITE>(to)) {
                    undoMove();
                    return false;
                }
                blackKingSq = to;
            }
            key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[p][to];
            break;
        }
        default: {  // pawn
            // A pawn move restarts the idle count just as a capture does.
            idle = 0;
            const Piece q = movePromotion(move);
            if (q == EMPTY) {
                *boardOf(p) ^= fromBit | toBit;
                if (white) whitePieces ^= fromBit | toBit;
                if (white ? pinnedToKingOf<WHITE>(from) : pinnedToKingOf<BLACK>(from)) {
                    undoMove();
                    return false;
                }
                score += SQ_VALUE[p][from] - SQ_VALUE[p][to];
                const uint64_t k = ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[p][to];
                key ^= k;
                pawnKey ^= k;
                // A double step sets the square passed over: e2 to e4 is 12 to 28 and gives 20
                // (e3), e7 to e5 is 52 to 36 and gives 44 (e6). It is set whether or not an enemy
                // pawn can take there, and the key follows it.
                if (white ? to == from + 16 : from == to + 16) {
                    const Square ep = white ? from + 8 : to + 8;
                    n->epSquare = ep;
                    key ^= ZobristKeys::EP_SQUARE[ep];
                }
            } else {
                if (white) {
                    // undoMove reverses the counts too, so they must change before the pin test.
                    noWhitePawns--;
                    noWhiteNonPawns++;
                    whitePieces ^= fromBit | toBit;
                } else {
                    noBlackPawns--;
                    noBlackNonPawns++;
                }
                *boardOf(p) ^= fromBit;
                *boardOf(q) ^= toBit;
                if (white ? pinnedToKingOf<WHITE>(from) : pinnedToKingOf<BLACK>(from)) {
                    undoMove();
                    return false;
                }
                // The mover gives up the pawn's square value and gains the material difference
                // plus the new piece's square value.
                score += SQ_VALUE[p][from] - (Pieces::MATERIAL_VALUE[q] - Pieces::PAWN_VALUE) -
                         SQ_VALUE[q][to];
                piece[to] = static_cast<int8_t>(q);
                key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[q][to];
                // The promoted piece is no pawn, so pawnKey loses the origin and gains nothing.
                pawnKey ^= ZobristKeys::PIECE[p][from];
            }
            break;
        }
    }

    // Rights end when a king or rook leaves home or a rook is taken there. The mover's own
    // rights can go only through its origin, the opponent's only through the target.
    CastlingRights rights = old->cr;
    // Both squares count, so one move can cost both sides: a rook taking from h1 to h8 with all
    // rights present ends one right of each.
    const CastlingRights kept = rights & CASTLING_KEPT[from] & CASTLING_KEPT[to];
    if (kept != rights) {
        const CastlingRights lost = rights ^ kept;
        const CastlingRights ownLost = lost & (white ? WHITE_CASTLING : BLACK_CASTLING);
        if (ownLost != 0) {
            // Own rights lost are added and the opponent's subtracted below; for that rook the two
            // cancel, +15 - 15 = 0. A king giving up both rights is charged 15, not 15 + 12 = 27.
            score += (p & TYPE_MASK) == KING ? KING_MOVE_RIGHTS_SCORE : RIGHTS_SCORE[ownLost];
        }
        score -= RIGHTS_SCORE[lost ^ ownLost];
        key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^ ZobristKeys::CASTLING_RIGHTS[kept];
        rights = kept;
    }

    n->score = score;
    n->cr = rights;
    n->pawnKey = pawnKey;
    n->key = key;
    n->idle = idle;
    return true;
}

// Changes the bitboards, tests the king and only then enters the next state. A refusal therefore
// needs just a second toggle instead of undoMove, as the piece array and counts are still
// untouched.
bool Board::doEpCapture(Move move) {
    BoardState* old = state;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const bool white = old->side == WHITE;
    // The captured pawn stands one rank behind the target: for a white capture on e6 (44) it is on
    // e5 (36).
    const Square cap = white ? to - 8 : to + 8;
    assert(piece[from] == (white ? WHITE_PAWN : BLACK_PAWN));
    const Piece own = white ? WHITE_PAWN : BLACK_PAWN;
    const Piece victim = white ? BLACK_PAWN : WHITE_PAWN;
    const Bitboard move2 = Bitboards::BIT[from] | Bitboards::BIT[to];
    const Bitboard capBit = Bitboards::BIT[cap];

    auto toggleAll = [&] {
        if (white) {
            blackPawns ^= capBit;
            whitePawns ^= move2;
            whitePieces ^= move2;
        } else {
            whitePawns ^= capBit;
            whitePieces ^= capBit;
            blackPawns ^= move2;
        }
        toggleOccupancy(from);
        toggleOccupancy(to);
        toggleOccupancy(cap);
    };
    toggleAll();
    // Two squares empty at once, so both are tested. With king a5, pawns d5 and e5 and an enemy
    // rook h5, losing one pawn would keep the rank closed, but losing both opens it.
    const bool exposed = white ? (pinnedToKingOf<WHITE>(from) || pinnedToKingOf<WHITE>(cap))
                               : (pinnedToKingOf<BLACK>(from) || pinnedToKingOf<BLACK>(cap));
    if (exposed) {
        toggleAll();
        return false;
    }

    BoardState* n = old->getNext();
    state = n;
    n->score = -old->score - SQ_VALUE[own][to] + SQ_VALUE[own][from] - SQ_VALUE[victim][cap] -
               Pieces::PAWN_VALUE;
    piece[from] = EMPTY;
    piece[cap] = EMPTY;
    piece[to] = static_cast<int8_t>(own);
    (white ? noBlackPawns : noWhitePawns)--;
    old->move = move;
    n->cr = old->cr;
    n->epSquare = NO_SQUARE;
    n->idle = 0;
    const uint64_t k = ZobristKeys::PIECE[own][from] ^ ZobristKeys::PIECE[own][to] ^
                       ZobristKeys::PIECE[victim][cap];
    n->pawnKey = old->pawnKey ^ k;
    // The e.p. key is taken out without a test, which relies on the target being old->epSquare.
    n->key = old->key ^ k ^ ZobristKeys::EP_SQUARE[to] ^ ZobristKeys::SIDE;
    return true;
}

// undoMove has already stepped back, so state->side is the capturing side again.
void Board::undoEpCapture(Move move) {
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const bool white = state->side == WHITE;
    const Square cap = white ? to - 8 : to + 8;
    const Bitboard move2 = Bitboards::BIT[from] | Bitboards::BIT[to];
    const Bitboard capBit = Bitboards::BIT[cap];
    if (white) {
        blackPawns ^= capBit;
        whitePawns ^= move2;
        whitePieces ^= move2;
        noBlackPawns++;
        piece[from] = WHITE_PAWN;
        piece[cap] = BLACK_PAWN;
    } else {
        whitePawns ^= capBit;
        whitePieces ^= capBit;
        blackPawns ^= move2;
        noWhitePawns++;
        piece[from] = BLACK_PAWN;
        piece[cap] = WHITE_PAWN;
    }
    piece[to] = EMPTY;
    toggleOccupancy(from);
    toggleOccupancy(to);
    toggleOccupancy(cap);
}

// Expects the right held, king and rook at home, the squares between them empty and no check. Only
// the square the king crosses and the one it lands on are tested, before the first change, so a
// refusal has nothing to reverse.
bool Board::doCastling(Move move) {
    BoardState* old = state;
    const bool white = movePiece(move) < BLACK_BIT;
    assert(piece[white ? E1 : E8] == (white ? WHITE_KING : BLACK_KING));
    const bool kingSide = white ? move == WKSC_MOVE : move == BKSC_MOVE;
    Square kFrom, kTo, rFrom, rTo;
    uint64_t term;
    Move word;
    if (white) {
        if (kingSide) {
            if (attackedBy<BLACK>(F1) || attackedBy<BLACK>(G1)) return false;
            kFrom = E1, kTo = G1, rFrom = H1, rTo = F1, term = ZobristKeys::WKSC, word = WKSC_MOVE;
        } else {
            // b1 is not tested, since the rook passes it but the king does not.
            if (attackedBy<BLACK>(C1) || attackedBy<BLACK>(D1)) return false;
            kFrom = E1, kTo = C1, rFrom = A1, rTo = D1, term = ZobristKeys::WQSC, word = WQSC_MOVE;
        }
    } else {
        if (kingSide) {
            if (attackedBy<WHITE>(F8) || attackedBy<WHITE>(G8)) return false;
            kFrom = E8, kTo = G8, rFrom = H8, rTo = F8, term = ZobristKeys::BKSC, word = BKSC_MOVE;
        } else {
            if (attackedBy<WHITE>(C8) || attackedBy<WHITE>(D8)) return false;
            kFrom = E8, kTo = C8, rFrom = A8, rTo = D8, term = ZobristKeys::BQSC, word = BQSC_MOVE;
        }
    }
    BoardState* n = old->getNext();
    state = n;
    const Piece king = white ? WHITE_KING : BLACK_KING;
    const Piece rook = white ? WHITE_ROOK : BLACK_ROOK;
    piece[kFrom] = EMPTY;
    piece[rFrom] = EMPTY;
    piece[kTo] = static_cast<int8_t>(king);
    piece[rTo] = static_cast<int8_t>(rook);
    const Bitboard rookBits = Bitboards::BIT[rFrom] | Bitboards::BIT[rTo];
    if (white) {
        whiteKingSq = kTo;
        whiteRooks ^= rookBits;
        whitePieces ^= rookBits | Bitboards::BIT[kFrom] | Bitboards::BIT[kTo];
    } else {
        blackKingSq = kTo;
        blackRooks ^= rookBits;
    }
    toggleOccupancy(kFrom);
    toggleOccupancy(kTo);
    toggleOccupancy(rFrom);
    toggleOccupancy(rTo);
    old->move = word;
    n->idle = old->idle + 1;
    n->epSquare = NO_SQUARE;
    const CastlingRights rights = old->cr & ~(white ? WHITE_CASTLING : BLACK_CASTLING);
    uint64_t key = old->key ^ ZobristKeys::CASTLING_RIGHTS[old->cr];
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    // No king, rook or side key is toggled separately here, so term has to account for them if the
    // key is to match the position.
    n->key = key ^ term ^ ZobristKeys::CASTLING_RIGHTS[rights];
    n->pawnKey = old->pawnKey;
    // This is the whole score change; the rights given up are not charged on top, unlike in an
    // ordinary king move.
    n->score = -old->score -
               (kingSide ? detail::KING_SIDE_CASTLING_SCORE : detail::QUEEN_SIDE_CASTLING_SCORE);
    n->cr = rights;
    return true;
}

// The target in the stored word tells the wing, and state->side, already stepped back, tells the
// colour.
void Board::undoCastling(Move move) {
    const bool white = state->side == WHITE;
    const bool kingSide = moveTo(move) == (white ? G1 : G8);
    const Square kFrom = white ? E1 : E8;
    const Square kTo = kingSide ? (white ? G1 : G8) : (white ? C1 : C8);
    const Square rFrom = kingSide ? (white ? H1 : H8) : (white ? A1 : A8);
    const Square rTo = kingSide ? (white ? F1 : F8) : (white ? D1 : D8);
    piece[kTo] = EMPTY;
    piece[rTo] = EMPTY;
    piece[kFrom] = static_cast<int8_t>(white ? WHITE_KING : BLACK_KING);
    piece[rFrom] = static_cast<int8_t>(white ? WHITE_ROOK : BLACK_ROOK);
    const Bitboard rookBits = Bitboards::BIT[rFrom] | Bitboards::BIT[rTo];
    if (white) {
        whiteKingSq = kFrom;
        whiteRooks ^= rookBits;
        whitePieces ^= rookBits | Bitboards::BIT[kFrom] | Bitboards::BIT[kTo];
    } else {
        blackKingSq = kFrom;
        blackRooks ^= rookBits;
    }
    toggleOccupancy(kFrom);
    toggleOccupancy(kTo);
    toggleOccupancy(rFrom);
    toggleOccupancy(rTo);
}

// Only the next state is filled, as no piece moves. old->move is left alone, so this must be taken
// back with undoNullMove: undoMove would reverse whatever move is stored there.
void Board::doNullMove() {
    BoardState* old = state;
    BoardState* n = old->getNext();
    state = n;
    n->cr = old->cr;
    n->epSquare = NO_SQUARE;
    n->idle = old->idle + 1;
    uint64_t key = old->key ^ ZobristKeys::SIDE;
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    n->key = key;
    n->pawnKey = old->pawnKey;
    n->score = -old->score;
}

void Board::undoNullMove() {
    assert(state->previous != nullptr);
    state = state->previous;
}

// Serves callers and also doMove's own refusals, so it may meet a move whose later steps, such as
// the new king square, were not yet done; setting the king square back to the origin is then
// harmless.
void Board::undoMove() {
    assert(state->previous != nullptr);
    state = state->previous;
    const Move m = state->move;
    if (m & MOVE_CASTLING) {
        undoCastling(m);
        return;
    }
    if (m & MOVE_EP) {
        undoEpCapture(m);
        return;
    }
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const Piece p = movePiece(m);
    const Piece x = moveCaptured(m);
    const Piece q = movePromotion(m);
    const Bitboard fromBit = Bitboards::BIT[from];
    const Bitboard toBit = Bitboards::BIT[to];
    const bool white = p < BLACK_BIT;
    // The word names the piece as it left the origin, so a promoted piece turns back into its
    // pawn. For a move without capture x is EMPTY and clears the target.
    piece[from] = static_cast<int8_t>(p);
    piece[to] = static_cast<int8_t>(x);
    if (q != EMPTY) {
        if (white) {
            noWhitePawns++;
            noWhiteNonPawns--;
            whitePieces ^= fromBit | toBit;
        } else {
            noBlackPawns++;
            noBlackNonPawns--;
        }
        *boardOf(p) ^= fromBit;
        *boardOf(q) ^= toBit;
    } else if ((p & TYPE_MASK) == KING) {
        if (white) {
            whiteKingSq = from;
            whitePieces ^= fromBit | toBit;
        } else {
            blackKingSq = from;
        }
    } else {
        *boardOf(p) ^= fromBit | toBit;
        if (white) whitePieces ^= fromBit | toBit;
    }
    if (x == EMPTY) {
        toggleOccupancy(from, to);
    } else {
        toggleOccupancy(from);
        *boardOf(x) ^= toBit;
        if (x < BLACK_BIT) {
            whitePieces ^= toBit;
            (x == WHITE_PAWN ? noWhitePawns : noWhiteNonPawns)++;
        } else {
            (x == BLACK_PAWN ? noBlackPawns : noBlackNonPawns)++;
        }
    }
}

}  // namespace tarnvale
