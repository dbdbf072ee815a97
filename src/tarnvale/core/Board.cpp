#include "tarnvale/core/Board.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/core/ZobristKeys.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Text.h"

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

const std::array<Bitboard Board::*, 16> Board::BOARD_OF = {
    nullptr, &Board::whitePawns,   &Board::whiteKnights, nullptr,
    nullptr, &Board::whiteBishops, &Board::whiteRooks,   &Board::whiteQueens,
    nullptr, &Board::blackPawns,   &Board::blackKnights, nullptr,
    nullptr, &Board::blackBishops, &Board::blackRooks,   &Board::blackQueens};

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

Bitboard Board::getXRayers(Square sq, Square target) const {
    const Bitboard straight = whiteRooks | whiteQueens | blackRooks | blackQueens;
    const Bitboard diagonal = whiteBishops | whiteQueens | blackBishops | blackQueens;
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
    if (promotion != 0) {
        value = Pieces::MATERIAL_VALUE[promotion];
        gain[0] += value - Pieces::MATERIAL_VALUE[1];
    }

    Bitboard attackers =
        (blackPawns & Bitboards::WHITE_PAWN_CAPS[to]) |
        (whitePawns & Bitboards::BLACK_PAWN_CAPS[to]) |
        ((Bitboards::BIT[whiteKingSq] | Bitboards::BIT[blackKingSq]) & Bitboards::KING_MOVES[to]) |
        ((whiteKnights | blackKnights) & Bitboards::KNIGHT_MOVES[to]) |
        (bishopAttacks(to) & (whiteBishops | whiteQueens | blackBishops | blackQueens)) |
        (rookAttacks(to) & (whiteRooks | whiteQueens | blackRooks | blackQueens));
    attackers = (attackers | getXRayers(from, to)) & ~Bitboards::BIT[from];

    int32_t n = 1;
    Side side = state->side;
    while (n < MAX_SWAPS) {
        const Side s = side ^ 1;
        const bool white = s == WHITE;
        Bitboard set;
        int32_t worth;
        bool uncovers = true;  // a knight leaves no line open behind it
        if ((set = attackers & (white ? whitePawns : blackPawns)) != 0) {
            worth = 100;
        } else if ((set = attackers & (white ? whiteKnights : blackKnights)) != 0) {
            worth = 310;
            uncovers = false;
        } else if ((set = attackers & (white ? whiteBishops : blackBishops)) != 0) {
            worth = 325;
        } else if ((set = attackers & (white ? whiteRooks : blackRooks)) != 0) {
            worth = 510;
        } else if ((set = attackers & (white ? whiteQueens : blackQueens)) != 0) {
            worth = 900;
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
        if (uncovers) attackers |= getXRayers(y, to);
        gain[n] = value - gain[n - 1];
        value = worth;
        ++n;
        side = s;
    }
    while (--n > 0) {
        if (gain[n] > -gain[n - 1]) gain[n - 1] = -gain[n];
    }
    return gain[0];
}

// ===== move generation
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
        if (cr & 3) {
            if (isWkscValid()) moves[n++] = WKSC_MOVE;
            if (isWqscValid()) moves[n++] = WQSC_MOVE;
        }
    } else {
        if (cr & 12) {
            if (isBkscValid()) moves[n++] = BKSC_MOVE;
            if (isBqscValid()) moves[n++] = BQSC_MOVE;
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
    const auto pinned = [this](Square sq) {
        return S == WHITE ? isPinnedToWhiteKing(sq) : isPinnedToBlackKing(sq);
    };
    const auto attackedByOpponent = [this](Square sq) {
        return S == WHITE ? isAttackedByBlack(sq) : isAttackedByWhite(sq);
    };
    const auto minMajAttackers = [this](Square sq) {
        return S == WHITE ? getWhiteMinMajAttackers(sq) : getBlackMinMajAttackers(sq);
    };

    Bitboard checkers = S == WHITE ? getBlackAttackers(k) : getWhiteAttackers(k);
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

// ===== evaluation

namespace {

constexpr Bitboard squareBit(int file, int rank) {
    return Bitboard{1} << (((rank << 3) | file) & 63);
}

// The squares of the given files on one rank, cut at the board's edges.
constexpr Bitboard rankSpan(int fromFile, int toFile, int rank) {
    Bitboard b = 0;
    for (int f = fromFile < 0 ? 0 : fromFile; f <= toFile && f < 8; ++f) b |= squareBit(f, rank);
    return b;
}

enum class PawnMask { WHITE_PASSED, BLACK_PASSED, WHITE_BACKWARD, BLACK_BACKWARD };

constexpr std::array<Bitboard, 64> pawnMasks(PawnMask kind) {
    std::array<Bitboard, 64> masks{};
    for (int sq = 8; sq < 56; ++sq) {
        const int f = sq & 7;
        const int r = sq >> 3;
        Bitboard b = 0;
        switch (kind) {
            case PawnMask::WHITE_PASSED:
                b = squareBit(f, r);
                for (int k = 1; r + k <= 6; ++k) b |= rankSpan(f - k, f + k, r + k);
                break;
            case PawnMask::BLACK_PASSED:
                b = squareBit(f, r);
                for (int k = 1; r - k >= 1; ++k) b |= rankSpan(f - k, f + k, r - k);
                break;
            case PawnMask::WHITE_BACKWARD:
                for (int rr = 0; rr <= r; ++rr) b |= rankSpan(f - 1, f + 1, rr);
                b = (b | rankSpan(f - 1, f + 1, 7)) & ~squareBit(f, r);
                break;
            case PawnMask::BLACK_BACKWARD:
                for (int rr = r; rr <= 7; ++rr) b |= rankSpan(f - 1, f + 1, rr);
                b = (b | rankSpan(f - 1, f + 1, 0)) & ~squareBit(f, r);
                break;
        }
        masks[sq] = b;
    }
    return masks;
}

// Beyond this distance from the window the incremental score stands for the evaluation.
constexpr int64_t LAZY_MARGIN = 200;
constexpr int32_t BISHOP_PAIR = 10;
constexpr int32_t ROOK_HALF_OPEN_FILE = 5;
constexpr int32_t ROOK_OPEN_FILE = 10;  // on top of the half-open bonus
constexpr int32_t DOUBLED_PAWN = 50;
constexpr int32_t ISOLATED_PAWN = 15;
constexpr int32_t BACKWARD_PAWN = 8;
constexpr int32_t BACKWARD_PAWN_OPEN_FILE = 23;
constexpr int32_t DEFENDED_PAWN = 10;

}  // namespace

constexpr std::array<Bitboard, 64> Board::WP_PASSED = pawnMasks(PawnMask::WHITE_PASSED);
constexpr std::array<Bitboard, 64> Board::BP_PASSED = pawnMasks(PawnMask::BLACK_PASSED);
constexpr std::array<Bitboard, 64> Board::WP_BACKWARD = pawnMasks(PawnMask::WHITE_BACKWARD);
constexpr std::array<Bitboard, 64> Board::BP_BACKWARD = pawnMasks(PawnMask::BLACK_BACKWARD);

PawnTable Board::ptable{65536};

Score Board::eval(Score alpha, Score beta) const {
    const Score score = state->score;
    if (score < alpha - LAZY_MARGIN || score > beta + LAZY_MARGIN) return score;
    return getAccurateScore();
}

Score Board::getAccurateScore() const {
    int32_t p = ptable.lookup(state->pawnKey);
    if (p == PawnTable::NOT_FOUND) p = evalPawns();

    if ((whiteBishops & (whiteBishops - 1)) != 0) p += BISHOP_PAIR;
    if ((blackBishops & (blackBishops - 1)) != 0) p -= BISHOP_PAIR;

    for (Bitboard rooks = whiteRooks; rooks != 0; rooks &= rooks - 1) {
        const Bitboard file = Files::SQUARES[Bitboards::first(rooks) & 7];
        if ((whitePawns & file) == 0) {
            p += ROOK_HALF_OPEN_FILE;
            if ((blackPawns & file) == 0) p += ROOK_OPEN_FILE;
        }
    }
    for (Bitboard rooks = blackRooks; rooks != 0; rooks &= rooks - 1) {
        const Bitboard file = Files::SQUARES[Bitboards::first(rooks) & 7];
        if ((blackPawns & file) == 0) {
            p -= ROOK_HALF_OPEN_FILE;
            if ((whitePawns & file) == 0) p -= ROOK_OPEN_FILE;
        }
    }
    return state->side == WHITE ? state->score + p : state->score - p;
}

int32_t Board::evalPawns() const {
    int32_t s = 0;
    for (Bitboard pawns = whitePawns; pawns != 0; pawns &= pawns - 1) {
        const Square sq = Bitboards::first(pawns);
        const int f = sq & 7;
        if ((whitePawns & Squares::UP[sq]) != 0) s -= DOUBLED_PAWN;
        if ((whitePawns & Files::ADJACENT_FILES[f]) == 0) {
            s -= ISOLATED_PAWN;
        } else if ((whitePawns & WP_BACKWARD[sq]) == 0 &&
                   !(sq <= 15 && (whitePawns & Bitboards::WHITE_PAWN_CAPS[sq]) != 0)) {
            s -= (blackPawns & Files::SQUARES[f]) != 0 ? BACKWARD_PAWN : BACKWARD_PAWN_OPEN_FILE;
        }
        if ((whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) != 0) s += DEFENDED_PAWN;
        if ((blackPawns & WP_PASSED[sq]) == 0) s += BONUS_W_PASSED_PAWN[sq >> 3];
    }
    for (Bitboard pawns = blackPawns; pawns != 0; pawns &= pawns - 1) {
        const Square sq = Bitboards::first(pawns);
        const int f = sq & 7;
        if ((blackPawns & Squares::UP[sq]) != 0) s += DOUBLED_PAWN;
        if ((blackPawns & Files::ADJACENT_FILES[f]) == 0) {
            s += ISOLATED_PAWN;
        } else if ((blackPawns & BP_BACKWARD[sq]) == 0 &&
                   !(sq >= 48 && (blackPawns & Bitboards::BLACK_PAWN_CAPS[sq]) != 0)) {
            s += (whitePawns & Files::SQUARES[f]) != 0 ? BACKWARD_PAWN : BACKWARD_PAWN_OPEN_FILE;
        }
        if ((blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) != 0) s -= DEFENDED_PAWN;
        if ((whitePawns & BP_PASSED[sq]) == 0) s -= BONUS_B_PASSED_PAWN[sq >> 3];
    }
    ptable.store(state->pawnKey, s);
    return s;
}

// ===== draw rules and material queries

int32_t Board::countRepetitions(int32_t enough) const {
    const uint64_t key = state->key;
    // 64-bit bound: any idle a position description gave is safe
    const int64_t reach = static_cast<int64_t>(state->idle) + 1;
    int32_t count = 1;
    int64_t visited = 0;
    for (const BoardState* s = state->previous; s != nullptr && visited < reach;
         s = s->previous, ++visited) {
        if (s->key == key && ++count >= enough) break;
    }
    return count;
}

bool Board::isDrawn() const {
    if (drawnByInsufficientMaterial()) return true;
    const int32_t idle = state->idle;
    if (idle < 4) return false;
    if (idle > 100) return true;
    return countRepetitions(2) >= 2;
}

bool Board::drawnBy3xRepetition() const {
    if (state->idle < 0) return false;
    return countRepetitions(3) >= 3;
}

bool Board::drawnBy50MovesRule() const {
    return state->idle > 100;
}

bool Board::drawnByInsufficientMaterial() const {
    return noWhitePawns == 0 && noBlackPawns == 0 && noWhiteNonPawns == 0 && noBlackNonPawns == 0;
}

bool Board::hasAnyNonPawn() const {
    return (state->side == WHITE ? noWhiteNonPawns : noBlackNonPawns) != 0;
}

int32_t Board::getMaxNonPawns() const {
    return std::max(noWhiteNonPawns, noBlackNonPawns);
}

// ===== drawing and move record

namespace {

// Letter of a piece, bold for white ones.
std::string pieceLetter(Piece p) {
    if (p != 0 && (p >> 3) == WHITE) return Text::toBold(Pieces::NAME[p]);
    return Pieces::NAME[p];
}

}  // namespace

std::string Board::toString() const {
    static constexpr const char* FILE_LINE = "  a b c d e f g h\n";
    std::string s = FILE_LINE;
    for (int rank = 7; rank >= 0; --rank) {
        const std::string number = std::to_string(rank + 1);
        s += number;
        s += ' ';
        for (int file = 0; file < 8; ++file) {
            s += pieceLetter(piece[(rank << 3) | file]);
            s += ' ';
        }
        s += number;
        if ((rank == 7 && state->side == BLACK) || (rank == 0 && state->side == WHITE)) s += " *";
        s += "\n";
    }
    return s + FILE_LINE;
}

std::string Board::toNiceString() const {
    return getNiceBoardString(false);
}

std::string Board::toFlippedString() const {
    return getNiceBoardString(true);
}

std::string Board::getNiceBoardString(bool flipped) const {
    static constexpr const char* FILE_LINE = "    a   b   c   d   e   f   g   h\n";
    static constexpr const char* FRAME_LINE = "  +---+---+---+---+---+---+---+---+\n";
    std::string s = std::string(FILE_LINE) + FRAME_LINE;
    for (int row = 0; row < 8; ++row) {
        const int rank = flipped ? row : 7 - row;
        const std::string number = std::to_string(rank + 1);
        s += number;
        s += " |";
        for (int file = 0; file < 8; ++file) {
            const Piece p = piece[(rank << 3) | file];
            if (p == 0) {
                s += "   ";
            } else if ((p >> 3) == BLACK) {
                s += '*';
                s += Pieces::NAME[p];
                s += '*';
            } else {
                s += ' ';
                s += pieceLetter(p);
                s += ' ';
            }
            s += '|';
        }
        s += ' ';
        s += number;
        if (rank == 7 && state->side == BLACK) s += "    (black to move)";
        if (rank == 0 && state->side == WHITE) s += "    (white to move)";
        s += "\n";
        s += FRAME_LINE;
    }
    return s + FILE_LINE;
}

Board Board::copyWithMoves() const {
    // the states back to the first one reached by a recorded move, latest first
    std::vector<const BoardState*> path;
    for (const BoardState* s = state;; s = s->previous) {
        path.push_back(s);
        if (s->previous == nullptr || s->previous->move <= 0) break;
    }
    auto head = std::make_unique<BoardState>(nullptr);
    BoardState* tip = head.get();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (it != path.rbegin()) tip = tip->getNext();
        const BoardState& s = **it;
        tip->side = s.side;
        tip->key = s.key;
        tip->pawnKey = s.pawnKey;
        tip->cr = s.cr;
        tip->epSquare = s.epSquare;
        tip->idle = s.idle;
        tip->ply = s.ply;
        tip->score = s.score;
        tip->move = s.move;
    }
    Board copy(*this);
    copy.first = std::move(head);
    copy.state = tip;
    return copy;
}

std::string Board::getMoveString() const {
    Board copy = copyWithMoves();
    std::vector<Move> moves;
    while (copy.canUndoMove()) {
        const Move m = copy.state->previous->move;
        // a move that does not match the board was not played from that state
        const Piece placed = movePromotion(m) != 0 ? movePromotion(m) : movePiece(m);
        if (copy.piece[moveTo(m)] != placed || copy.piece[moveFrom(m)] != 0) break;
        copy.undoMove();
        moves.push_back(m);
    }
    std::reverse(moves.begin(), moves.end());
    return Moves::toPvString(moves, copy, true);
}

}  // namespace tarnvale
