#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/BoardState.h"
#include "tarnvale/core/Types.h"

namespace tarnvale {

class Position;
class PawnTable;

// The position under play: piece bitboards, rotated occupancies, the square array, king
// squares, piece counters and the chain of ply states.
class Board {
  public:
    // Starting position.
    Board();
    // Independent deep copy; the copy keeps the states its repetition test may need.
    Board(const Board& other);
    Board& operator=(const Board& other);
    Board(Board&& other) noexcept;
    Board& operator=(Board&& other) noexcept;
    ~Board();

    // ---- set-up
    // Replaces the position and starts a new chain. Throws InvalidArgumentError
    // "opponent's king is checked"; a refused position leaves the board unchanged.
    void setPosition(const Position& p);

    // ---- making and taking back moves
    bool doMove(Move move);
    void undoMove();
    void doNullMove();
    void undoNullMove();
    bool canUndoMove() const { return state->previous != nullptr; }

    // ---- attacks, pins and checks
    Bitboard rankAttacks(Square sq) const {
        return Bitboards::RANK_SLIDES[(sq << 6) | ((pieces >> (((sq & 0x38) + 1) & 63)) & 63)];
    }
    Bitboard fileAttacks(Square sq) const {
        return Bitboards::FILE_SLIDES[(sq << 6) |
                                      ((pieces_90 >> (Bitboards::FILE_SHIFT[sq] & 63)) & 63)];
    }
    Bitboard dia45Attacks(Square sq) const {
        return Bitboards::DIA_DOWN_SLIDES[(sq << 6) |
                                          ((pieces_45 >> (Bitboards::DIA_DOWN_SHIFT[sq] & 63)) &
                                           63)];
    }
    Bitboard dia315Attacks(Square sq) const {
        return Bitboards::DIA_UP_SLIDES[(sq << 6) |
                                        ((pieces_315 >> (Bitboards::DIA_UP_SHIFT[sq] & 63)) & 63)];
    }
    Bitboard rookAttacks(Square sq) const { return fileAttacks(sq) | rankAttacks(sq); }
    Bitboard bishopAttacks(Square sq) const { return dia315Attacks(sq) | dia45Attacks(sq); }
    Bitboard queenAttacks(Square sq) const { return rookAttacks(sq) | bishopAttacks(sq); }
    bool isAttackedByWhite(Square sq) const;
    bool isAttackedByBlack(Square sq) const;
    bool isChecked() const;
    bool isPinnedToWhiteKing(Square sq) const;
    bool isPinnedToBlackKing(Square sq) const;
    bool revealsCheckToWhite(Square sq, Square to) const;
    bool revealsCheckToBlack(Square sq, Square to) const;
    // Never changes the board: works on local copies of the occupancies.
    bool isEpCaptureLegal(Move move) const;
    bool isWkscValid() const;
    bool isWqscValid() const;
    bool isBkscValid() const;
    bool isBqscValid() const;
    Bitboard getWhiteAttackers(Square sq) const;
    Bitboard getBlackAttackers(Square sq) const;
    Bitboard getAttackers(Piece piece, Square sq) const;

    // ---- static exchange
    int32_t getSeeScore(Move move) const;

    // ---- move generation: write from start, return the new end. Callers provide room for
    // MAX_GENERATED_MOVES entries from start.
    int generateCaptures(Move* moves, int start) const;
    int generateNonCaptures(Move* moves, int start) const;
    int generateQuies(Move* moves, int start) const;
    int generateCheckEvasions(Move* moves, int start) const;
    int generateLegalMoves(Move* moves, int start);

    // ---- evaluation
    Score eval(Score alpha, Score beta) const;
    Score getAccurateScore() const;

    // ---- draw rules and material
    bool isDrawn() const;
    bool drawnBy3xRepetition() const;
    bool drawnBy50MovesRule() const;
    bool drawnByInsufficientMaterial() const;
    bool hasAnyNonPawn() const;
    int32_t getMaxNonPawns() const;

    // ---- drawing and move record
    std::string toString() const;
    std::string toNiceString() const;
    std::string toFlippedString() const;
    // Works on a private copy: the board itself is never changed.
    std::string getMoveString() const;

    // ---- accessors
    Piece getPiece(Square sq) const { return piece[sq]; }
    Bitboard getWhitePawns() const { return whitePawns; }
    Bitboard getWhiteKnights() const { return whiteKnights; }
    Bitboard getWhiteBishops() const { return whiteBishops; }
    Bitboard getWhiteRooks() const { return whiteRooks; }
    Bitboard getWhiteQueens() const { return whiteQueens; }
    Square getWhiteKingSq() const { return whiteKingSq; }
    Bitboard getWhitePieces() const { return whitePieces; }
    Bitboard getBlackPawns() const { return blackPawns; }
    Bitboard getBlackKnights() const { return blackKnights; }
    Bitboard getBlackBishops() const { return blackBishops; }
    Bitboard getBlackRooks() const { return blackRooks; }
    Bitboard getBlackQueens() const { return blackQueens; }
    Square getBlackKingSq() const { return blackKingSq; }
    Bitboard getBlackPieces() const { return pieces & ~whitePieces; }
    Bitboard getPieces() const { return pieces; }
    Bitboard getPieces45() const { return pieces_45; }
    Bitboard getPieces90() const { return pieces_90; }
    Bitboard getPieces315() const { return pieces_315; }
    int32_t getNoWhitePawns() const { return noWhitePawns; }
    int32_t getNoWhiteNonPawns() const { return noWhiteNonPawns; }
    int32_t getNoBlackPawns() const { return noBlackPawns; }
    int32_t getNoBlackNonPawns() const { return noBlackNonPawns; }
    Side getSide() const { return state->side; }
    uint64_t getKey() const { return state->key; }
    uint64_t getPawnKey() const { return state->pawnKey; }
    CastlingRights getCastlingRights() const { return state->cr; }
    Square getEpSquare() const { return state->epSquare; }
    int64_t getIdle() const { return state->idle; }
    int64_t getPly() const { return state->ply; }
    Score getScore() const { return state->score; }
    const BoardState* getState() const { return state; }

    // ---- pawn-structure tables
    static constexpr int32_t BONUS_W_PASSED_PAWN[8] = {0, 0, 1, 2, 5, 20, 50, 0};
    static constexpr int32_t BONUS_B_PASSED_PAWN[8] = {0, 50, 20, 5, 2, 1, 0, 0};
    // Pawn masks by square (empty off a2..h7): squares free of enemy pawns for a passed pawn,
    // and squares where an own pawn keeps a pawn from being backward.
    static const std::array<Bitboard, 64> WP_PASSED;
    static const std::array<Bitboard, 64> BP_PASSED;
    static const std::array<Bitboard, 64> WP_BACKWARD;
    static const std::array<Bitboard, 64> BP_BACKWARD;

    // The one pawn hash table shared by every board.
    static PawnTable ptable;

  private:
    friend class Moves;
    friend class ZobristKeys;

    struct Uninitialized {};
    explicit Board(Uninitialized) {}

    // The four occupancies, so that line lookups can run on altered copies.
    struct Occupancy {
        Bitboard all, r45, r90, r315;
    };
    Occupancy occupancy() const { return {pieces, pieces_45, pieces_90, pieces_315}; }
    static void toggle(Occupancy& o, Square sq);
    // Reach of sq along a line type (1 rank, 2 file, 3 a1-h8, 4 h1-a8) over o.
    static Bitboard lineReach(int lineType, Square sq, const Occupancy& o) {
        switch (lineType) {
            case 1:
                return Bitboards::RANK_SLIDES[(sq << 6) |
                                              ((o.all >> (((sq & 0x38) + 1) & 63)) & 63)];
            case 2:
                return Bitboards::FILE_SLIDES[(sq << 6) |
                                              ((o.r90 >> (Bitboards::FILE_SHIFT[sq] & 63)) & 63)];
            case 3:
                return Bitboards::DIA_UP_SLIDES[(sq << 6) |
                                                ((o.r315 >> (Bitboards::DIA_UP_SHIFT[sq] & 63)) &
                                                 63)];
            case 4:
                return Bitboards::DIA_DOWN_SLIDES[(sq << 6) |
                                                  ((o.r45 >> (Bitboards::DIA_DOWN_SHIFT[sq] & 63)) &
                                                   63)];
            default:
                return 0;
        }
    }
    bool revealsCheck(Side kingSide, Square sq, Square to, const Occupancy& o) const;
    void toggleOccupancy(Square sq) {
        pieces ^= Bitboards::BIT[sq];
        pieces_45 ^= Bitboards::BIT_45[sq];
        pieces_90 ^= Bitboards::BIT_90[sq];
        pieces_315 ^= Bitboards::BIT_315[sq];
    }
    // Both squares of a step at once.
    void toggleOccupancy(Square a, Square b) {
        pieces ^= Bitboards::BIT[a] | Bitboards::BIT[b];
        pieces_45 ^= Bitboards::BIT_45[a] | Bitboards::BIT_45[b];
        pieces_90 ^= Bitboards::BIT_90[a] | Bitboards::BIT_90[b];
        pieces_315 ^= Bitboards::BIT_315[a] | Bitboards::BIT_315[b];
    }
    // The bitboard of a piece code (not for kings or empty codes).
    Bitboard* boardOf(Piece p) { return &(this->*BOARD_OF[p]); }
    static const std::array<Bitboard Board::*, 16> BOARD_OF;

    bool doCastling(Move move);
    bool doEpCapture(Move move);
    void undoCastling(Move move);
    void undoEpCapture(Move move);
    // The tests that making and generating moves run on every node; defined inline in
    // BoardTables.h. Attacked by side S; pinned to the king of side S; knights, bishops,
    // rooks and queens of side S that attack sq; every piece of side S that attacks sq.
    template <Side S>
    bool attackedBy(Square sq) const;
    template <Side S>
    bool pinnedToKingOf(Square sq) const;
    template <Side S>
    Bitboard minMajAttackersOf(Square sq) const;
    template <Side S>
    Bitboard attackersOf(Square sq) const;
    Bitboard getXRayers(Square sq, Square target) const;
    // Generators for side S to move; QUIES keeps only the queen of capture-promotions.
    template <Side S, bool QUIES>
    int generateCapturesOf(Move* moves, int n) const;
    template <Side S>
    int generateNonCapturesOf(Move* moves, int n) const;
    // The moves of side S's pieces of one type (knight, bishop, rook, queen or king) standing
    // on `from` to the targets: captures of what stands there, or quiet moves.
    template <Side S, Piece TYPE, bool CAPTURES>
    int generatePieceMoves(Move* moves, int n, Bitboard from, Bitboard targets) const;
    template <Side S>
    int generateCheckEvasionsOf(Move* moves, int n) const;
    // Keeps the entries from start to end that doMove accepts; returns the new end.
    int keepAccepted(Move* moves, int start, int end);
    int32_t evalPawns() const;
    // Occurrences of the current key (the current state counted) within the reach of the
    // halfmove count; stops once `enough` is reached.
    int32_t countRepetitions(int32_t enough) const;
    std::string getNiceBoardString(bool flipped) const;
    // Copy that keeps the states back to the first one whose moves were recorded, moves
    // included, so that the copy can take them back.
    Board copyWithMoves() const;

    std::unique_ptr<BoardState> first;  // owner of the chain
    BoardState* state = nullptr;        // current ply state

    Bitboard whitePawns = 0, whiteKnights = 0, whiteBishops = 0, whiteRooks = 0, whiteQueens = 0;
    Bitboard blackPawns = 0, blackKnights = 0, blackBishops = 0, blackRooks = 0, blackQueens = 0;
    Bitboard whitePieces = 0;
    Bitboard pieces = 0;
    Bitboard pieces_45 = 0, pieces_90 = 0, pieces_315 = 0;
    int8_t piece[64] = {};
    Square whiteKingSq = 0, blackKingSq = 0;
    int32_t noWhitePawns = 0, noWhiteNonPawns = 0, noBlackPawns = 0, noBlackNonPawns = 0;
};

}  // namespace tarnvale
