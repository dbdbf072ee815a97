/*
 * Draws the position as text and recovers the moves that led to it. The diagrams read the piece
 * array and the side to move directly. For the move list, getMoveString takes a copy from
 * copyWithMoves, undoes its moves back to the earliest usable position, and hands both to Moves
 * for formatting. The states form a chain in which a state's move is the one played from it,
 * leading to the next state.
 */
#include "tarnvale/core/Board.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/utils/Text.h"

// Board diagrams and the record of the moves played.

namespace tarnvale {

namespace {

// Letter of a piece, bold for white ones.
std::string pieceLetter(Piece p) {
    // The colour sits above the three low bits of the piece code. Code 0, the empty square, keeps
    // its plain name.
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
        // The star marks the side to move, beside rank 8 for black and rank 1 for white.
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
        // Flipping reverses the ranks but not the files, so a stays on the left and the file lines
        // fit both views.
        const int rank = flipped ? row : 7 - row;
        const std::string number = std::to_string(rank + 1);
        s += number;
        s += " |";
        for (int file = 0; file < 8; ++file) {
            const Piece p = piece[(rank << 3) | file];
            if (p == EMPTY) {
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
        // The note follows the rank and not the row, so it stays beside the mover's home rank in
        // the flipped view too.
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
        // Stops where the predecessor holds no move, as no recorded move leads into the current
        // state from there.
        if (s->previous == nullptr || s->previous->move <= 0) break;
    }
    auto head = std::make_unique<BoardState>(nullptr);
    BoardState* tip = head.get();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (it != path.rbegin()) tip = tip->getNext();
        const BoardState& s = **it;
        // Fields are copied one by one; a field added to the state must be added here as well if
        // the copy is to carry it.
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
    // tip points into the chain that copy.first now owns. Moving the owner does not move the
    // nodes, so the pointer stays valid.
    copy.state = tip;
    return copy;
}

std::string Board::getMoveString() const {
    Board copy = copyWithMoves();
    std::vector<Move> moves;
    while (copy.canUndoMove()) {
        const Move m = copy.state->previous->move;
        // a move that does not match the board was not played from that state
        const Piece placed = movePromotion(m) != EMPTY ? movePromotion(m) : movePiece(m);
        // After a promotion the target holds the new piece and not the pawn, hence the choice of
        // placed. The origin must be empty as well.
        if (copy.piece[moveTo(m)] != placed || copy.piece[moveFrom(m)] != EMPTY) break;
        copy.undoMove();
        moves.push_back(m);
    }
    // The moves were gathered latest first. By now copy stands before the earliest of them, which
    // is the position the notation has to start from.
    std::reverse(moves.begin(), moves.end());
    return Moves::toPvString(moves, copy, true);
}

}  // namespace tarnvale
