/*
 * Scores the position from the view of the side to move. eval returns the incremental score when
 * it lies far outside the search window and otherwise asks getAccurateScore for the full sum. The
 * pawn part comes from a table shared by all boards and keyed by the pawn key, and evalPawns fills
 * that table on a miss. The extra terms are summed from white's view and change sign at the end
 * when black is to move.
 */
#include "tarnvale/core/Board.h"

#include <array>
#include <cstdint>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/PawnTable.h"
#include "tarnvale/core/Squares.h"

// Evaluation: the incremental score with the pawn structure, bishop pair and rook files on
// top; the pawn masks and the shared pawn table.

namespace tarnvale {

namespace {

constexpr Bitboard squareBit(int file, int rank) {
    return Bitboard{1} << (((rank << 3) | file) & 63);
}

// The squares of the given files on one rank, cut at the board's edges.
constexpr Bitboard rankSpan(int fromFile, int toFile, int rank) {
    Bitboard b = 0;
    // Clipping stops a span from wrapping onto a neighbouring rank: files -1 to 1 on rank index 3
    // give a4 and b4.
    for (int f = fromFile < 0 ? 0 : fromFile; f <= toFile && f < 8; ++f) b |= squareBit(f, rank);
    return b;
}

enum class PawnMask { WHITE_PASSED, BLACK_PASSED, WHITE_BACKWARD, BLACK_BACKWARD };

constexpr std::array<Bitboard, 64> pawnMasks(PawnMask kind) {
    std::array<Bitboard, 64> masks{};
    // Entries for the first and last rank stay zero.
    for (int sq = A2; sq <= H7; ++sq) {
        const int f = sq & 7;
        const int r = sq >> 3;
        Bitboard b = 0;
        switch (kind) {
            case PawnMask::WHITE_PASSED:
                b = squareBit(f, r);
                // The span widens by one file on both sides per rank, up to the seventh. For e4 it
                // covers d5-f5, c6-g6 and b7-h7, so a black pawn on b7 already denies the bonus.
                for (int k = 1; r + k <= 6; ++k) b |= rankSpan(f - k, f + k, r + k);
                break;
            case PawnMask::BLACK_PASSED:
                b = squareBit(f, r);
                for (int k = 1; r - k >= 1; ++k) b |= rankSpan(f - k, f + k, r - k);
                break;
            case PawnMask::WHITE_BACKWARD:
                // Covers the pawn's own and adjacent files from the first rank up to its own rank.
                // A friendly pawn found there means that this one is not backward.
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

// One static table serves every Board, so positions with equal pawn keys share an entry across
// boards.
PawnTable Board::ptable{65536};

Score Board::eval(Score alpha, Score beta) const {
    const Score score = state->score;
    // With a window of 100 to 150, scores below -100 or above 350 return at once. The 64-bit
    // margin keeps these sums from overflowing near the limits of a 32-bit score.
    if (score < alpha - LAZY_MARGIN || score > beta + LAZY_MARGIN) return score;
    return getAccurateScore();
}

Score Board::getAccurateScore() const {
    // The table may hold only what follows from the pawns. Bishop and rook terms are added
    // afterwards because the pawn key does not tell such positions apart.
    int32_t p = ptable.lookup(state->pawnKey);
    if (p == PawnTable::NOT_FOUND) p = evalPawns();

    // Clearing the lowest bit leaves something only with two or more bishops; a third one adds
    // nothing.
    if ((whiteBishops & (whiteBishops - 1)) != 0) p += BISHOP_PAIR;
    if ((blackBishops & (blackBishops - 1)) != 0) p -= BISHOP_PAIR;

    for (Bitboard rooks = whiteRooks; rooks != 0; rooks &= rooks - 1) {
        const Bitboard file = Files::SQUARES[Bitboards::first(rooks) & 7];
        if ((whitePawns & file) == 0) {
            p += ROOK_HALF_OPEN_FILE;
            // An open file earns 5 + 10 = 15, as this bonus is reached only after the half-open
            // one.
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
    // state->score is already relative to the mover, while p is white minus black.
    return state->side == WHITE ? state->score + p : state->score - p;
}

int32_t Board::evalPawns() const {
    int32_t s = 0;
    for (Bitboard pawns = whitePawns; pawns != 0; pawns &= pawns - 1) {
        const Square sq = Bitboards::first(pawns);
        const int f = sq & 7;
        // Charges a pawn that has a friend further up its file, so two pawns cost 50 once and
        // three cost 100.
        if ((whitePawns & Squares::UP[sq]) != 0) s -= DOUBLED_PAWN;
        if ((whitePawns & Files::ADJACENT_FILES[f]) == 0) {
            s -= ISOLATED_PAWN;
        } else if ((whitePawns & WP_BACKWARD[sq]) == 0 &&
                   !(sq <= H2 && (whitePawns & Bitboards::WHITE_PAWN_CAPS[sq]) != 0)) {
            // Reached only by pawns with a neighbour on an adjacent file, so the isolated penalty
            // is not added to this one. A second-rank pawn with a friend diagonally ahead is
            // spared. Without a black pawn on the file the cost is 23 instead of 8.
            s -= (blackPawns & Files::SQUARES[f]) != 0 ? BACKWARD_PAWN : BACKWARD_PAWN_OPEN_FILE;
        }
        if ((whitePawns & Bitboards::BLACK_PAWN_CAPS[sq]) != 0) s += DEFENDED_PAWN;
        if ((blackPawns & WP_PASSED[sq]) == 0) s += BONUS_W_PASSED_PAWN[sq >> 3];
    }
    for (Bitboard pawns = blackPawns; pawns != 0; pawns &= pawns - 1) {
        const Square sq = Bitboards::first(pawns);
        const int f = sq & 7;
        // UP serves black too: the pawn charged is then the one in front, but the number of
        // penalties is the same.
        if ((blackPawns & Squares::UP[sq]) != 0) s += DOUBLED_PAWN;
        if ((blackPawns & Files::ADJACENT_FILES[f]) == 0) {
            s += ISOLATED_PAWN;
        } else if ((blackPawns & BP_BACKWARD[sq]) == 0 &&
                   !(sq >= A7 && (blackPawns & Bitboards::BLACK_PAWN_CAPS[sq]) != 0)) {
            s += (whitePawns & Files::SQUARES[f]) != 0 ? BACKWARD_PAWN : BACKWARD_PAWN_OPEN_FILE;
        }
        if ((blackPawns & Bitboards::WHITE_PAWN_CAPS[sq]) != 0) s -= DEFENDED_PAWN;
        // The bonus is indexed by the real rank, not one mirrored for black.
        if ((whitePawns & BP_PASSED[sq]) == 0) s -= BONUS_B_PASSED_PAWN[sq >> 3];
    }
    ptable.store(state->pawnKey, s);
    return s;
}

}  // namespace tarnvale
