/*
 * Sets up, copies and moves boards, and answers draw and material questions. A board pairs its
 * piece sets, square array and counters with a chain of ply states: first owns the chain and state
 * points to the current one. setPosition fills a separate board, tests it and moves it into place,
 * and the default constructor takes the same path. The repetition tests walk the chain backwards
 * comparing keys.
 */
#include "tarnvale/core/Board.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "tarnvale/core/BoardTables.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/ZobristKeys.h"
#include "tarnvale/utils/Errors.h"

// Construction, copy and set-up of the board, and the draw rules. The other concerns live in
// BoardMakeMove.cpp, BoardAttacks.cpp, BoardExchange.cpp, BoardGeneration.cpp,
// BoardEvaluation.cpp and BoardDrawing.cpp.

namespace tarnvale {

using detail::WORTH;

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
    // state must point into the copied chain, not into other's, so it starts at the new first
    // state and walks to the last.
    state = first.get();
    while (state->getNextIfAny()) state = state->getNextIfAny();
}

Board& Board::operator=(const Board& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this board as it was.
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
        // This frees the chain held before. The states taken over stay at their addresses, so the
        // raw pointer copied next remains valid.
        first = std::move(other.first);
        state = other.state;
        // The source now has no state, and accessors such as getSide would dereference null, so it
        // needs a new position or an assignment before further use.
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
            case WHITE_KING:
                b.whiteKingSq = sq;
                break;
            case BLACK_KING:
                b.blackKingSq = sq;
                break;
            case WHITE_PAWN:
            case BLACK_PAWN: {
                *b.boardOf(pc) |= Bitboards::BIT[sq];
                (pc == WHITE_PAWN ? b.noWhitePawns : b.noBlackPawns)++;
                // Only pawns enter this key, so it stays the same wherever the other pieces stand.
                pawnKey ^= ZobristKeys::PIECE[pc][sq];
                break;
            }
            case WHITE_KNIGHT:
            case WHITE_BISHOP:
            case WHITE_ROOK:
            case WHITE_QUEEN:
            case BLACK_KNIGHT:
            case BLACK_BISHOP:
            case BLACK_ROOK:
            case BLACK_QUEEN: {
                *b.boardOf(pc) |= Bitboards::BIT[sq];
                (pc < BLACK_BIT ? b.noWhiteNonPawns : b.noBlackNonPawns)++;
                break;
            }
            default:
                break;
        }
        // Summed from White's view: a white piece worth 300 and a black one worth 320 give -20,
        // which is turned into 20 below if Black is to move.
        if (pc != EMPTY) total += (pc < BLACK_BIT ? WORTH[pc][sq] : -WORTH[pc][sq]);
    }
    b.whitePieces = b.whitePawns | b.whiteKnights | b.whiteBishops | b.whiteRooks | b.whiteQueens |
                    Bitboards::BIT[b.whiteKingSq];
    b.pieces = b.whitePieces | b.blackPawns | b.blackKnights | b.blackBishops | b.blackRooks |
               b.blackQueens | Bitboards::BIT[b.blackKingSq];
    // The rotated sets must be filled before the check test, since slider lookups read them.
    for (Square sq = 0; sq < 64; sq++) {
        if (b.pieces & Bitboards::BIT[sq]) {
            b.pieces_45 |= Bitboards::BIT_45[sq];
            b.pieces_90 |= Bitboards::BIT_90[sq];
            b.pieces_315 |= Bitboards::BIT_315[sq];
        }
    }
    // The side not to move may not stand in check. Throwing here discards b alone.
    if (st.side == WHITE ? b.isAttackedByWhite(b.blackKingSq)
                         : b.isAttackedByBlack(b.whiteKingSq)) {
        throw InvalidArgumentError("opponent's king is checked");
    }
    if (st.side == BLACK) total = -total;
    st.score = total;
    // createKey reads the board, so it comes after the pieces and state fields are set.
    st.key = ZobristKeys::createKey(b);
    st.pawnKey = pawnKey;
    *this = std::move(b);
}

// Indexed by piece code, black eight above white: pawns are at 1 and 9. The null entries must not
// be passed to boardOf.
const std::array<Bitboard Board::*, 16> Board::BOARD_OF = {
    nullptr, &Board::whitePawns,   &Board::whiteKnights, nullptr,
    nullptr, &Board::whiteBishops, &Board::whiteRooks,   &Board::whiteQueens,
    nullptr, &Board::blackPawns,   &Board::blackKnights, nullptr,
    nullptr, &Board::blackBishops, &Board::blackRooks,   &Board::blackQueens};

// ---- draw rules and material

int32_t Board::countRepetitions(int32_t enough) const {
    const uint64_t key = state->key;
    // With an idle count of 4, up to five earlier states are compared; the walk ends sooner if the
    // chain does or enough is reached.
    const int64_t reach = state->idle + 1;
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
    const int64_t idle = state->idle;
    // Repeating a position takes at least four halfmoves, two by each side, so the walk is skipped
    // below that.
    if (idle < 4) return false;
    if (idle > 100) return true;
    // One earlier occurrence is enough here, whereas drawnBy3xRepetition asks for two.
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
    // setPosition counts kings in neither counter, so a side with just king and pawns gives false.
    return (state->side == WHITE ? noWhiteNonPawns : noBlackNonPawns) != 0;
}

int32_t Board::getMaxNonPawns() const {
    return std::max(noWhiteNonPawns, noBlackNonPawns);
}

}  // namespace tarnvale
