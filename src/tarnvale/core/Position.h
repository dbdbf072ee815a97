#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;

// A chess position as a FEN or EPD text describes it, with the EPD opcodes the engine knows.
// Complete once constructed; never changed afterwards.
class Position {
  public:
    // Opcode bits.
    static constexpr int32_t OP_DEPTH = 0x1;        // acd
    static constexpr int32_t OP_TIME = 0x2;         // acs
    static constexpr int32_t OP_NODES = 0x4;        // acn
    static constexpr int32_t OP_BEST_MOVE = 0x8;    // bm
    static constexpr int32_t OP_AVOID_MOVE = 0x10;  // am
    static constexpr int32_t OP_SCORE = 0x20;       // ce
    static constexpr int32_t OP_MATE_COUNT = 0x40;  // dm
    static constexpr int32_t OP_PV = 0x80;          // pv
    static constexpr int32_t OP_ID = 0x100;         // id

    // Reads a FEN/EPD text; throws InvalidArgumentError.
    explicit Position(std::string_view description);
    // The current position of a board.
    explicit Position(const Board& board);

    // The standard starting position.
    static const Position INITIAL;
    // Number of records built (the starting position not counted).
    static std::atomic<int32_t> ticker;

    // The FEN fields, or the first four followed by every opcode held.
    std::string toString() const { return toString(6, opcodes); }
    // fields: FEN fields to write (2..6); mask: opcodes to write. The halfmove clock and the
    // move number are written only when mask is 0.
    std::string toString(int32_t fields, int32_t mask) const;

    // Same squares, side, castling rights, e.p. square, ply and halfmove clock.
    bool equals(const Position& other) const;

    Piece getPiece(Square sq) const { return piece[sq]; }
    Side getSide() const { return side; }
    CastlingRights getCastlingRights() const { return cr; }
    Square getEpSquare() const { return ep; }
    int64_t getIdle() const { return idle; }
    int64_t getPly() const { return ply; }
    int32_t getDepth() const { return depth; }
    int64_t getTime() const { return time; }
    int64_t getNodes() const { return nodes; }
    Score getScore() const { return score; }
    int32_t getMateCount() const { return mateCount; }
    const std::optional<std::string>& getId() const { return id; }
    int32_t getOpCodes() const { return opcodes; }
    int getNoBestMoves() const { return static_cast<int>(bestMoves.size()); }
    const std::string& getBestMove(int i) const { return bestMoves.at(i); }
    int getNoAvoidMoves() const { return static_cast<int>(avoidMoves.size()); }
    const std::string& getAvoidMove(int i) const { return avoidMoves.at(i); }
    int getPvLength() const { return static_cast<int>(pv.size()); }
    const std::string& getPvMove(int i) const { return pv.at(i); }

    bool isDepth() const { return (opcodes & OP_DEPTH) != 0; }
    bool isTime() const { return (opcodes & OP_TIME) != 0; }
    bool isNodes() const { return (opcodes & OP_NODES) != 0; }
    bool isBestMove() const { return (opcodes & OP_BEST_MOVE) != 0; }
    bool isAvoidMove() const { return (opcodes & OP_AVOID_MOVE) != 0; }
    bool isScore() const { return (opcodes & OP_SCORE) != 0; }
    bool isMateCount() const { return (opcodes & OP_MATE_COUNT) != 0; }
    bool isPv() const { return (opcodes & OP_PV) != 0; }
    bool isId() const { return (opcodes & OP_ID) != 0; }

  private:
    // The empty record; counts one construction.
    Position();

    static Position createInitial();
    static std::string defaultId();
    void importPositionDescription(std::string_view description);
    static std::string getCleanDescription(std::string_view text);

    std::array<int8_t, 64> piece{};
    int64_t time = 0;  // milliseconds
    int64_t nodes = 0;
    Side side = WHITE;
    CastlingRights cr = 0;
    Square ep = NO_SQUARE;
    int64_t idle = 0;
    int64_t ply = 0;
    int32_t depth = 0;
    std::vector<std::string> bestMoves;
    std::vector<std::string> avoidMoves;
    std::vector<std::string> pv;
    Score score = 0;
    int32_t mateCount = 0;
    std::optional<std::string> id;
    int32_t opcodes = 0;
};

}  // namespace tarnvale
