#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarnvale/core/Types.h"

namespace tarnvale {

class Board;

// Move words from squares and text, their legality reasons, and SAN writing.
class Moves {
  public:
    Moves() = delete;

    // The word for a move from `from` to `to` (castling and e.p. recognised) on the board;
    // throws InvalidArgumentError with the reason when the move is refused.
    static Move create(Square from, Square to, Piece promotion, const Board& board);
    // The first reason why the word cannot be played, or none when it is legal.
    static std::optional<std::string> isLegal(Move move, const Board& board, bool inCheck);
    // Whether a word remembered from elsewhere is a move of the side to move on this board
    // (pseudo-legal: the mover's king may still be exposed). Safe on any 32-bit value.
    static bool isValid(Move move, const Board& board);

    static bool looksLikeAMove(std::string_view text);
    // Reads SAN, long algebraic or coordinate text; throws InvalidArgumentError.
    static Move parse(std::string_view text, const Board& board);
    // SAN with "+", "#", or "$" for a word the board refuses. The board is left as found.
    static std::string toSan(Move move, Board& board);
    // The moves as SAN, numbered when asked; stops at the first word that is not legal.
    // The board is left as found.
    static std::string toPvString(std::span<const Move> moves, Board& board, bool numbered);

  private:
    static bool isLegalBeingChecked(Move move, const Board& board);
    static bool isLegalNotBeingChecked(Move move, const Board& board);
    static std::optional<std::string> promotionFault(Move move);
    static std::string toSanWithoutSuffix(Move move, const Board& board);
    static bool hasLegalReply(Board& board);
};

}  // namespace tarnvale
