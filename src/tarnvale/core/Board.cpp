#include "tarnvale/core/Board.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/utils/Text.h"


namespace tarnvale {

// ===== construction, copy and set-up

// ===== making and taking back moves

// ===== attacks, pins and check tests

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

bool Board::drawnBy50MovesRule() const { return state->idle > 100; }

bool Board::drawnByInsufficientMaterial() const {
    return noWhitePawns == 0 && noBlackPawns == 0 && noWhiteNonPawns == 0 &&
           noBlackNonPawns == 0;
}

bool Board::hasAnyNonPawn() const {
    return (state->side == WHITE ? noWhiteNonPawns : noBlackNonPawns) != 0;
}

int32_t Board::getMaxNonPawns() const { return std::max(noWhiteNonPawns, noBlackNonPawns); }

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
        s += number + " ";
        for (int file = 0; file < 8; ++file) s += pieceLetter(piece[(rank << 3) | file]) + " ";
        s += number;
        if ((rank == 7 && state->side == BLACK) || (rank == 0 && state->side == WHITE)) s += " *";
        s += "\n";
    }
    return s + FILE_LINE;
}

std::string Board::toNiceString() const { return getNiceBoardString(false); }

std::string Board::toFlippedString() const { return getNiceBoardString(true); }

std::string Board::getNiceBoardString(bool flipped) const {
    static constexpr const char* FILE_LINE = "    a   b   c   d   e   f   g   h\n";
    static constexpr const char* FRAME_LINE = "  +---+---+---+---+---+---+---+---+\n";
    std::string s = std::string(FILE_LINE) + FRAME_LINE;
    for (int row = 0; row < 8; ++row) {
        const int rank = flipped ? row : 7 - row;
        const std::string number = std::to_string(rank + 1);
        s += number + " |";
        for (int file = 0; file < 8; ++file) {
            const Piece p = piece[(rank << 3) | file];
            if (p == 0) {
                s += "   ";
            } else if ((p >> 3) == BLACK) {
                s += std::string("*") + Pieces::NAME[p] + "*";
            } else {
                s += " " + pieceLetter(p) + " ";
            }
            s += "|";
        }
        s += " " + number;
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
