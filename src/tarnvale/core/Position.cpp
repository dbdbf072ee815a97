/*
 * Reads FEN and EPD text into the fields of a Position and writes them back as text. The import
 * normalises the text, splits it into tokens and takes board, side, castling rights, e.p. square
 * and counters in that order, since later checks depend on earlier fields; the remaining tokens
 * are opcodes. Each opcode that carries data sets a bit in opcodes, and toString writes it only if
 * the caller's mask asks for it too. A ticker shared by the constructors numbers positions that
 * come without an id.
 */
#include "tarnvale/core/Position.h"

#include <algorithm>
#include <limits>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Scores.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Numbers.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

// Move buffers are sized for this many pieces a side.
constexpr int MAX_PIECES_PER_SIDE = 16;

// ply of fullmove number n; refused when it does not fit 32 bits.
int32_t plyOfMoveNumber(Side side, int32_t n) {
    // Ply 0 is White's first move, so Black's move 3 is 1 + 6 - 2 = 5. The sum is taken in 64 bits
    // because doubling n can leave the 32-bit range.
    const int64_t ply = side + 2 * static_cast<int64_t>(n) - 2;
    if (ply < std::numeric_limits<int32_t>::min() || ply > std::numeric_limits<int32_t>::max()) {
        throw InvalidArgumentError("invalid full move number");
    }
    return static_cast<int32_t>(ply);
}

int32_t intOrThrow(std::string_view token, const char* message) {
    const std::optional<int32_t> value = Numbers::tryParseInt(token);
    if (!value) throw InvalidArgumentError(message);
    return *value;
}

int64_t longOrThrow(std::string_view token, const char* message) {
    const std::optional<int64_t> value = Numbers::tryParseLong(token);
    if (!value) throw InvalidArgumentError(message);
    return *value;
}

// " <opcode> <value>;"
void appendValue(std::string& out, const char* opcode, const std::string& value) {
    out += ' ';
    out += opcode;
    out += ' ';
    out += value;
    out += ';';
}

// " <opcode> <moves>;", the moves separated by single blanks.
void appendMoveList(std::string& out, const char* opcode, std::vector<std::string> moves,
                    bool sorted) {
    // The list came by value, so sorting leaves the caller's order alone. The order is by
    // character code, which puts "Nf3" before "e4".
    if (sorted) std::sort(moves.begin(), moves.end());
    std::string joined;
    for (const std::string& move : moves) {
        if (!joined.empty()) joined += ' ';
        joined += move;
    }
    appendValue(out, opcode, joined);
}

}  // namespace

// Constant initialisation gives the counter its value before INITIAL, built at run time during
// start-up, increments it.
constinit std::atomic<int32_t> Position::ticker{0};

const Position Position::INITIAL = Position::createInitial();

Position Position::createInitial() {
    Position initial("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Undo the count made by building the starting position, so that the next numbered position
    // begins at 1 again.
    ticker.store(0);
    return initial;
}

Position::Position() {
    // The other two constructors delegate here, so each of them counts once as well.
    ticker.fetch_add(1);
}

// Read after this construction's increment.
std::string Position::defaultId() {
    return "without id (" + std::to_string(ticker.load()) + ")";
}

// The import writes only occupied squares and the fields it finds, and ORs in rights and opcode
// bits, so it counts on the fresh state left by the delegated constructor.
Position::Position(std::string_view description) : Position() {
    importPositionDescription(description);
}

// Copies the board's state without the checks made on imported text; no opcode is set.
Position::Position(const Board& board) : Position() {
    for (Square sq = 0; sq < 64; ++sq) piece[sq] = static_cast<int8_t>(board.getPiece(sq));
    side = board.getSide();
    cr = board.getCastlingRights();
    ep = board.getEpSquare();
    idle = board.getIdle();
    ply = board.getPly();
    id = defaultId();
}

// Collapses runs of blanks, drops quotes and makes each ";" a token of its own: e4;  id "A b";
// becomes e4 ; id A b ;
std::string Position::getCleanDescription(std::string_view text) {
    std::string clean;
    bool pendingBlank = false;
    for (char c : text) {
        if (c == ' ') {
            // A blank is only noted here and written before the next ordinary character, so
            // leading and trailing blanks vanish.
            pendingBlank = true;
        } else if (c == ';') {
            clean += " ;";
            pendingBlank = true;
        } else if (c != '"') {
            if (pendingBlank && !clean.empty()) clean += ' ';
            pendingBlank = false;
            clean += c;
        }
    }
    return clean;
}

void Position::importPositionDescription(std::string_view description) {
    const std::string clean = getCleanDescription(description);
    // The fields are views into clean, which must therefore outlive them; whatever the position
    // keeps is copied into strings.
    const std::vector<std::string_view> fields = Text::splitAtWhitespace(clean);
    if (fields.size() < 2) throw InvalidArgumentError("insufficient information");

    // Board.
    int rank = 7;
    // Counts the files already used on this rank, 0 to 8. A rank or board that ends early is
    // accepted, and its remaining squares stay as they were.
    int file = 0;
    int whiteKings = 0, blackKings = 0;
    for (char c : fields[0]) {
        if (c >= '0' && c <= '9') {
            // A 9 passes the digit test but always fails the length check; a 0 adds nothing.
            file += c - '0';
            if (file > 8) {
                throw InvalidArgumentError("rank " + std::to_string(rank + 1) + " too long");
            }
        } else if (c == '/') {
            if (rank == 0) throw InvalidArgumentError("too many ranks");
            --rank;
            file = 0;
        } else {
            // Count and check before storing, so the index below cannot run into the next rank.
            if (++file > 8) {
                throw InvalidArgumentError("rank " + std::to_string(rank + 1) + " too long");
            }
            const Piece p = Pieces::parse(c);
            // file is already one past the piece: the first letter of the text has rank 7 and file
            // 1, giving 56, which is a8.
            piece[rank * 8 + file - 1] = static_cast<int8_t>(p);
            if (p == WHITE_KING) ++whiteKings;
            if (p == BLACK_KING) ++blackKings;
        }
    }
    // From here on each side has exactly one king.
    if (whiteKings == 0) throw InvalidArgumentError("white king missing");
    if (blackKings == 0) throw InvalidArgumentError("black king missing");
    if (whiteKings > 1) throw InvalidArgumentError("too many white kings");
    if (blackKings > 1) throw InvalidArgumentError("too many black kings");
    int whitePieces = 0, blackPieces = 0;
    for (Piece p : piece) {
        if (p != EMPTY) ++(p < BLACK_BIT ? whitePieces : blackPieces);
    }
    if (whitePieces > MAX_PIECES_PER_SIDE) throw InvalidArgumentError("too many white pieces");
    if (blackPieces > MAX_PIECES_PER_SIDE) throw InvalidArgumentError("too many black pieces");
    // The pawn generators step off the board from the first and last rank.
    for (Piece pawn : {WHITE_PAWN, BLACK_PAWN}) {
        for (Square file = 0; file < 8; ++file) {
            if (piece[A1 + file] == pawn || piece[A8 + file] == pawn) {
                throw InvalidArgumentError(std::string(pawn == WHITE_PAWN ? "white" : "black") +
                                           " pawn on first or last rank");
            }
        }
    }

    // Side to move.
    if (fields[1] == "w") {
        side = WHITE;
    } else if (fields[1] == "b") {
        side = BLACK;
        // Black to move without a move number means move 1, which is ply 1. A move number read
        // later replaces this.
        ply = 1;
    } else {
        throw InvalidArgumentError("invalid side to move '" + std::string(fields[1]) + "'");
    }
    // Board and side suffice; the optional fields then keep the values from construction.
    if (fields.size() == 2) return;

    // Castling rights.
    for (char c : fields[2]) {
        switch (c) {
            case 'K':
                cr |= WHITE_KING_SIDE;
                break;
            case 'Q':
                cr |= WHITE_QUEEN_SIDE;
                break;
            case 'k':
                cr |= BLACK_KING_SIDE;
                break;
            case 'q':
                cr |= BLACK_QUEEN_SIDE;
                break;
            case '-':
                // A "-" also clears rights read earlier in the same token, while a repeated letter
                // changes nothing.
                cr = 0;
                break;
            default:
                throw InvalidArgumentError(std::string("invalid castling right '") + c + "'");
        }
    }
    // Each failing right overwrites the one before, so with several wrong the message names the
    // last one tested.
    const char* failed = nullptr;
    const bool whiteKing = piece[E1] == WHITE_KING;
    const bool blackKing = piece[E8] == BLACK_KING;
    if ((cr & WHITE_KING_SIDE) && !(whiteKing && piece[H1] == WHITE_ROOK)) {
        failed = "white king side castling";
    }
    if ((cr & WHITE_QUEEN_SIDE) && !(whiteKing && piece[A1] == WHITE_ROOK)) {
        failed = "white queen side castling";
    }
    if ((cr & BLACK_KING_SIDE) && !(blackKing && piece[H8] == BLACK_ROOK)) {
        failed = "black king side castling";
    }
    if ((cr & BLACK_QUEEN_SIDE) && !(blackKing && piece[A8] == BLACK_ROOK)) {
        failed = "black queen side castling";
    }
    if (failed) {
        throw InvalidArgumentError(std::string(failed) + " invalid due to missing king or rook");
    }
    if (fields.size() == 3) return;

    // En-passant square: on the sixth (third) rank, the pawn that has just moved two squares
    // beyond it, the square itself and the pawn's origin empty.
    ep = Squares::parse(fields[3], 0);
    if (ep != NO_SQUARE) {
        const bool white = side == WHITE;
        if (ep / 8 != (white ? 5 : 2)) throw InvalidArgumentError("invalid e.p. square");
        // For White to move and e.p. square e6 (44), the black pawn must stand on e5 (36), having
        // come from e7 (52).
        const Square pawn = white ? ep - 8 : ep + 8;
        const Square origin = white ? ep + 8 : ep - 8;
        if (piece[pawn] != (white ? BLACK_PAWN : WHITE_PAWN)) {
            throw InvalidArgumentError("e.p. pawn missing");
        }
        if (piece[ep] != 0 || piece[origin] != 0) throw InvalidArgumentError("invalid e.p. square");
    }
    if (fields.size() == 4) return;

    // Halfmove clock and fullmove number.
    size_t i = 4;
    // Both counters are optional, as EPD has none: if the fifth token is not a number, i stays at
    // 4 and opcodes start there. The move number is tried only after a halfmove clock.
    if (const std::optional<int32_t> halfmoves = Numbers::tryParseInt(fields[4])) {
        idle = *halfmoves;
        i = 5;
        if (fields.size() > 5) {
            if (const std::optional<int32_t> n = Numbers::tryParseInt(fields[5])) {
                ply = plyOfMoveNumber(side, *n);
                i = 6;
            }
        }
    }

    // Opcodes; a final token is never an opcode.
    const size_t count = fields.size();
    // Starts with i on the opcode and ends with it past the ";". A missing last ";" is tolerated,
    // and a repeated opcode appends to the same list.
    auto readList = [&](std::vector<std::string>& list) {
        for (++i; i < count && fields[i] != ";"; ++i) list.emplace_back(fields[i]);
        ++i;  // the ";"
    };
    // The bound keeps fields[i + 1] readable. Opcodes with one value advance by two and leave
    // their ";" to the last branch, which steps over it.
    while (i + 1 < count) {
        const std::string_view token = fields[i];
        const std::string_view value = fields[i + 1];
        if (token == "acd") {
            depth = intOrThrow(value, "invalid depth");
            opcodes |= OP_DEPTH;
            i += 2;
        } else if (token == "acs") {
            const int64_t seconds = longOrThrow(value, "invalid time");
            // Refuse seconds whose product with 1000 would overflow; time is kept in milliseconds.
            if (seconds > std::numeric_limits<int64_t>::max() / 1000 ||
                seconds < std::numeric_limits<int64_t>::min() / 1000) {
                throw InvalidArgumentError("invalid time");
            }
            time = seconds * 1000;
            opcodes |= OP_TIME;
            i += 2;
        } else if (token == "acn") {
            nodes = longOrThrow(value, "invalid node count");
            opcodes |= OP_NODES;
            i += 2;
        } else if (token == "bm") {
            opcodes |= OP_BEST_MOVE;
            readList(bestMoves);
        } else if (token == "am") {
            opcodes |= OP_AVOID_MOVE;
            readList(avoidMoves);
        } else if (token == "pv") {
            opcodes |= OP_PV;
            readList(pv);
        } else if (token == "ce") {
            const int32_t c = intOrThrow(value, "invalid score");
            opcodes |= OP_SCORE;
            // Beyond 32000 either way the value encodes a mate distance, not centipawns: 32762
            // gives (32768 - 32762) / 2 = 3, and -32761 gives (-32767 + 32761) / 2 = -3.
            if (c > 32000) {
                score = Scores::getMateScore((32768 - c) / 2);
            } else if (c < -32000) {
                score = Scores::getMateScore((-32767 - c) / 2);
            } else {
                score = c;
            }
            i += 2;
        } else if (token == "fmvn") {
            // Replaces a move number from the sixth field. The side must be known by now, because
            // it decides whether the ply is odd.
            ply = plyOfMoveNumber(side, intOrThrow(value, "invalid full move number"));
            i += 2;
        } else if (token == "hmvc") {
            // Replaces a clock read from the fifth field; like fmvn it sets no opcode bit.
            idle = intOrThrow(value, "invalid half move clock");
            i += 2;
        } else if (token == "dm") {
            mateCount = intOrThrow(value, "invalid mate count");
            opcodes |= OP_MATE_COUNT;
            i += 2;
        } else if (token == "id") {
            opcodes |= OP_ID;
            std::string text;
            // Joins the words again with single blanks up to the next ";", so an id cannot contain
            // a semicolon even inside quotes.
            for (++i; i < count && fields[i] != ";"; ++i) {
                if (!text.empty()) text += ' ';
                text += fields[i];
            }
            ++i;
            id = std::move(text);
        } else {
            // Unknown opcode (or a stray ";"): skip through the next ";", this token included.
            while (i < count && fields[i] != ";") ++i;
            ++i;
        }
    }
    // The generated id leaves OP_ID clear, so it does not count as an opcode that was read.
    if (!(opcodes & OP_ID)) id = defaultId();
}

// Board and side are always written; fields says how many of the six FEN fields to write, and mask
// which opcodes follow. A nonzero mask suppresses both counters, as EPD has only four fixed
// fields.
std::string Position::toString(int32_t fields, int32_t mask) const {
    std::string s;
    s.reserve(96);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece p = piece[rank * 8 + file];
            if (p == EMPTY) {
                ++empty;
                continue;
            }
            // A run of empty squares is written when a piece ends it, and once more at the end of
            // the rank: a lone white pawn on the e-file gives 4P3.
            if (empty > 0) s += static_cast<char>('0' + empty);
            empty = 0;
            s += Pieces::NAME[p & 15];
        }
        if (empty > 0) s += static_cast<char>('0' + empty);
        if (rank > 0) s += '/';
    }
    s += side == WHITE ? " w" : " b";
    if (fields >= 3) {
        s += ' ';
        if (cr & WHITE_KING_SIDE) s += 'K';
        if (cr & WHITE_QUEEN_SIDE) s += 'Q';
        if (cr & BLACK_KING_SIDE) s += 'k';
        if (cr & BLACK_QUEEN_SIDE) s += 'q';
        if (cr == 0) s += '-';
    }
    if (fields >= 4) {
        s += ' ';
        s += Squares::toString(ep);
    }
    if (fields >= 5 && mask == 0) {
        s += ' ';
        s += std::to_string(idle);
    }
    if (fields >= 6 && mask == 0) {
        s += ' ';
        // The shift rounds down, so ply 5 gives move 3, and ply -1, Black's move 0, gives 0 where
        // a division would give 1.
        s += std::to_string(static_cast<int64_t>(ply >> 1) + 1);
    }

    // An opcode needs both its own bit and the caller's; those left are written in alphabetical
    // order.
    const int32_t write = opcodes & mask;
    if (write & OP_DEPTH) appendValue(s, "acd", std::to_string(depth));
    if (write & OP_NODES) appendValue(s, "acn", std::to_string(nodes));
    // Part seconds are cut off, so 1500 ms is written as 1.
    if (write & OP_TIME) appendValue(s, "acs", std::to_string(time / 1000));
    if (write & OP_AVOID_MOVE) appendMoveList(s, "am", avoidMoves, true);
    if (write & OP_BEST_MOVE) appendMoveList(s, "bm", bestMoves, true);
    if (write & OP_SCORE) {
        const int64_t mates = Scores::getMateCount(score);
        // Reverses the mate encoding of the import: a count of 3 writes 32768 - 6 = 32762, and a
        // count of -3 writes -32767 + 6 = -32761. Other scores go out unchanged.
        const int64_t value = score > 31000    ? 32768 - 2 * mates
                              : score < -31000 ? -32767 - 2 * mates
                                               : score;
        appendValue(s, "ce", std::to_string(value));
    }
    if (write & OP_MATE_COUNT) appendValue(s, "dm", std::to_string(mateCount));
    // The import strips the quotes, so they are put back here.
    if (write & OP_ID) appendValue(s, "id", '"' + id.value_or("null") + '"');
    // The order of a variation carries meaning, so unlike the am and bm lists it stays unsorted.
    if (write & OP_PV) appendMoveList(s, "pv", pv, false);
    return s;
}

// Compares only the state of play. The id and opcode data are ignored, but a different ply or
// halfmove clock makes the same placement unequal.
bool Position::equals(const Position& other) const {
    return piece == other.piece && side == other.side && cr == other.cr && ep == other.ep &&
           ply == other.ply && idle == other.idle;
}

}  // namespace tarnvale
