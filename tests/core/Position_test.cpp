/*
 * Checks the text record of a position in both directions: parsing FEN fields and opcodes, and
 * writing them back. Refused input is compared by exact message, accepted input by its getters and
 * by the text that toString returns. Further tests pass records through a Board and back, and
 * follow the shared construction counter that supplies default ids. The last test feeds randomly
 * edited texts through the same path and checks the rules that every accepted record must keep.
 */
#include "tarnvale/core/Position.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/utils/Errors.h"

using tarnvale::InvalidArgumentError;
using tarnvale::Position;

namespace {

// The least material that is accepted, one king a side. It has no side to move, so it is refused
// on its own and the tests append the fields they need.
const std::string KINGS = "4k3/8/8/8/8/8/8/4K3";

// Gives the message of a refused text, or "accepted". This lets the tables of good and bad input
// share one comparison.
std::string refusal(const std::string& text) {
    try {
        Position p(text);
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

// The messages also fix the order of the checks. Nine pawns on a rank are reported as too long
// although both kings are missing too, and a board with two white kings and no black one reports
// the missing king first. A change in that order breaks rows here even when the same texts are
// still refused.
TEST(Position, RefusesWithMessage) {
    // Numeric limits follow from the stored units. Seconds become milliseconds in 64 bits, so
    // 9223372036854776 is one too many. The ply is 2 * (number - 1), plus 1 for black, so move
    // 1073741825 with white to move would need 2147483648, just above the 32-bit range.
    const std::pair<std::string, std::string> cases[] = {
        {"", "insufficient information"},
        {"  ", "insufficient information"},
        {KINGS, "insufficient information"},
        {"8/8/8/8/8/8/8/8 w", "white king missing"},
        {"\tw", "white king missing"},
        {"K7/K7/8/8/8/8/8/8 w", "black king missing"},
        {"4k3/8/8/8/8/8/8/K3K3 w", "too many white kings"},
        {"k3k3/8/8/8/8/8/8/4K3 w", "too many black kings"},
        {"ppppppppp/8/8/8/8/8/8/8 w", "rank 8 too long"},
        {"4k3/8/8/8/8/8/8/PPPPPPPPP w", "rank 1 too long"},
        {"4k3/8/8/8/8/8/8/4K4 w", "rank 1 too long"},
        {"4k3/9/8/8/8/8/8/4K3 w", "rank 7 too long"},
        {"4k3/8/8/8/8/8/8/4K3/8 w", "too many ranks"},
        {"4k3/8/8/8/8/8/8/4X3 w", "invalid piece letter 'X'"},
        // Move buffers hold at most 16 pieces a side; pawns never stand on the edge ranks.
        {"4k3/8/8/8/8/P7/PPPPPPPP/RNBQKBNR w", "too many white pieces"},
        {"rnbqkbnr/pppppppp/p7/8/8/8/8/4K3 w", "too many black pieces"},
        {"4k3/8/8/8/8/8/8/P3K3 w", "white pawn on first or last rank"},
        {"P3k3/8/8/8/8/8/8/4K3 w", "white pawn on first or last rank"},
        {"4k3/8/8/8/8/8/8/4K2p w", "black pawn on first or last rank"},
        {"4k2p/8/8/8/8/8/8/4K3 w", "black pawn on first or last rank"},
        {KINGS + " W", "invalid side to move 'W'"},
        {KINGS + " white", "invalid side to move 'white'"},
        {KINGS + " w KX", "invalid castling right 'X'"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq",
         "white king side castling invalid due to missing king or rook"},
        {"r3k3/8/8/8/8/8/8/R3K3 w KQkq",
         "black king side castling invalid due to missing king or rook"},
        {"r3k2r/8/8/8/8/8/8/R2K3R w Q",
         "white queen side castling invalid due to missing king or rook"},
        {"R3k2r/8/8/8/8/8/8/R3K2R w KQkq",
         "black queen side castling invalid due to missing king or rook"},
        {KINGS + " w - e3", "invalid e.p. square"},
        {KINGS + " w - e6", "e.p. pawn missing"},
        {"4k3/8/8/4p3/8/8/8/4K3 b - e6", "invalid e.p. square"},
        {KINGS + " b - e3", "e.p. pawn missing"},
        // The e.p. square and the pawn's origin must be empty.
        {"8/8/4k3/4p3/8/8/8/4K3 w - e6", "invalid e.p. square"},
        {"4k3/4n3/8/4p3/8/8/8/4K3 w - e6", "invalid e.p. square"},
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3", "invalid e.p. square"},
        {"4k3/8/8/8/4P3/8/4K3/8 b - e3", "invalid e.p. square"},
        {KINGS + " w - e", "invalid square"},
        {KINGS + " w -\t\te6", "invalid square"},
        {KINGS + " w - i6", "square has invalid file 'i'"},
        {KINGS + " w - E6", "square has invalid file 'E'"},
        {KINGS + " w - e9", "square has invalid rank '9'"},
        {KINGS + " w - - acd ;", "invalid depth"},
        {KINGS + " w - - acd x;", "invalid depth"},
        {KINGS + " w - - acs +5;", "invalid time"},
        {KINGS + " w - - acs 9223372036854776;", "invalid time"},
        {KINGS + " w - - acs -9223372036854776;", "invalid time"},
        {KINGS + " w - - acn 1e6;", "invalid node count"},
        {KINGS + " w - - ce 1.5;", "invalid score"},
        {KINGS + " w - - ce 2147483648;", "invalid score"},
        {KINGS + " w - - fmvn ;", "invalid full move number"},
        {KINGS + " w - - hmvc -;", "invalid half move clock"},
        {KINGS + " w - - dm M3;", "invalid mate count"},
        // A ply that does not fit 32 bits.
        {KINGS + " w - - fmvn 1073741825;", "invalid full move number"},
        {KINGS + " w - - 0 1073741825", "invalid full move number"},
        {KINGS + " w - - 0 -1073741824", "invalid full move number"},
        {KINGS + " w - - 0 2147483647", "invalid full move number"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(refusal(text), message) << text;
}

TEST(Position, AcceptsBoundaryCases) {
    // These sit just inside the limits of the refusal table. The queens show that only the total
    // of 16 a side is checked, not how many of a kind could arise by promotion. The two times are
    // the largest whole seconds, either way, whose milliseconds still fit 64 bits.
    for (const char* text : {
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // 16 pieces a side
             "QQQQKQQQ/QQQQQQQQ/8/8/8/8/qqqqqqqq/qqqqkqqq w",  // promoted pieces are fine
             "4k3/8/8/8/8/8/8/4K3 w - - 0 -1073741823",        // ply -2^31
             "4k3/8/8/8/8/8/8/4K3 b - - 0 1073741824",         // ply 2^31 - 1
             "4k3/8/8/8/8/8/8/4K3 w - - acs 9223372036854775;",
             "4k3/8/8/8/8/8/8/4K3 w - - acs -9223372036854775;",
         }) {
        EXPECT_EQ(refusal(text), "accepted") << text;
    }
}

TEST(Position, InitialPosition) {
    const Position& p = Position::INITIAL;
    EXPECT_EQ(p.toString(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(p.getPiece(0), 6);
    EXPECT_EQ(p.getPiece(4), 3);
    EXPECT_EQ(p.getPiece(60), 11);
    EXPECT_EQ(p.getPiece(35), 0);
    // 15 has all four castling bits set; the next line's -1 stands for no e.p. square.
    EXPECT_EQ(p.getCastlingRights(), 15);
    EXPECT_EQ(p.getEpSquare(), -1);
    EXPECT_EQ(p.getPly(), 0);
    EXPECT_EQ(p.getOpCodes(), 0);
    // Built first, before the counter was set back.
    EXPECT_EQ(p.getId(), "without id (1)");
}

TEST(Position, ShortDescriptions) {
    // Fields left out take defaults: no castling rights, no e.p. square, clock 0 and move 1. Text
    // that stops at or before the e.p. field gets no id at all, unlike text with clocks, which
    // gets a numbered one.
    const Position w(KINGS + " w");
    EXPECT_EQ(w.getSide(), 0);
    EXPECT_EQ(w.getCastlingRights(), 0);
    EXPECT_EQ(w.getEpSquare(), -1);
    EXPECT_EQ(w.getIdle(), 0);
    EXPECT_EQ(w.getPly(), 0);
    EXPECT_FALSE(w.getId().has_value());
    EXPECT_EQ(w.toString(), KINGS + " w - - 0 1");

    const Position b(KINGS + " b");
    EXPECT_EQ(b.getSide(), 1);
    // With black to move, move 1 is ply 2 * (1 - 1) + 1 = 1, so the default ply depends on the
    // side.
    EXPECT_EQ(b.getPly(), 1);
    EXPECT_FALSE(b.getId().has_value());
    EXPECT_FALSE(Position(KINGS + " b -").getId().has_value());
    EXPECT_FALSE(Position(KINGS + " b - -").getId().has_value());

    // Incomplete and missing ranks stay empty.
    EXPECT_EQ(Position("7/4k3/4K3 w").toString(2, 0), "8/4k3/4K3/8/8/8/8/8 w");
    // The first argument of toString is the number of FEN fields to write, the second a mask of
    // opcodes. Here (2, 0) leaves the board and the side, which shows the short ranks filled up to
    // eight files.
    EXPECT_EQ(Position("k/8/8/8/8/8/8/K w").toString(2, 0), "k7/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(Position("k/8/8/8/8/8/8/K w").getPiece(63), 0);
    // Only blanks are collapsed; other whitespace separates fields too; quotes vanish.
    EXPECT_EQ(Position("\"" + KINGS + "\"\tb").toString(2, 0), KINGS + " b");
}

TEST(Position, CastlingRights) {
    const std::string board = "r3k2r/8/8/8/8/8/8/R3K2R w ";
    // The bits are K = 1, Q = 2, k = 4 and q = 8, so "kQ" gives 6 and a repeated K still gives 1.
    // A dash clears what came before it but does not end the field: "K-" gives 0, while "-Kq"
    // gives 1 + 8 = 9.
    const std::pair<std::string, int> cases[] = {
        {"KQkq", 15}, {"K-", 0}, {"-", 0}, {"-Kq", 9}, {"KK", 1}, {"kQ", 6}, {"", 0},
    };
    for (const auto& [field, rights] : cases) {
        EXPECT_EQ(Position(board + field).getCastlingRights(), rights) << field;
    }
    // The rights are kept as bits, so the order of the letters is lost and the writer uses KQkq.
    EXPECT_EQ(Position(board + "qkQK").toString(3, 0), board + "KQkq");
    EXPECT_EQ(Position(board + "K-").toString(3, 0), board + "-");
}

TEST(Position, EnPassantSquare) {
    // The e.p. square is the one jumped over, not the pawn's: e6 is 5 * 8 + 4 = 44, with the black
    // pawn on 36.
    const Position white("4k3/8/8/3Pp3/8/8/8/4K3 w - e6");
    EXPECT_EQ(white.getEpSquare(), 44);
    EXPECT_EQ(white.toString(4, 0), "4k3/8/8/3Pp3/8/8/8/4K3 w - e6");
    const Position black("4k3/8/8/8/3pP3/8/8/4K3 b - e3xyz");  // only two characters are read
    EXPECT_EQ(black.getEpSquare(), 20);
    EXPECT_EQ(black.toString(4, 0), "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
}

TEST(Position, HalfmoveClockAndMoveNumber) {
    struct Case {
        std::string fields;
        int idle, ply;
        std::string written;
    };
    // Black at move -3 is ply 2 * (-3 - 1) + 1 = -7. Getting -3 back needs halving that rounds
    // down: -7 gives -4, plus 1 is -3, whereas division toward zero would give -2. In the last row
    // the opcodes fmvn and hmvc override the plain fields, so the ply is 2 * 39 + 1 = 79.
    const Case cases[] = {
        {"w - - 5", 5, 0, "w - - 5 1"},
        {"w - - 0 0", 0, -2, "w - - 0 0"},
        {"b - - 7 12", 7, 23, "b - - 7 12"},
        {"w - - 0 -3", 0, -8, "w - - 0 -3"},
        {"b - - 0 -3", 0, -7, "b - - 0 -3"},
        {"b - - -4 1073741824", -4, 2147483647, "b - - -4 1073741824"},
        {"w - - 0 -1073741823", 0, -2147483647 - 1, "w - - 0 -1073741823"},
        {"w - - x 12", 0, 0, "w - - 0 1"},  // no halfmove clock: the move number is not read
        {"b - - 3 12 fmvn 40; hmvc 9;", 9, 79, "b - - 9 40"},
    };
    // Six fields are asked for explicitly, so the clocks are written in each case and the move
    // number is recomputed from the ply.
    for (const Case& c : cases) {
        const Position p(KINGS + " " + c.fields);
        EXPECT_EQ(p.getIdle(), c.idle) << c.fields;
        EXPECT_EQ(p.getPly(), c.ply) << c.fields;
        EXPECT_EQ(p.toString(6, 0), KINGS + " " + c.written) << c.fields;
    }
}

TEST(Position, OpcodeScan) {
    const Position first(KINGS + " w - - bm Kf2;");
    // The count is asserted rather than expected, because reading entry 0 of an empty list would
    // fail in a less clear way.
    ASSERT_EQ(first.getNoBestMoves(), 1);
    EXPECT_EQ(first.getBestMove(0), "Kf2");

    // An unknown token is skipped with everything up to the next ";".
    const Position unknown(KINGS + " w - - x bm Kf2;");
    EXPECT_FALSE(unknown.isBestMove());
    EXPECT_EQ(unknown.getNoBestMoves(), 0);
    // Here c0 is the unknown token. Skipping ends at its ";", so acd behind it is still read.
    const Position unknownThenKnown(KINGS + " w - - 0 1 c0 \"x\" ; acd 4;");
    EXPECT_EQ(unknownThenKnown.getDepth(), 4);

    // A final token is never an opcode.
    const Position last(KINGS + " w - - acd");
    EXPECT_FALSE(last.isDepth());
    EXPECT_EQ(last.getOpCodes(), 0);

    // The ";" after a value is skipped alone, so the next opcode is read.
    const Position both(KINGS + " w - - acd 7; bm e4;");
    // getOpCodes is a mask with one bit for each opcode present, so the equality also proves that
    // nothing else was picked up.
    EXPECT_EQ(both.getOpCodes(), Position::OP_DEPTH | Position::OP_BEST_MOVE);
    EXPECT_EQ(both.getDepth(), 7);
    ASSERT_EQ(both.getNoBestMoves(), 1);
    EXPECT_EQ(both.getBestMove(0), "e4");

    // Later values overwrite, lists append; a list without ";" takes the rest.
    const Position repeated(KINGS + " w - - acd 3; bm e4; acd 5; bm d4; pv Kf2 Kd7");
    EXPECT_EQ(repeated.getDepth(), 5);
    EXPECT_EQ(repeated.getNoBestMoves(), 2);
    ASSERT_EQ(repeated.getPvLength(), 2);
    EXPECT_EQ(repeated.getPvMove(1), "Kd7");
    // Reading past the end of a list has to throw: with two moves the valid indexes are 0 and 1.
    EXPECT_THROW(repeated.getPvMove(2), std::out_of_range);

    const Position acs(KINGS + " w - - acs 5;");
    EXPECT_TRUE(acs.isTime());
    // acs is given in seconds but held in milliseconds, and the writer divides again, so 5 is
    // stored as 5000 and written as 5.
    EXPECT_EQ(acs.getTime(), 5000);
    EXPECT_EQ(acs.toString(), KINGS + " w - - acs 5;");
    EXPECT_EQ(Position(KINGS + " w - - acs 9223372036854775;").getTime(), 9223372036854775000);

    const Position id(KINGS + " w - - id \"pos  17\";");
    // Runs of blanks are collapsed inside quotes too, so the two blanks in the id come back as
    // one.
    EXPECT_EQ(id.getId(), "pos 17");
    EXPECT_EQ(id.toString(), KINGS + " w - - id \"pos 17\";");
    EXPECT_EQ(Position(KINGS + " w - - id \"\";").getId(), "");

    const Position moves(KINGS + " w - - bm e4 Nf3;");
    EXPECT_EQ(moves.getBestMove(0), "e4");
    // The getter keeps the order of the text, but the writer puts Nf3 before e4, as a sort by
    // character code does, where capitals come first. Text with best moves in another order
    // therefore does not read back letter for letter.
    EXPECT_EQ(moves.toString(), KINGS + " w - - bm Nf3 e4;");

    const Position clocks(KINGS + " w - - 3 9 acd 7;");
    // Without arguments the writer gives either the clocks or the opcodes: as soon as an opcode is
    // present, 3 and 9 are dropped. Asking for six fields brings them back, and a mask naming an
    // absent opcode adds nothing.
    EXPECT_EQ(clocks.toString(), KINGS + " w - - acd 7;");
    EXPECT_EQ(clocks.toString(6, 0), KINGS + " w - - 3 9");
    EXPECT_EQ(clocks.toString(4, Position::OP_BEST_MOVE), KINGS + " w - -");
}

TEST(Position, EvaluationScores) {
    // Each row holds the text value, the stored score and the value written back. Mate values move
    // between two scales: 32766 is stored as 31998, mate in one. A fixed offset of 768 fits the
    // first rows but would write -32000 as -32768, where -32767 is expected, so the conversion
    // cannot be replaced by one constant.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"32766", 31998, "32766"},
        {"-32765", -31997, "-32765"},
        {"150", 150, "150"},
        // Not converted on reading, but in the mate band on writing.
        {"32000", 32000, "32768"},
        {"-32000", -32000, "-32767"},
        {"32764", 31996, "32764"},
        // Extremes convert without overflow.
        {"2147483647", 2147418879, "2147419646"},
        {"-2147483648", -2147418880, "-2147419647"},
    };
    for (const auto& [ce, score, written] : cases) {
        const Position p(KINGS + " w - - ce " + ce + ";");
        EXPECT_TRUE(p.isScore());
        EXPECT_EQ(p.getScore(), score) << ce;
        EXPECT_EQ(p.toString(), KINGS + " w - - ce " + written + ";") << ce;
    }
}

TEST(Position, WriterOutputReadsBackWithEveryOpcode) {
    // The text is already in the writer's form, with opcodes in alphabetical order and one blank
    // between items. Only then can the output equal it exactly.
    const std::string text = KINGS +
                             " w - - acd 7; acn 123456789012; acs 65; am Kd1 Ke2; bm e4; ce 32762;"
                             " dm 3; id \"pos 1\"; pv Kf2 Ke7 Kg3;";
    const Position p(text);
    // 0x1FF has nine bits set, one for each of the nine opcodes in the text.
    EXPECT_EQ(p.getOpCodes(), 0x1FF);
    EXPECT_EQ(p.toString(), text);
    const Position again(p.toString());
    EXPECT_EQ(again.toString(), text);
    EXPECT_EQ(again.getDepth(), 7);
    EXPECT_EQ(again.getNodes(), 123456789012);
    EXPECT_EQ(again.getTime(), 65000);
    EXPECT_EQ(again.getNoAvoidMoves(), 2);
    EXPECT_EQ(again.getScore(), 31994);
    EXPECT_EQ(again.getMateCount(), 3);
    EXPECT_EQ(again.getId(), "pos 1");
    // The main line keeps its order, since Kf2 Ke7 Kg3 is a sequence of moves. Sorting it like the
    // best moves would put Ke7 first.
    EXPECT_EQ(again.getPvLength(), 3);

    const std::string empty = KINGS + " w - - am ; bm ; id \"\"; pv ;";
    EXPECT_EQ(Position(empty).toString(), empty);
    // 0x198 has four bits set, for am, bm, id and pv. The mask records that an opcode was present,
    // not that it had a value, so empty lists survive the round trip.
    EXPECT_EQ(Position(Position(empty).toString()).getOpCodes(), 0x198);
}

TEST(Position, EqualsComparesOnlyTheFenFields) {
    const Position& initial = Position::INITIAL;
    const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    EXPECT_TRUE(initial.equals(Position(fen + " w KQkq - 0 1")));
    // Opcodes and id are ignored. This text has no clocks, but their defaults 0 and 1 match the
    // initial position, so it is still equal.
    EXPECT_TRUE(initial.equals(Position(fen + " w KQkq - acd 3; id x;")));
    // Each text departs from the initial position in one field: side, castling rights, halfmove
    // clock, move number or board. The e.p. square is covered by the check after the loop.
    for (const std::string& other :
         {fen + " b KQkq - 0 1", fen + " w KQk - 0 1", fen + " w KQkq - 1 1", fen + " w KQkq - 0 2",
          std::string("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1")}) {
        EXPECT_FALSE(initial.equals(Position(other))) << other;
    }
    EXPECT_FALSE(
        Position("4k3/8/8/3Pp3/8/8/8/4K3 w - e6").equals(Position("4k3/8/8/3Pp3/8/8/8/4K3 w - -")));
}

TEST(Position, OfBoardMatchesTheRecordSetUp) {
    for (const char* text : {
             "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             "r3k2r/8/8/3Pp3/8/8/8/R3K2R w Kq e6 7 31",
             "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 -5",
             "4k3/8/8/8/8/8/8/4K3 w - - acd 4; id x;",
         }) {
        const Position record(text);
        tarnvale::Board board;
        board.setPosition(record);
        const Position snapshot(board);
        // Both comparisons use the FEN fields alone, because a board carries neither opcodes nor
        // an id. The record with acd and id therefore still matches its snapshot.
        EXPECT_TRUE(snapshot.equals(record)) << text;
        EXPECT_EQ(snapshot.toString(6, 0), record.toString(6, 0)) << text;
        EXPECT_EQ(snapshot.getOpCodes(), 0) << text;
        // The snapshot is the latest Position built, so the counter still holds its number.
        // Building another Position before this line would break the match.
        EXPECT_EQ(snapshot.getId(), "without id (" + std::to_string(Position::ticker.load()) + ")");
    }
}

TEST(Position, OfBoardAfterMoves) {
    tarnvale::Board board;
    // A new board starts from the initial position, and doMove has to report success before the
    // text is worth comparing. The e.p. square e3 is then written although no black pawn stands
    // next to e4.
    ASSERT_TRUE(board.doMove(tarnvale::makeMove(12, 28, 1)));  // e2-e4
    EXPECT_EQ(Position(board).toString(),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // The knight move clears the e.p. square, raises the halfmove clock to 1 and brings ply 2,
    // which is written as move 2.
    ASSERT_TRUE(board.doMove(tarnvale::makeMove(62, 45, 10)));  // Ng8-f6
    EXPECT_EQ(Position(board).toString(),
              "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
}

TEST(Position, DefaultIdCountsConstructions) {
    const Position a(KINGS + " w - - 0 1");
    const Position b(KINGS + " w - - 0 1");
    // Read after both constructions, so n belongs to b, the later one, and n - 1 to a. The
    // generated id is only a fallback and does not count as an id opcode.
    const int n = Position::ticker.load();
    EXPECT_EQ(b.getId(), "without id (" + std::to_string(n) + ")");
    EXPECT_EQ(a.getId(), "without id (" + std::to_string(n - 1) + ")");
    EXPECT_FALSE(a.isId());
}

TEST(Position, TickerCountsConstructionsOnEveryThread) {
    // The test takes a difference because earlier tests have already moved the counter.
    const int before = Position::ticker.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) Position p("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
        });
    }
    // All threads must have finished before the second reading: 4 * 250 constructions give exactly
    // 1000, and a counter that lost updates between threads would show less.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Position::ticker.load() - before, 1000);
}

// Every accepted text gives a record that is safe to set up: one king a side, at most 16 pieces
// a side, no pawn on an edge rank, consistent rights and e.p. square; it reads back equal and a
// board set up from it gives it back.
TEST(Position, AcceptedMutationsAreConsistent) {
    // The seeds cover different parts of the parser: plain clocks, an e.p. square with clocks and
    // quoted text, and a final opcode list for black to move.
    const std::string seeds[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/8/8/3Pp3/8/8/8/R3K2R w KQkq e6 3 40 acd 7; bm e4 Kf1; ce 32760; id \"a b\";",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 9 pv e4 e5; acs 12;",
    };
    // Characters that mean something to the parser, so an edit often gives a nearly valid text
    // instead of plain rubbish.
    const std::string alphabet = "pnbrqkPNBRQK12345678/ -;\"\twbe36acdsmv";
    // A fixed start value makes each run try the same texts, so a failure can be repeated.
    uint64_t random = 0x9E3779B97F4A7C15ull;
    auto next = [&random](uint64_t bound) {
        // A linear congruential generator modulo 2^64 has weak low bits, so the top 31 bits are
        // used for the remainder.
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>((random >> 33) % bound);
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[next(3)];
        for (int edits = 1 + static_cast<int>(next(3)); edits > 0; --edits) {
            // The position may equal the length. That is valid for an insertion at the end, while
            // erasing and replacing have to check for it.
            const size_t at = next(text.size() + 1);
            const char c = alphabet[next(alphabet.size())];
            switch (next(3)) {
                case 0:
                    text.insert(at, 1, c);
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    if (at < text.size()) text[at] = c;
                    break;
            }
        }
        // The optional lets the construction sit inside the try block while the record stays
        // usable after it.
        std::optional<Position> p;
        try {
            p.emplace(text);
        } catch (const InvalidArgumentError&) {
            // Only this exception counts as a refusal; another type escapes and fails the test.
            continue;
        }
        ++accepted;
        int kings[2] = {0, 0}, pieces[2] = {0, 0};
        for (int sq = 0; sq < 64; ++sq) {
            const int code = p->getPiece(sq);
            // 4, 8 and 12 are codes without a piece, and the shifts below rely on the range 0 to
            // 15 to stay inside the two-element arrays.
            ASSERT_TRUE(code >= 0 && code < 16 && code != 4 && code != 8 && code != 12) << text;
            if (code == 0) continue;
            ++pieces[code >> 3];
            if ((code & 7) == 3) ++kings[code >> 3];
            ASSERT_TRUE((code & 7) != 1 || (sq >= 8 && sq < 56)) << text;
        }
        ASSERT_EQ(kings[0], 1) << text;
        ASSERT_EQ(kings[1], 1) << text;
        ASSERT_LE(pieces[0], 16) << text;
        ASSERT_LE(pieces[1], 16) << text;
        ASSERT_TRUE(p->getCastlingRights() >= 0 && p->getCastlingRights() < 16) << text;
        const int ep = p->getEpSquare();
        if (ep != -1) {
            // With white to move and e.p. on e6 (44), the black pawn stands on 36 and came from
            // 52, which must be empty like 44 itself.
            const int behind = p->getSide() == 0 ? ep + 8 : ep - 8;
            const int pawn = p->getSide() == 0 ? ep - 8 : ep + 8;
            ASSERT_EQ(ep >> 3, p->getSide() == 0 ? 5 : 2) << text;
            ASSERT_EQ(p->getPiece(ep), 0) << text;
            ASSERT_EQ(p->getPiece(behind), 0) << text;
            ASSERT_EQ(p->getPiece(pawn), p->getSide() == 0 ? 9 : 1) << text;
        }
        // Six fields are written so that the clocks, which equals also compares, are not dropped
        // in favour of opcodes.
        const Position again(p->toString(6, 0));
        ASSERT_TRUE(again.equals(*p)) << text;
        ASSERT_EQ(again.toString(6, 0), p->toString(6, 0)) << text;
        Position reread(p->toString());
        // Only the opcode mask is compared here: when opcodes are present this text has no clocks,
        // so the records need not be equal.
        ASSERT_EQ(reread.getOpCodes(), p->getOpCodes()) << text;
        tarnvale::Board board;
        try {
            board.setPosition(*p);
        } catch (const InvalidArgumentError&) {
            continue;  // the side not to move is in check
        }
        ASSERT_TRUE(Position(board).equals(*p)) << text;
    }
    // Guards against an empty success: if the parser refused nearly everything, the checks above
    // would hardly run.
    EXPECT_GT(accepted, 2000);
}
