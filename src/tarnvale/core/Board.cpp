#include "tarnvale/core/Board.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/core/ZobristKeys.h"
#include "tarnvale/utils/Errors.h"

namespace tarnvale {

// ===== construction, copy and set-up

namespace {

// Material plus square value of a piece code on a square: what it adds to its side's total.
constexpr std::array<std::array<int16_t, 64>, 16> makeWorth() {
    std::array<std::array<int16_t, 64>, 16> w{};
    for (int sq = 0; sq < 64; sq++) {
        w[1][sq] = static_cast<int16_t>(100 + Pieces::PV_WHITE_PAWN[sq]);
        w[2][sq] = static_cast<int16_t>(310 + Pieces::PV_WHITE_KNIGHT[sq]);
        w[5][sq] = static_cast<int16_t>(325 + Pieces::PV_WHITE_BISHOP[sq]);
        w[6][sq] = 510;
        w[7][sq] = 900;
        w[9][sq] = static_cast<int16_t>(100 + Pieces::PV_BLACK_PAWN[sq]);
        w[10][sq] = static_cast<int16_t>(310 + Pieces::PV_BLACK_KNIGHT[sq]);
        w[13][sq] = static_cast<int16_t>(325 + Pieces::PV_BLACK_BISHOP[sq]);
        w[14][sq] = 510;
        w[15][sq] = 900;
    }
    return w;
}

// Square value alone (pawns, knights, bishops; 0 for the others).
constexpr std::array<std::array<int16_t, 64>, 16> makeSquareValue() {
    std::array<std::array<int16_t, 64>, 16> v{};
    for (int sq = 0; sq < 64; sq++) {
        v[1][sq] = Pieces::PV_WHITE_PAWN[sq];
        v[2][sq] = Pieces::PV_WHITE_KNIGHT[sq];
        v[5][sq] = Pieces::PV_WHITE_BISHOP[sq];
        v[9][sq] = Pieces::PV_BLACK_PAWN[sq];
        v[10][sq] = Pieces::PV_BLACK_KNIGHT[sq];
        v[13][sq] = Pieces::PV_BLACK_BISHOP[sq];
    }
    return v;
}

constexpr auto WORTH = makeWorth();
constexpr auto SQ_VALUE = makeSquareValue();
constexpr int32_t MATERIAL[16] = {0, 100, 310, 0, 0, 325, 510, 900,
                                  0, 100, 310, 0, 0, 325, 510, 900};

constexpr Square A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr Square A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

}  // namespace

Board::Board() {
    setPosition(Position::INITIAL);
}

Board::Board(const Board& other)
    : whitePawns(other.whitePawns),
      whiteKnights(other.whiteKnights),
      whiteBishops(other.whiteBishops),
      whiteRooks(other.whiteRooks),
      whiteQueens(other.whiteQueens),
      blackPawns(other.blackPawns),
      blackKnights(other.blackKnights),
      blackBishops(other.blackBishops),
      blackRooks(other.blackRooks),
      blackQueens(other.blackQueens),
      whitePieces(other.whitePieces),
      pieces(other.pieces),
      pieces_45(other.pieces_45),
      pieces_90(other.pieces_90),
      pieces_315(other.pieces_315),
      whiteKingSq(other.whiteKingSq),
      blackKingSq(other.blackKingSq),
      noWhitePawns(other.noWhitePawns),
      noWhiteNonPawns(other.noWhiteNonPawns),
      noBlackPawns(other.noBlackPawns),
      noBlackNonPawns(other.noBlackNonPawns) {
    std::copy(std::begin(other.piece), std::end(other.piece), std::begin(piece));
    first = other.state->getCopyOfStates();
    state = first.get();
    while (state->getNextIfAny()) state = state->getNextIfAny();
}

Board& Board::operator=(const Board& other) {
    if (this != &other) {
        Board copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Board::Board(Board&& other) noexcept {
    *this = std::move(other);
}

Board& Board::operator=(Board&& other) noexcept {
    if (this != &other) {
        first = std::move(other.first);
        state = other.state;
        other.state = nullptr;
        whitePawns = other.whitePawns;
        whiteKnights = other.whiteKnights;
        whiteBishops = other.whiteBishops;
        whiteRooks = other.whiteRooks;
        whiteQueens = other.whiteQueens;
        blackPawns = other.blackPawns;
        blackKnights = other.blackKnights;
        blackBishops = other.blackBishops;
        blackRooks = other.blackRooks;
        blackQueens = other.blackQueens;
        whitePieces = other.whitePieces;
        pieces = other.pieces;
        pieces_45 = other.pieces_45;
        pieces_90 = other.pieces_90;
        pieces_315 = other.pieces_315;
        std::copy(std::begin(other.piece), std::end(other.piece), std::begin(piece));
        whiteKingSq = other.whiteKingSq;
        blackKingSq = other.blackKingSq;
        noWhitePawns = other.noWhitePawns;
        noWhiteNonPawns = other.noWhiteNonPawns;
        noBlackPawns = other.noBlackPawns;
        noBlackNonPawns = other.noBlackNonPawns;
    }
    return *this;
}

Board::~Board() = default;

void Board::setPosition(const Position& p) {
    // Build the new position aside and commit only once it is accepted.
    Board b{Uninitialized{}};
    b.first = std::make_unique<BoardState>(nullptr);
    b.state = b.first.get();
    BoardState& st = *b.state;
    st.side = p.getSide();
    st.ply = p.getPly();
    st.cr = p.getCastlingRights();
    st.epSquare = p.getEpSquare();
    st.idle = p.getIdle();

    int32_t total = 0;
    uint64_t pawnKey = 0;
    for (Square sq = 0; sq < 64; sq++) {
        const Piece pc = p.getPiece(sq);
        b.piece[sq] = static_cast<int8_t>(pc);
        switch (pc) {
            case 3:
                b.whiteKingSq = sq;
                break;
            case 11:
                b.blackKingSq = sq;
                break;
            case 1:
            case 9: {
                *b.boardOf(pc) |= Bitboards::BIT[sq];
                (pc == 1 ? b.noWhitePawns : b.noBlackPawns)++;
                pawnKey ^= ZobristKeys::PIECE[pc][sq];
                break;
            }
            case 2:
            case 5:
            case 6:
            case 7:
            case 10:
            case 13:
            case 14:
            case 15: {
                *b.boardOf(pc) |= Bitboards::BIT[sq];
                (pc < 8 ? b.noWhiteNonPawns : b.noBlackNonPawns)++;
                break;
            }
            default:
                break;
        }
        if (pc != 0) total += (pc < 8 ? WORTH[pc][sq] : -WORTH[pc][sq]);
    }
    b.whitePieces = b.whitePawns | b.whiteKnights | b.whiteBishops | b.whiteRooks | b.whiteQueens |
                    Bitboards::BIT[b.whiteKingSq];
    b.pieces = b.whitePieces | b.blackPawns | b.blackKnights | b.blackBishops | b.blackRooks |
               b.blackQueens | Bitboards::BIT[b.blackKingSq];
    for (Square sq = 0; sq < 64; sq++) {
        if (b.pieces & Bitboards::BIT[sq]) {
            b.pieces_45 |= Bitboards::BIT_45[sq];
            b.pieces_90 |= Bitboards::BIT_90[sq];
            b.pieces_315 |= Bitboards::BIT_315[sq];
        }
    }
    if (st.side == WHITE ? b.isAttackedByWhite(b.blackKingSq)
                         : b.isAttackedByBlack(b.whiteKingSq)) {
        throw InvalidArgumentError("opponent's king is checked");
    }
    if (st.side == BLACK) total = -total;
    st.score = total;
    st.key = ZobristKeys::createKey(b);
    st.pawnKey = pawnKey;
    *this = std::move(b);
}

Bitboard* Board::boardOf(Piece p) {
    switch (p) {
        case 1:
            return &whitePawns;
        case 2:
            return &whiteKnights;
        case 5:
            return &whiteBishops;
        case 6:
            return &whiteRooks;
        case 7:
            return &whiteQueens;
        case 9:
            return &blackPawns;
        case 10:
            return &blackKnights;
        case 13:
            return &blackBishops;
        case 14:
            return &blackRooks;
        case 15:
            return &blackQueens;
        default:
            return nullptr;
    }
}

inline void Board::toggleOccupancy(Square sq) {
    pieces ^= Bitboards::BIT[sq];
    pieces_45 ^= Bitboards::BIT_45[sq];
    pieces_90 ^= Bitboards::BIT_90[sq];
    pieces_315 ^= Bitboards::BIT_315[sq];
}

void Board::toggle(Occupancy& o, Square sq) {
    o.all ^= Bitboards::BIT[sq];
    o.r45 ^= Bitboards::BIT_45[sq];
    o.r90 ^= Bitboards::BIT_90[sq];
    o.r315 ^= Bitboards::BIT_315[sq];
}

// ===== making and taking back moves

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
        toggleOccupancy(from);
        toggleOccupancy(to);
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
            if (white ? isPinnedToWhiteKing(from) : isPinnedToBlackKing(from)) {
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
                if (isAttackedByBlack(to)) {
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
                if (isAttackedByWhite(to)) {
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
                if (white ? isPinnedToWhiteKing(from) : isPinnedToBlackKing(from)) {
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
                if (white ? isPinnedToWhiteKing(from) : isPinnedToBlackKing(from)) {
                    undoMove();
                    return false;
                }
                score += SQ_VALUE[p][from] - (MATERIAL[q] - 100) - SQ_VALUE[q][to];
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
    const bool exposed = white ? (isPinnedToWhiteKing(from) || isPinnedToWhiteKing(cap))
                               : (isPinnedToBlackKing(from) || isPinnedToBlackKing(cap));
    if (exposed) {
        toggleAll();
        return false;
    }

    BoardState* n = old->getNext();
    state = n;
    n->score = -old->score - SQ_VALUE[own][to] + SQ_VALUE[own][from] - SQ_VALUE[victim][cap] - 100;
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
            if (isAttackedByBlack(F1) || isAttackedByBlack(G1)) return false;
            kFrom = E1, kTo = G1, rFrom = H1, rTo = F1, term = ZobristKeys::WKSC, word = WKSC_MOVE;
        } else {
            if (isAttackedByBlack(C1) || isAttackedByBlack(D1)) return false;
            kFrom = E1, kTo = C1, rFrom = A1, rTo = D1, term = ZobristKeys::WQSC, word = WQSC_MOVE;
        }
    } else {
        if (kingSide) {
            if (isAttackedByWhite(F8) || isAttackedByWhite(G8)) return false;
            kFrom = E8, kTo = G8, rFrom = H8, rTo = F8, term = ZobristKeys::BKSC, word = BKSC_MOVE;
        } else {
            if (isAttackedByWhite(C8) || isAttackedByWhite(D8)) return false;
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
        toggleOccupancy(from);
        toggleOccupancy(to);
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

// ===== attacks, pins and check tests

Bitboard Board::rankAttacks(Square sq) const {
    return Bitboards::RANK_SLIDES[(sq << 6) | ((pieces >> (((sq & 0x38) + 1) & 63)) & 63)];
}

Bitboard Board::fileAttacks(Square sq) const {
    return Bitboards::FILE_SLIDES[(sq << 6) |
                                  ((pieces_90 >> (Bitboards::FILE_SHIFT[sq] & 63)) & 63)];
}

Bitboard Board::dia45Attacks(Square sq) const {
    return Bitboards::DIA_DOWN_SLIDES[(sq << 6) |
                                      ((pieces_45 >> (Bitboards::DIA_DOWN_SHIFT[sq] & 63)) & 63)];
}

Bitboard Board::dia315Attacks(Square sq) const {
    return Bitboards::DIA_UP_SLIDES[(sq << 6) |
                                    ((pieces_315 >> (Bitboards::DIA_UP_SHIFT[sq] & 63)) & 63)];
}

Bitboard Board::lineReach(int lineType, Square sq, const Occupancy& o) {
    switch (lineType) {
        case 1:
            return Bitboards::RANK_SLIDES[(sq << 6) | ((o.all >> (((sq & 0x38) + 1) & 63)) & 63)];
        case 2:
            return Bitboards::FILE_SLIDES[(sq << 6) |
                                          ((o.r90 >> (Bitboards::FILE_SHIFT[sq] & 63)) & 63)];
        case 3:
            return Bitboards::DIA_UP_SLIDES[(sq << 6) |
                                            ((o.r315 >> (Bitboards::DIA_UP_SHIFT[sq] & 63)) & 63)];
        case 4:
            return Bitboards::DIA_DOWN_SLIDES[(sq << 6) |
                                              ((o.r45 >> (Bitboards::DIA_DOWN_SHIFT[sq] & 63)) &
                                               63)];
        default:
            return 0;
    }
}

bool Board::isAttackedByWhite(Square sq) const {
    if (whiteKnights & Bitboards::KNIGHT_MOVES[sq]) return true;
    if (whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) return true;
    if (bishopAttacks(sq) & (whiteBishops | whiteQueens)) return true;
    if (rookAttacks(sq) & (whiteRooks | whiteQueens)) return true;
    return Squares::DISTANCE[(whiteKingSq << 6) | sq] == 1;
}

bool Board::isAttackedByBlack(Square sq) const {
    if (blackKnights & Bitboards::KNIGHT_MOVES[sq]) return true;
    if (blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) return true;
    if (bishopAttacks(sq) & (blackBishops | blackQueens)) return true;
    if (rookAttacks(sq) & (blackRooks | blackQueens)) return true;
    return Squares::DISTANCE[(blackKingSq << 6) | sq] == 1;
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
    const int d = Squares::DIR_4[(whiteKingSq << 6) | sq];
    if (d == 0) return false;
    const Bitboard r = lineReach(d, sq, occupancy());
    const Bitboard sliders = d <= 2 ? (blackRooks | blackQueens) : (blackBishops | blackQueens);
    return (r & sliders) && (r & Bitboards::BIT[whiteKingSq]);
}

bool Board::isPinnedToBlackKing(Square sq) const {
    const int d = Squares::DIR_4[(blackKingSq << 6) | sq];
    if (d == 0) return false;
    const Bitboard r = lineReach(d, sq, occupancy());
    const Bitboard sliders = d <= 2 ? (whiteRooks | whiteQueens) : (whiteBishops | whiteQueens);
    return (r & sliders) && (r & Bitboards::BIT[blackKingSq]);
}

bool Board::revealsCheck(Side kingSide, Square sq, Square to, const Occupancy& o) const {
    const Square king = kingSide == WHITE ? whiteKingSq : blackKingSq;
    const int d = Squares::DIR_4[(king << 6) | sq];
    if (d == 0) return false;
    if (Squares::DIR_4[(to << 6) | sq] == d) return false;
    const Bitboard r = lineReach(d, sq, o);
    Bitboard sliders;
    if (kingSide == WHITE)
        sliders = d <= 2 ? (blackRooks | blackQueens) : (blackBishops | blackQueens);
    else
        sliders = d <= 2 ? (whiteRooks | whiteQueens) : (whiteBishops | whiteQueens);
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
    const Square cap = (from & 56) | (to & 7);
    Occupancy o = occupancy();
    toggle(o, cap);
    toggle(o, from);
    const Side k = state->side;
    return !(revealsCheck(k, cap, to, o) || revealsCheck(k, from, to, o));
}

bool Board::isWkscValid() const {
    return (state->cr & 1) && !(pieces & (Bitboards::BIT[F1] | Bitboards::BIT[G1]));
}

bool Board::isWqscValid() const {
    return (state->cr & 2) &&
           !(pieces & (Bitboards::BIT[B1] | Bitboards::BIT[C1] | Bitboards::BIT[D1]));
}

bool Board::isBkscValid() const {
    return (state->cr & 4) && !(pieces & (Bitboards::BIT[F8] | Bitboards::BIT[G8]));
}

bool Board::isBqscValid() const {
    return (state->cr & 8) &&
           !(pieces & (Bitboards::BIT[B8] | Bitboards::BIT[C8] | Bitboards::BIT[D8]));
}

Bitboard Board::getWhiteAttackers(Square sq) const {
    return (whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) |
           (Bitboards::BIT[whiteKingSq] & Bitboards::KING_MOVES[sq]) | getWhiteMinMajAttackers(sq);
}

Bitboard Board::getBlackAttackers(Square sq) const {
    return (blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) |
           (Bitboards::BIT[blackKingSq] & Bitboards::KING_MOVES[sq]) | getBlackMinMajAttackers(sq);
}

Bitboard Board::getWhiteMinMajAttackers(Square sq) const {
    return (whiteKnights & Bitboards::KNIGHT_MOVES[sq]) |
           (bishopAttacks(sq) & (whiteBishops | whiteQueens)) |
           (rookAttacks(sq) & (whiteRooks | whiteQueens));
}

Bitboard Board::getBlackMinMajAttackers(Square sq) const {
    return (blackKnights & Bitboards::KNIGHT_MOVES[sq]) |
           (bishopAttacks(sq) & (blackBishops | blackQueens)) |
           (rookAttacks(sq) & (blackRooks | blackQueens));
}

Bitboard Board::getAttackers(Piece p, Square sq) const {
    switch (p) {
        case 1:
            return whitePawns & Bitboards::BLACK_PAWN_CAPS[sq];
        case 2:
            return whiteKnights & Bitboards::KNIGHT_MOVES[sq];
        case 3:
            return Bitboards::KING_MOVES[sq] & Bitboards::BIT[whiteKingSq];
        case 5:
            return bishopAttacks(sq) & whiteBishops;
        case 6:
            return rookAttacks(sq) & whiteRooks;
        case 7:
            return queenAttacks(sq) & whiteQueens;
        case 9:
            return blackPawns & Bitboards::WHITE_PAWN_CAPS[sq];
        case 10:
            return blackKnights & Bitboards::KNIGHT_MOVES[sq];
        case 11:
            return Bitboards::KING_MOVES[sq] & Bitboards::BIT[blackKingSq];
        case 13:
            return bishopAttacks(sq) & blackBishops;
        case 14:
            return rookAttacks(sq) & blackRooks;
        case 15:
            return queenAttacks(sq) & blackQueens;
        default:
            return 0;
    }
}

// ===== static exchange evaluation

// ===== move generation

// ===== evaluation

// ===== draw rules and material queries

// ===== drawing and move record

}  // namespace tarnvale
