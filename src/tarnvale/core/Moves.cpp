/*
 * Builds, checks, reads and writes moves as 32-bit words. Text goes through parse, which works out
 * the squares, to create, which fills the word from the board and throws when isLegal returns a
 * reason. isLegal explains what is wrong with a move and includes the king's exposure; isValid
 * only asks whether a word fits the pieces on the board. The writing side plays moves on the given
 * board to find check and mate, and takes them back before it returns.
 */
#include "tarnvale/core/Moves.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Files.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Ranks.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Output.h"

namespace tarnvale {

namespace {

// The top six bits. The fields packed in create end at bit 23, which leaves bits 24 and 25 below
// this mask.
constexpr Move RESERVED_BITS = static_cast<Move>(0xFC000000u);

std::string squareName(Square sq) {
    return Squares::NAME[sq];
}

bool isPawn(Piece p) {
    return (p & TYPE_MASK) == PAWN;
}

// White's last rank starts at A8, the lowest index of its rank; Black's ends at H1, the highest of
// its own.
bool onLastRank(Side side, Square sq) {
    return side == WHITE ? sq >= A8 : sq <= H1;
}

// The bit above the three type bits is the colour, so the shift yields the side to compare with.
bool isPromotionPiece(Side side, Piece q) {
    if ((q >> 3) != side) return false;
    const int type = q & TYPE_MASK;
    return type == KNIGHT || type == BISHOP || type == ROOK || type == QUEEN;
}

// Squares that must be empty for each castling word, and its right.
struct CastlingPath {
    Move word;
    CastlingRights right;
    // On the queen side this includes the b-file square, which the rook crosses although the king
    // does not.
    Bitboard empty;
    Square rookSq;
};

constexpr Bitboard bits(std::initializer_list<Square> squares) {
    Bitboard b = 0;
    for (Square s : squares) b |= Bitboard{1} << s;
    return b;
}

constexpr std::array<CastlingPath, 4> CASTLING_PATHS = {{
    {WKSC_MOVE, WHITE_KING_SIDE, bits({F1, G1}), H1},
    {WQSC_MOVE, WHITE_QUEEN_SIDE, bits({B1, C1, D1}), A1},
    {BKSC_MOVE, BLACK_KING_SIDE, bits({F8, G8}), H8},
    {BQSC_MOVE, BLACK_QUEEN_SIDE, bits({B8, C8, D8}), A8},
}};

// Compares the whole word, so a word with the castling flag but other squares or pieces finds
// nothing and gives null.
const CastlingPath* findCastlingPath(Move move) {
    for (const CastlingPath& path : CASTLING_PATHS)
        if (path.word == move) return &path;
    return nullptr;
}

// Right held, king and rook at home, the squares between them empty.
bool castlingPathClear(const CastlingPath& path, const Board& board) {
    // The king named in the word also gives the colour of the rook that must stand in the corner.
    const Piece king = movePiece(path.word);
    return (board.getCastlingRights() & path.right) != 0 &&
           board.getPiece(moveFrom(path.word)) == king &&
           board.getPiece(path.rookSq) == ((king & BLACK_BIT) | ROOK) &&
           (board.getPieces() & path.empty) == 0;
}

bool attackedBy(const Board& board, Side attacker, Square sq) {
    return attacker == WHITE ? board.isAttackedByWhite(sq) : board.isAttackedByBlack(sq);
}

bool pinnedToOwnKing(const Board& board, Side side, Square sq) {
    return side == WHITE ? board.isPinnedToWhiteKing(sq) : board.isPinnedToBlackKing(sq);
}

Bitboard checkersOf(const Board& board, Side side, Square king) {
    return side == WHITE ? board.getBlackAttackers(king) : board.getWhiteAttackers(king);
}

InvalidArgumentError refusal(const std::string& message) {
    return InvalidArgumentError(message);
}

}  // namespace

// ---- building moves and legality reasons

Move Moves::create(Square from, Square to, Piece promotion, const Board& board) {
    // The squares index the board below, so the ranges are tested before the first lookup. The
    // piece and the capture are then read from the board rather than taken from the caller.
    if (from < 0 || from > 63) throw refusal("invalid square index " + std::to_string(from));
    if (to < 0 || to > 63) throw refusal("invalid square index " + std::to_string(to));
    const Side side = board.getSide();
    const Piece p = board.getPiece(from);
    Piece x = board.getPiece(to);

    // A king going two files from its home square can only mean castling. The fixed word replaces
    // the packed fields below, and whether castling is allowed is left to isLegal.
    Move castling = NULL_MOVE;
    if (p == WHITE_KING && from == E1 && to == G1) castling = WKSC_MOVE;
    if (p == WHITE_KING && from == E1 && to == C1) castling = WQSC_MOVE;
    if (p == BLACK_KING && from == E8 && to == G8) castling = BKSC_MOVE;
    if (p == BLACK_KING && from == E8 && to == C8) castling = BQSC_MOVE;

    Move ep = 0;
    if (to == board.getEpSquare() && isPawn(p)) {
        // The board shows an empty target, but the word must name the pawn taken. After e7-e5 a
        // pawn going from d5 to e6 gets a black pawn as its capture.
        x = side == WHITE ? BLACK_PAWN : WHITE_PAWN;
        ep = MOVE_EP;
    }

    if (promotion != EMPTY) {
        if (p == WHITE_PAWN || p == BLACK_PAWN) {
            if (!isPromotionPiece(p >> 3, promotion))
                throw refusal("promotion to invalid piece: " + std::to_string(promotion));
        } else {
            throw refusal("only pawns may promote");
        }
    }

    // Packs target, origin, moving piece, captured piece and promotion from the low bits upwards.
    // For e2 to e4 the two squares give (12 << 6) | 28 = 796.
    const Move move = castling != NULL_MOVE
                          ? castling
                          : (promotion << 20) | (x << 16) | (p << 12) | (from << 6) | to | ep;
    if (auto reason = isLegal(move, board, board.isChecked())) throw refusal(*reason);
    return move;
}

// Returns a reason, or nullopt when the promotion field fits. It reads only the word and not the
// board, so isLegal and isValid can share it.
std::optional<std::string> Moves::promotionFault(Move move) {
    const Piece p = movePiece(move);
    const Piece q = movePromotion(move);
    const Side side = p >> 3;
    if (q != EMPTY) {
        if (!isPawn(p)) return "only pawns may promote";
        if (!isPromotionPiece(side, q)) return "promotion to invalid piece: " + std::to_string(q);
        if (!onLastRank(side, moveTo(move))) return "promotion only on last rank";
    } else if (isPawn(p) && onLastRank(side, moveTo(move))) {
        return "missing promotion piece";
    }
    return std::nullopt;
}

// Returns nullopt for a legal move, else the reason for the first test that fails, so a
// true-looking result means illegal. inCheck must match the board, because it selects the king
// test at the end.
std::optional<std::string> Moves::isLegal(Move move, const Board& board, bool inCheck) {
    const Side side = board.getSide();
    const Piece p = movePiece(move);

    if (isCastling(move)) {
        // The castling words name their king, which must be the side to move's.
        if ((p >> 3) != side) return "it's opponent's turn";
        if (inCheck) return "cannot castle while begin checked";
        const CastlingPath* path = findCastlingPath(move);
        if (path == nullptr) return "illegal move";
        const Side opponent = side ^ 1;
        // The square the king crosses, f or d on its home rank. Its starting square is covered by
        // inCheck and its target is tested next.
        const Square via = path->word == WKSC_MOVE || path->word == BKSC_MOVE ? moveFrom(move) + 1
                                                                              : moveFrom(move) - 1;
        if (castlingPathClear(*path, board) && !attackedBy(board, opponent, via) &&
            !attackedBy(board, opponent, moveTo(move)))
            return std::nullopt;
        switch (move) {
            case WKSC_MOVE:
                return "white king side castling not legal";
            case WQSC_MOVE:
                return "white queen side castling not legal";
            case BKSC_MOVE:
                return "black king side castling not legal";
            default:
                return "black queen side castling not legal";
        }
    }

    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    const Piece x = moveCaptured(move);
    const bool ep = isEpCapture(move);

    if ((p >> 3) != side) return "it's opponent's turn";
    if (board.getPiece(f) != p) return "moving piece not on source square " + squareName(f);
    // An e.p. word skips the comparison with the target's contents below, since its captured pawn
    // stands elsewhere; this test ties it to the board instead.
    if (ep && t != board.getEpSquare())
        return "invalid en passant capture to non-en passant square";
    if (x != EMPTY && (x >> 3) == side) return "capturing own piece";
    if (!ep) {
        const Piece y = board.getPiece(t);
        if (y != x) {
            if (y != EMPTY && x != EMPTY)
                return std::string("invalid capture because ") + Pieces::LONG_NAME[y] + " is on " +
                       squareName(t) + " while " + Pieces::LONG_NAME[x] + " should be there";
            if (x == EMPTY) return "invalid non-capture because " + squareName(t) + " is not empty";
            return std::string("invalid capture because ") + Pieces::LONG_NAME[x] +
                   " is not on square " + squareName(t);
        }
    }

    // For a pawn, attacks means a diagonal step. It must go together with a capture, and the
    // branches below sort out the mismatches before looking at straight advances.
    const bool attacks = (board.getAttackers(p, t) & Bitboards::BIT[f]) != 0;
    if (!isPawn(p)) {
        if (!attacks) return std::string(Pieces::LONG_NAME[p]) + " cannot attack " + squareName(t);
    } else if (attacks && x == EMPTY) {
        return "cannot move pawn sideward without capturing";
    } else if (!attacks && x != EMPTY) {
        return "invalid pawn capture";
    } else if (!attacks) {
        // Turned so that forward is positive for both colours. A double step needs its start rank
        // and an empty square in between, found as the mean: (12 + 28) / 2 = 20. The target is
        // already known to match the word.
        const int d = side == WHITE ? t - f : f - t;
        const int initialRank = side == WHITE ? 1 : 6;
        if (d == 16 && (f >> 3) == initialRank) {
            if (board.getPieces() & Bitboards::BIT[(f + t) / 2]) return "invalid pawn jump";
        } else if (d != 8) {
            return "invalid pawn advance";
        }
    }

    if (auto fault = promotionFault(move)) return fault;

    // Up to here the move fits the pieces; what remains is whether it leaves the own king
    // attacked.
    const bool safe =
        inCheck ? isLegalBeingChecked(move, board) : isLegalNotBeingChecked(move, board);
    if (!safe) return "illegal move";
    return std::nullopt;
}

// Judges king safety alone and relies on isLegal having tested the move's geometry.
bool Moves::isLegalNotBeingChecked(Move move, const Board& board) {
    if (isEpCapture(move)) return board.isEpCaptureLegal(move);
    const Side side = board.getSide();
    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    // The king is still on its old square here. That hides nothing, because a slider reaching the
    // target through the king would already be giving check.
    if ((movePiece(move) & TYPE_MASK) == KING) return !attackedBy(board, side ^ 1, t);
    if (!pinnedToOwnKing(board, side, f)) return true;
    const Square k = side == WHITE ? board.getWhiteKingSq() : board.getBlackKingSq();
    // A pinned piece may move only along the line through its king. With king e1, a rook on e2 may
    // go to e7 but not to a2. A pinned knight always fails, as its jump lies on no line.
    return Squares::DIR_4[(f << 6) | t] == Squares::DIR_4[(k << 6) | f];
}

bool Moves::isLegalBeingChecked(Move move, const Board& board) {
    const Side side = board.getSide();
    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    const Square k = side == WHITE ? board.getWhiteKingSq() : board.getBlackKingSq();
    const Bitboard checkers = checkersOf(board, side, k);

    if ((movePiece(move) & TYPE_MASK) == KING) {
        // The king may not stay on the line of any checking slider, unless it takes it.
        const int line = Squares::DIR_4[(f << 6) | t];
        // attackedBy sees the king still on its old square, where it shields the square behind it.
        // With a rook on e8 and the king going from e4 to e3, e3 would look free, so the shared
        // line is tested first.
        for (Bitboard c = checkers; c != 0; c &= c - 1) {
            const Square cs = Bitboards::first(c);
            if ((board.getPiece(cs) & SLIDER_BIT) && Squares::DIR_4[(k << 6) | cs] == line &&
                t != cs)
                return false;
        }
        return !attackedBy(board, side ^ 1, t);
    }
    if (checkers == 0) return isLegalNotBeingChecked(move, board);
    // Clearing the lowest bit leaves something only if there are two checkers, and then no move of
    // another piece can answer both.
    if (checkers & (checkers - 1)) return false;

    // With a single checker, a move must take it or land between it and the king.
    const Square c1 = Bitboards::first(checkers);
    const bool between = (Squares::BETWEEN[(k << 6) | c1] & Bitboards::BIT[t]) != 0;
    if (isEpCapture(move)) {
        // Taking the checking pawn, or landing between king and checker; the e.p. test
        // covers the lines that the two vacated squares open.
        const Square victim = side == WHITE ? t - 8 : t + 8;
        return (victim == c1 || between) && board.isEpCaptureLegal(move);
    }
    if (t != c1 && !between) return false;
    // No direction test is needed, unlike outside check: a piece pinned on one line cannot leave
    // it to meet a check coming along another.
    return !pinnedToOwnKing(board, side, f);
}

// Tests whether a word of any content fits the position, without asking whether the king ends up
// attacked. It is stricter about the word itself than isLegal, and callers use it before playing
// or explaining a word.
bool Moves::isValid(Move move, const Board& board) {
    if (move == NULL_MOVE || (move & RESERVED_BITS) != 0) return false;
    const Side side = board.getSide();
    const Piece p = movePiece(move);
    const Piece x = moveCaptured(move);
    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    const int type = p & TYPE_MASK;
    // The colour test alone would let an empty piece pass as White, since its colour bit is clear.
    if (type == EMPTY || type == UNUSED_TYPE || (p >> 3) != side) return false;
    if (x != EMPTY) {
        const int xType = x & TYPE_MASK;
        // A king is refused as a captured piece because doMove asserts that it never sees one.
        if ((x >> 3) == side || xType == EMPTY || xType == KING || xType == UNUSED_TYPE)
            return false;
    }
    if (isCastling(move)) {
        const CastlingPath* path = findCastlingPath(move);
        // Attacked squares are not looked at here; doCastling tests those the king crosses and
        // lands on.
        return path != nullptr && castlingPathClear(*path, board);
    }
    if (promotionFault(move)) return false;
    if (board.getPiece(f) != p) return false;

    if (isEpCapture(move)) {
        if (type != PAWN || x != (p ^ BLACK_BIT) || t != board.getEpSquare()) return false;
        const int d = side == WHITE ? t - f : f - t;
        // The index difference alone would accept a wrap round the edge: a5 (32) to h5 (39) also
        // differs by 7, but the files are 7 apart.
        const int fileDistance = (t & 7) > (f & 7) ? (t & 7) - (f & 7) : (f & 7) - (t & 7);
        const Square victim = side == WHITE ? t - 8 : t + 8;
        return (d == 7 || d == 9) && fileDistance == 1 && board.getPiece(t) == 0 &&
               board.getPiece(victim) == x;
    }
    if (board.getPiece(t) != x) return false;

    const Bitboard target = Bitboards::BIT[t];
    switch (type) {
        case PAWN: {
            const int d = side == WHITE ? t - f : f - t;
            if (x != EMPTY) return (Bitboards::BIT[f] & board.getAttackers(p, t)) != 0;
            // The target is already known to be empty, because it matched an empty capture field
            // above.
            if (d == 8) return true;
            const Square middle = side == WHITE ? f + 8 : f - 8;
            // The start rank is tested before middle is used, which keeps the lookup on the board.
            return d == 16 && (f >> 3) == (side == WHITE ? 1 : 6) && board.getPiece(middle) == 0;
        }
        case KNIGHT:
            return (Bitboards::KNIGHT_MOVES[f] & target) != 0;
        case KING:
            return (Bitboards::KING_MOVES[f] & target) != 0;
        case BISHOP:
            return (board.bishopAttacks(f) & target) != 0;
        case ROOK:
            return (board.rookAttacks(f) & target) != 0;
        // Only the queen is left, as empty and unused types were refused at the top.
        default:
            return (board.queenAttacks(f) & target) != 0;
    }
}

// ---- notation

bool Moves::looksLikeAMove(std::string_view text) {
    // A loose guess from neighbouring characters, made without a board: f3 in Nf3, ex in exd5 or
    // =Q in e8=Q is enough. Other text holding such a pair passes too, so a true result does not
    // promise that parse succeeds.
    if (text == "O-O" || text == "O-O-O") return true;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c1 = text[i];
        const char c2 = text[i + 1];
        const bool file = c1 >= 'a' && c1 <= 'h';
        if (file && c2 >= '1' && c2 <= '8') return true;
        if (file && c2 == 'x') return true;
        if (Pieces::isPieceLetter(c1) && c2 == 'x') return true;
        if (c1 == '=' && Pieces::isPieceLetter(c2)) return true;
    }
    return false;
}

// Works from the right: the last rank digit fixes the destination, what follows it is the
// promotion, and what precedes it describes the origin. create then judges the result, so a move
// found here can still be refused.
Move Moves::parse(std::string_view text, const Board& board) {
    if (text.size() < 2) throw refusal("insufficient information");
    const Side side = board.getSide();
    const Square kingHome = side == WHITE ? E1 : E8;
    // The long form comes first, because the short one is a prefix of it. Comparing only the start
    // lets a check sign follow.
    if (text.starts_with("O-O-O") || text.starts_with("0-0-0"))
        return create(kingHome, kingHome - 2, 0, board);
    if (text.starts_with("O-O") || text.starts_with("0-0"))
        return create(kingHome, kingHome + 2, 0, board);

    const Piece colour = side << 3;
    Piece promotion = EMPTY;
    int rankAt = -1;
    // Characters such as = and + are passed over. Behind the digit a small b can be no file, so it
    // is read as a bishop.
    for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
        const char c = text[i];
        if (c >= '1' && c <= '8') {
            rankAt = i;
            break;
        }
        switch (c) {
            case 'B':
            case 'b':
                promotion = colour | BISHOP;
                break;
            case 'N':
            case 'n':
                promotion = colour | KNIGHT;
                break;
            case 'Q':
            case 'q':
                promotion = colour | QUEEN;
                break;
            case 'R':
            case 'r':
                promotion = colour | ROOK;
                break;
            default:
                break;
        }
    }
    if (rankAt < 0) throw refusal("destination square missing");
    if (rankAt == 0) throw refusal("destination file missing");
    const char fileChar = text[rankAt - 1];
    if (fileChar == '-') throw refusal("destination square missing");
    if (fileChar < 'a' || fileChar > 'h')
        throw refusal(std::string("square has invalid file '") + fileChar + "'");
    // For e4 this is 4 + 3 * 8 = 28.
    const Square to = (fileChar - 'a') + (text[rankAt] - '1') * 8;

    int originFile = -1;
    int originRank = -1;
    Piece p = EMPTY;
    // In Nbxd7 the destination is d7, the x is skipped, b gives file 1 and N the piece. A small b
    // means the file here, since files are tested before piece letters.
    for (int i = rankAt - 2; i >= 0; --i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'h') {
            originFile = c - 'a';
        } else if (c >= '1' && c <= '8') {
            originRank = c - '1';
        } else if (Pieces::isPieceLetter(c)) {
            p = Pieces::color(Pieces::parse(c), side);
        }
    }

    Square from = NO_SQUARE;
    if (originFile >= 0 && originRank >= 0) {
        from = originFile + originRank * 8;
        if (p == EMPTY) {
            p = board.getPiece(from);
            if (p == EMPTY) throw refusal("cannot determine moving piece");
        }
    } else if (p == EMPTY) {
        p = colour | PAWN;
        const int toRank = to >> 3;
        if (originFile >= 0) {
            // A pawn capture: the origin is on the rank behind the destination.
            const int rank = side == WHITE ? toRank - 1 : toRank + 1;
            // Off the board the origin stays unknown, and the attacker search below decides.
            if (rank >= 0 && rank <= 7) from = originFile + rank * 8;
        } else if (originRank < 0) {
            const int step = side == WHITE ? -8 : 8;
            // The rank limits keep the square two steps back on the board. For e4 as White, e3
            // (20) is tried first and then e2 (12), so the nearer pawn wins and none is jumped.
            if (side == WHITE ? toRank >= 2 : toRank <= 5) {
                if (board.getPiece(to + step) == p) {
                    from = to + step;
                } else if (board.getPiece(to + 2 * step) == p) {
                    from = to + 2 * step;
                }
            }
        }
    }
    if (from == NO_SQUARE) {
        // Everything not settled by the squares given is settled by who attacks the destination,
        // narrowed by an origin file or rank. No legality is tested, so a second piece makes the
        // move ambiguous even if it could not legally go there.
        Bitboard candidates = board.getAttackers(p, to);
        if (originFile >= 0) candidates &= Files::SQUARES[originFile];
        if (originRank >= 0) candidates &= Ranks::SQUARES[originRank];
        if (candidates == 0)
            throw refusal(std::string(Pieces::LONG_NAME[p]) + " cannot attack " + squareName(to));
        if (candidates & (candidates - 1)) throw refusal("ambiguous move");
        from = Bitboards::first(candidates);
    }
    return create(from, to, promotion, board);
}

// The board must be in the position before the move, since the other pieces able to reach the
// target are looked up on it.
std::string Moves::toSanWithoutSuffix(Move move, const Board& board) {
    if (move == NULL_MOVE) return "=0=";
    if (move == NO_MOVE) return "=/=";
    if (move == WKSC_MOVE || move == BKSC_MOVE) return "O-O";
    if (move == WQSC_MOVE || move == BQSC_MOVE) return "O-O-O";
    const Piece p = movePiece(move);
    const Square f = moveFrom(move);
    const Square t = moveTo(move);
    std::string san;
    if (isPawn(p)) {
        if (isCapture(move)) {
            // The origin file is written for each pawn capture, needed or not, so pawns skip the
            // search for rivals below.
            san += Files::NAME[f & 7];
            san += 'x';
        }
        san += Squares::NAME[t];
        if (movePromotion(move) != EMPTY) {
            san += '=';
            san += Pieces::UPPER_NAME[movePromotion(move)];
        }
        return san;
    }
    san += Pieces::UPPER_NAME[p];
    const Bitboard others = board.getAttackers(p, t) & ~Bitboards::BIT[f];
    if (others != 0) {
        // The file is preferred, then the rank, then the whole square. Rooks on a1 and a5 that can
        // both reach a3 share the file, so the first is written R1a3.
        if ((others & Files::SQUARES[f & 7]) == 0) {
            san += Files::NAME[f & 7];
        } else if ((others & Ranks::SQUARES[f >> 3]) == 0) {
            san += Ranks::NAME[f >> 3];
        } else {
            san += Squares::NAME[f];
        }
    }
    if (isCapture(move)) san += 'x';
    san += Squares::NAME[t];
    return san;
}

// Expects the side to move to be in check, as only evasions are generated. doMove rejects those
// that leave the king exposed, and the first one it accepts is taken back at once and settles the
// answer.
bool Moves::hasLegalReply(Board& board) {
    std::array<Move, MAX_GENERATED_MOVES> replies;
    const int n = board.generateCheckEvasions(replies.data(), 0);
    for (int i = 0; i < n; ++i) {
        if (board.doMove(replies[i])) {
            board.undoMove();
            return true;
        }
    }
    return false;
}

// The text is built first, while the piece is still on its origin; the move is then played just to
// find the suffix.
std::string Moves::toSan(Move move, Board& board) {
    std::string san = toSanWithoutSuffix(move, board);
    if (move == NULL_MOVE || move == NO_MOVE) return san;
    // A word that is no move here is refused without being played.
    if (!isValid(move, board) || !board.doMove(move)) return san + "$";
    // The turn has passed, so this asks about the opponent: a check without a legal reply is mate.
    // Stalemate gets no mark.
    if (board.isChecked()) san += hasLegalReply(board) ? "+" : "#";
    board.undoMove();
    return san;
}

std::string Moves::toPvString(std::span<const Move> moves, Board& board, bool numbered) {
    // Takes back the moves played here, also when building the text fails.
    struct TakeBack {
        Board& board;
        int played = 0;
        ~TakeBack() {
            while (played-- > 0) board.undoMove();
        }
    } takeBack{board};

    std::string text;
    if (numbered) {
        // Plies 0 and 1 both give number 1, ply 2 gives 2. A line starting with Black gets three
        // dots.
        text += std::to_string((board.getPly() >> 1) + 1);
        text += board.getSide() == BLACK ? "... " : ". ";
    }
    for (const Move move : moves) {
        // isLegal returns a reason, so its negation means legal. isValid goes first to keep
        // malformed words away from it.
        const bool legal = isValid(move, board) && !isLegal(move, board, board.isChecked());
        const std::string san = legal ? toSan(move, board) : std::string();
        // The number of a White move is written when that move follows another.
        const bool number = numbered && takeBack.played > 0 && board.getSide() == WHITE;
        // Taken before doMove, which advances the ply.
        const int64_t moveNumber = (board.getPly() >> 1) + 1;
        if (!legal || !board.doMove(move)) {
            std::string refused = toSanWithoutSuffix(move, board);
            if (move != NULL_MOVE && move != NO_MOVE) refused += '$';
            Output::printlnDirect("[toPvString] invalid pv move '" + refused + "'");
            // The text up to the refused move is kept and returned.
            break;
        }
        // Counted only after doMove succeeds, so the destructor takes back exactly the moves that
        // were played.
        ++takeBack.played;
        if (number) {
            text += std::to_string(moveNumber);
            text += ". ";
        }
        text += san;
        text += ' ';
    }
    // Also trims the blank after a leading number when no move follows, leaving 1. on its own.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace tarnvale
