#include "tarnvale/core/Board.h"

#include <cstdint>

#include "tarnvale/core/BoardTables.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/ZobristKeys.h"

// Making and taking back moves: plain moves, castling, e.p. captures and the null move.

namespace tarnvale {

using detail::SQ_VALUE;
using detail::WORTH;

bool Board::doMove(Move move) {
    if (move & MOVE_CASTLING) return doCastling(move);
    if (move & MOVE_EP) return doEpCapture(move);

    BoardState* old = state;
    old->move = move;
    BoardState* n = old->getNext();
    state = n;
    n->epSquare = NO_SQUARE;

    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const Piece p = movePiece(move);
    const Piece x = moveCaptured(move);
    const Bitboard fromBit = Bitboards::BIT[from];
    const Bitboard toBit = Bitboards::BIT[to];
    const bool white = p < 8;

    uint64_t key = old->key ^ ZobristKeys::SIDE;
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    uint64_t pawnKey = old->pawnKey;
    CastlingRights rights = old->cr;
    int32_t score = -old->score;
    int32_t idle;

    piece[from] = 0;
    piece[to] = static_cast<int8_t>(p);

    if (x == 0) {
        idle = static_cast<int32_t>(static_cast<uint32_t>(old->idle) + 1u);
        toggleOccupancy(from, to);
    } else {
        toggleOccupancy(from);
        idle = 0;
        score -= WORTH[x][to];
        *boardOf(x) ^= toBit;
        key ^= ZobristKeys::PIECE[x][to];
        if (x < 8) {
            whitePieces ^= toBit;
            if (x == 1) {
                noWhitePawns--;
                pawnKey ^= ZobristKeys::PIECE[x][to];
            } else {
                noWhiteNonPawns--;
                if (x == 6) {
                    int bit = to == A1 ? 2 : to == H1 ? 1 : 0;
                    if (rights & bit) {
                        key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^
                               ZobristKeys::CASTLING_RIGHTS[rights & ~bit];
                        score -= bit == 2 ? 12 : 15;
                        rights &= ~bit;
                    }
                }
            }
        } else {
            if (x == 9) {
                noBlackPawns--;
                pawnKey ^= ZobristKeys::PIECE[x][to];
            } else {
                noBlackNonPawns--;
                if (x == 14) {
                    int bit = to == A8 ? 8 : to == H8 ? 4 : 0;
                    if (rights & bit) {
                        key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^
                               ZobristKeys::CASTLING_RIGHTS[rights & ~bit];
                        score -= bit == 8 ? 12 : 15;
                        rights &= ~bit;
                    }
                }
            }
        }
    }

    switch (p & 7) {
        case 2:
        case 5:
        case 6:
        case 7: {
            *boardOf(p) ^= fromBit | toBit;
            if (white) whitePieces ^= fromBit | toBit;
            if (white ? pinnedToKingOf<WHITE>(from) : pinnedToKingOf<BLACK>(from)) {
                undoMove();
                return false;
            }
            key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[p][to];
            score += SQ_VALUE[p][from] - SQ_VALUE[p][to];
            if (p == 6 || p == 14) {
                int bit = 0;
                if (p == 6)
                    bit = from == A1 ? 2 : from == H1 ? 1 : 0;
                else
                    bit = from == A8 ? 8 : from == H8 ? 4 : 0;
                if (rights & bit) {
                    key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^
                           ZobristKeys::CASTLING_RIGHTS[rights & ~bit];
                    score += (bit == 2 || bit == 8) ? 12 : 15;
                    rights &= ~bit;
                }
            }
            break;
        }
        case 3: {
            if (white) {
                whitePieces ^= fromBit | toBit;
                if (attackedBy<BLACK>(to)) {
                    undoMove();
                    return false;
                }
                whiteKingSq = to;
                if (from == E1 && (rights & 3)) {
                    key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^
                           ZobristKeys::CASTLING_RIGHTS[rights & ~3];
                    score += 15;
                    rights &= ~3;
                }
            } else {
                if (attackedBy<WHITE>(to)) {
                    undoMove();
                    return false;
                }
                blackKingSq = to;
                if (from == E8 && (rights & 12)) {
                    key ^= ZobristKeys::CASTLING_RIGHTS[rights] ^
                           ZobristKeys::CASTLING_RIGHTS[rights & ~12];
                    score += 15;
                    rights &= ~12;
                }
            }
            key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[p][to];
            break;
        }
        default: {  // pawn
            idle = 0;
            const Piece q = movePromotion(move);
            if (q == 0) {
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
                if (white ? to == from + 16 : from == to + 16) {
                    const Square ep = white ? from + 8 : to + 8;
                    n->epSquare = ep;
                    key ^= ZobristKeys::EP_SQUARE[ep];
                }
            } else {
                if (white) {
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
                score += SQ_VALUE[p][from] - (Pieces::MATERIAL_VALUE[q] - Pieces::PAWN_VALUE) -
                         SQ_VALUE[q][to];
                piece[to] = static_cast<int8_t>(q);
                key ^= ZobristKeys::PIECE[p][from] ^ ZobristKeys::PIECE[q][to];
                pawnKey ^= ZobristKeys::PIECE[p][from];
            }
            break;
        }
    }

    n->score = score;
    n->cr = rights;
    n->pawnKey = pawnKey;
    n->key = key;
    n->idle = idle;
    return true;
}

bool Board::doEpCapture(Move move) {
    BoardState* old = state;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const bool white = old->side == WHITE;
    const Square cap = white ? to - 8 : to + 8;
    const Piece own = white ? 1 : 9;
    const Piece victim = white ? 9 : 1;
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
    piece[from] = 0;
    piece[cap] = 0;
    piece[to] = static_cast<int8_t>(own);
    (white ? noBlackPawns : noWhitePawns)--;
    old->move = move;
    n->cr = old->cr;
    n->epSquare = NO_SQUARE;
    n->idle = 0;
    const uint64_t k = ZobristKeys::PIECE[own][from] ^ ZobristKeys::PIECE[own][to] ^
                       ZobristKeys::PIECE[victim][cap];
    n->pawnKey = old->pawnKey ^ k;
    n->key = old->key ^ k ^ ZobristKeys::EP_SQUARE[to] ^ ZobristKeys::SIDE;
    return true;
}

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
        piece[from] = 1;
        piece[cap] = 9;
    } else {
        whitePawns ^= capBit;
        whitePieces ^= capBit;
        blackPawns ^= move2;
        noWhitePawns++;
        piece[from] = 9;
        piece[cap] = 1;
    }
    piece[to] = 0;
    toggleOccupancy(from);
    toggleOccupancy(to);
    toggleOccupancy(cap);
}

bool Board::doCastling(Move move) {
    BoardState* old = state;
    const bool white = movePiece(move) < 8;
    const bool kingSide = white ? move == WKSC_MOVE : move == BKSC_MOVE;
    Square kFrom, kTo, rFrom, rTo;
    uint64_t term;
    Move word;
    if (white) {
        if (kingSide) {
            if (attackedBy<BLACK>(F1) || attackedBy<BLACK>(G1)) return false;
            kFrom = E1, kTo = G1, rFrom = H1, rTo = F1, term = ZobristKeys::WKSC, word = WKSC_MOVE;
        } else {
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
    const Piece king = white ? 3 : 11;
    const Piece rook = white ? 6 : 14;
    piece[kFrom] = 0;
    piece[rFrom] = 0;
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
    n->idle = static_cast<int32_t>(static_cast<uint32_t>(old->idle) + 1u);
    n->epSquare = NO_SQUARE;
    const CastlingRights rights = old->cr & (white ? ~3 : ~12);
    uint64_t key = old->key ^ ZobristKeys::CASTLING_RIGHTS[old->cr];
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    n->key = key ^ term ^ ZobristKeys::CASTLING_RIGHTS[rights];
    n->pawnKey = old->pawnKey;
    n->score = -old->score - (kingSide ? 25 : 20);
    n->cr = rights;
    return true;
}

void Board::undoCastling(Move move) {
    const bool white = state->side == WHITE;
    const bool kingSide = moveTo(move) == (white ? G1 : G8);
    const Square kFrom = white ? E1 : E8;
    const Square kTo = kingSide ? (white ? G1 : G8) : (white ? C1 : C8);
    const Square rFrom = kingSide ? (white ? H1 : H8) : (white ? A1 : A8);
    const Square rTo = kingSide ? (white ? F1 : F8) : (white ? D1 : D8);
    piece[kTo] = 0;
    piece[rTo] = 0;
    piece[kFrom] = static_cast<int8_t>(white ? 3 : 11);
    piece[rFrom] = static_cast<int8_t>(white ? 6 : 14);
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

void Board::doNullMove() {
    BoardState* old = state;
    BoardState* n = old->getNext();
    state = n;
    n->cr = old->cr;
    n->epSquare = NO_SQUARE;
    n->idle = static_cast<int32_t>(static_cast<uint32_t>(old->idle) + 1u);
    uint64_t key = old->key ^ ZobristKeys::SIDE;
    if (old->epSquare != NO_SQUARE) key ^= ZobristKeys::EP_SQUARE[old->epSquare];
    n->key = key;
    n->pawnKey = old->pawnKey;
    n->score = -old->score;
}

void Board::undoNullMove() {
    state = state->previous;
}

void Board::undoMove() {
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
    const bool white = p < 8;
    piece[from] = static_cast<int8_t>(p);
    piece[to] = static_cast<int8_t>(x);
    if (q != 0) {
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
    } else if ((p & 7) == 3) {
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
    if (x == 0) {
        toggleOccupancy(from, to);
    } else {
        toggleOccupancy(from);
        *boardOf(x) ^= toBit;
        if (x < 8) {
            whitePieces ^= toBit;
            (x == 1 ? noWhitePawns : noWhiteNonPawns)++;
        } else {
            (x == 9 ? noBlackPawns : noBlackNonPawns)++;
        }
    }
}

}  // namespace tarnvale
