/*
 * Tests how the board keeps its pieces, rotated occupancies, counters, keys, score and chain of
 * states up to date. Snapshot copies these into one value, so a test can compare a board before
 * and after a call, or with a second board set up from the same position. Short tests fix single
 * rules with known numbers. The last test plays random walks: candidates proposes moves, doMove
 * accepts or refuses them, leftKingSafe filters out those that leave the mover in check, and
 * undoMove must bring back the former snapshot.
 */
#include "tarnvale/core/Board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tarnvale/core/Bitboards.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/ZobristKeys.h"
#include "tarnvale/utils/Errors.h"

using namespace tarnvale;

namespace {

// Everything a board keeps incrementally, as one comparable value.
struct Snapshot {
    Bitboard boards[10];
    Bitboard whitePieces, pieces, p45, p90, p315;
    Piece squares[64];
    Square wk, bk;
    int counters[4];
    uint64_t key, pawnKey;
    int cr, ep, idle, ply, side;
    const BoardState* state;
    int score;

    static Snapshot of(const Board& b) {
        Snapshot s{};
        Bitboard bb[10] = {b.getWhitePawns(),   b.getWhiteKnights(), b.getWhiteBishops(),
                           b.getWhiteRooks(),   b.getWhiteQueens(),  b.getBlackPawns(),
                           b.getBlackKnights(), b.getBlackBishops(), b.getBlackRooks(),
                           b.getBlackQueens()};
        std::copy(std::begin(bb), std::end(bb), std::begin(s.boards));
        s.whitePieces = b.getWhitePieces();
        s.pieces = b.getPieces();
        s.p45 = b.getPieces45();
        s.p90 = b.getPieces90();
        s.p315 = b.getPieces315();
        for (int i = 0; i < 64; i++) s.squares[i] = b.getPiece(i);
        s.wk = b.getWhiteKingSq();
        s.bk = b.getBlackKingSq();
        s.counters[0] = b.getNoWhitePawns();
        s.counters[1] = b.getNoWhiteNonPawns();
        s.counters[2] = b.getNoBlackPawns();
        s.counters[3] = b.getNoBlackNonPawns();
        s.key = b.getKey();
        s.pawnKey = b.getPawnKey();
        s.cr = b.getCastlingRights();
        s.ep = b.getEpSquare();
        s.idle = b.getIdle();
        s.ply = b.getPly();
        s.side = b.getSide();
        s.state = b.getState();
        s.score = b.getScore();
        return s;
    }

    // Fields a fresh set-up must reproduce (the score carries castling terms set-up cannot know).
    bool samePosition(const Snapshot& o) const {
        return std::equal(std::begin(boards), std::end(boards), std::begin(o.boards)) &&
               whitePieces == o.whitePieces && pieces == o.pieces && p45 == o.p45 && p90 == o.p90 &&
               p315 == o.p315 &&
               std::equal(std::begin(squares), std::end(squares), std::begin(o.squares)) &&
               wk == o.wk && bk == o.bk &&
               std::equal(std::begin(counters), std::end(counters), std::begin(o.counters)) &&
               key == o.key && pawnKey == o.pawnKey && cr == o.cr && ep == o.ep && idle == o.idle &&
               ply == o.ply && side == o.side;
    }

    // Meant for one board at two moments: the state is compared by address, so a copy or a fresh
    // set-up cannot pass.
    bool identical(const Snapshot& o) const {
        return samePosition(o) && state == o.state && score == o.score;
    }
};

void expectMatchesFreshSetUp(const Board& b, const std::string& where) {
    // The board is written out as a Position and read into a new board, which has no history to
    // lean on. The side not to move must not be in check, or setPosition throws, so callers test
    // the king first. A failed ASSERT ends this helper but not the calling test.
    Board fresh;
    fresh.setPosition(Position(b));
    ASSERT_TRUE(Snapshot::of(b).samePosition(Snapshot::of(fresh))) << where << "\n"
                                                                   << Position(b).toString();
}

// Candidate words built from attack sets alone, independent of the move generators: every
// pseudo move of the side to move, plus castling and e.p. words.
std::vector<Move> candidates(const Board& b) {
    std::vector<Move> out;
    const Side us = b.getSide();
    const Bitboard own = us == WHITE ? b.getWhitePieces() : b.getBlackPieces();
    for (Square from = 0; from < 64; from++) {
        const Piece p = b.getPiece(from);
        // Bit 3 of a piece code is the side and the low three bits are the kind: 1 pawn, 2 knight,
        // 3 king, 5 bishop, 6 rook, 7 queen. Black's queen is 15, and 15 >> 3 is 1. An empty
        // square is 0 and would pass for White, hence the separate test.
        if (p == 0 || (p >> 3) != us) continue;
        Bitboard targets = 0;
        switch (p & 7) {
            case 2:
                targets = Bitboards::KNIGHT_MOVES[from];
                break;
            case 3:
                targets = Bitboards::KING_MOVES[from];
                break;
            case 5:
                targets = b.bishopAttacks(from);
                break;
            case 6:
                targets = b.rookAttacks(from);
                break;
            case 7:
                targets = b.queenAttacks(from);
                break;
            case 1: {
                const int dir = us == WHITE ? 8 : -8;
                const Square one = from + dir;
                if (b.getPiece(one) == 0) {
                    targets |= Bitboards::BIT[one];
                    const int startRank = us == WHITE ? 1 : 6;
                    // The second square is looked at only when the first is empty, so a double
                    // step cannot jump over a piece.
                    if ((from >> 3) == startRank && b.getPiece(one + dir) == 0)
                        targets |= Bitboards::BIT[one + dir];
                }
                const Bitboard caps = us == WHITE ? Bitboards::WHITE_PAWN_CAPS[from]
                                                  : Bitboards::BLACK_PAWN_CAPS[from];
                targets |= caps & (b.getPieces() & ~own);
                // The e.p. square is empty and so not among the captures above; the move gets the
                // flag and names the enemy pawn, 9 or 1, as captured.
                if (b.getEpSquare() != NO_SQUARE && (caps & Bitboards::BIT[b.getEpSquare()])) {
                    out.push_back(makeMove(from, b.getEpSquare(), p, us == WHITE ? 9 : 1) |
                                  MOVE_EP);
                }
                break;
            }
        }
        targets &= ~own;
        for (Square to = 0; to < 64; to++) {
            if (!(targets & Bitboards::BIT[to])) continue;
            const Piece x = b.getPiece(to);
            if ((x & 7) == 3) continue;
            if ((p & 7) == 1 && ((to >> 3) == 0 || (to >> 3) == 7)) {
                // Four moves, one for each piece a pawn can become, with the mover's side bit
                // added: a black queen is 7 | 8 = 15.
                for (int q : {7, 2, 5, 6}) out.push_back(makeMove(from, to, p, x, q | (us << 3)));
            } else {
                out.push_back(makeMove(from, to, p, x));
            }
        }
    }
    if (us == WHITE) {
        // King and rook must also stand on their home squares; whether the move can really be
        // played is decided later by castlingAllowed and doMove.
        if (b.isWkscValid() && b.getPiece(4) == 3 && b.getPiece(7) == 6) out.push_back(WKSC_MOVE);
        if (b.isWqscValid() && b.getPiece(4) == 3 && b.getPiece(0) == 6) out.push_back(WQSC_MOVE);
    } else {
        if (b.isBkscValid() && b.getPiece(60) == 11 && b.getPiece(63) == 14)
            out.push_back(BKSC_MOVE);
        if (b.isBqscValid() && b.getPiece(60) == 11 && b.getPiece(56) == 14)
            out.push_back(BQSC_MOVE);
    }
    return out;
}

// The mover's king is safe after the move (doMove does not test an existing check).
bool leftKingSafe(const Board& b) {
    // Call it after doMove and before undoMove: the side to move has already changed, so BLACK
    // means that White just moved and White's king is the one to test.
    return b.getSide() == BLACK ? !b.isAttackedByBlack(b.getWhiteKingSq())
                                : !b.isAttackedByWhite(b.getBlackKingSq());
}

// Castling out of or through check is refused by the rules, not by doMove's own test.
bool castlingAllowed(Board& b, Move m) {
    if (!isCastling(m)) return true;
    // Has to run before the move, while the side to move is still the one that castles.
    return !b.isChecked();
}

std::vector<std::string> perftFens() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(TARNVALE_DATA_DIR) + "/perft-standard.epd");
    std::string line;
    while (std::getline(in, line)) {
        // Only the text before the first semicolon is the position. Without one, find gives npos
        // and substr takes the whole line. A file that cannot be opened yields an empty list,
        // which the size check of the walk test reports.
        const auto semi = line.find(';');
        if (line.empty() || line[0] == '#') continue;
        fens.push_back(line.substr(0, semi));
    }
    return fens;
}

}  // namespace

TEST(Board, InitialPosition) {
    Board b;
    EXPECT_EQ(b.getScore(), 0);
    EXPECT_EQ(b.getSide(), WHITE);
    EXPECT_EQ(b.getCastlingRights(), 15);
    EXPECT_EQ(b.getEpSquare(), NO_SQUARE);
    EXPECT_EQ(b.getIdle(), 0);
    EXPECT_EQ(b.getPly(), 0);
    EXPECT_EQ(b.getNoWhitePawns(), 8);
    EXPECT_EQ(b.getNoWhiteNonPawns(), 7);
    EXPECT_EQ(b.getKey(), ZobristKeys::createKey(b));
    EXPECT_EQ(b.getPiece(4), 3);
    EXPECT_EQ(b.getPiece(59), 15);
    EXPECT_EQ(b.getPiece(27), 0);
    EXPECT_EQ(b.getState()->toString(), "side=0 ply=0 idle=0");
}

TEST(Board, SetUpScoreAndRefusal) {
    Board b;
    // White is a pawn up (e4 pawn worth 100 + 20) with Black to move.
    b.setPosition(Position("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"));
    // The score is seen from the side to move, so White's 120 turns negative here.
    EXPECT_EQ(b.getScore(), -120);

    // White to move with the black king attacked is refused with the exact message.
    try {
        b.setPosition(Position("4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"));
        ADD_FAILURE() << "accepted";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "opponent's king is checked");
    }
    Board c;
    c.setPosition(Position("4k3/4R3/8/8/8/8/8/4K3 b - - 0 1"));  // Black in check: accepted
    EXPECT_TRUE(c.isChecked());
}

TEST(Board, RefusedSetUpLeavesBoardUnchanged) {
    Board b;
    // A move is played first so that a lost undo history would show as well.
    ASSERT_TRUE(b.doMove(makeMove(12, 28, 1)));
    const Snapshot before = Snapshot::of(b);
    EXPECT_THROW(b.setPosition(Position("4k3/4R3/8/8/8/8/8/4K3 w - - 0 1")), InvalidArgumentError);
    EXPECT_TRUE(Snapshot::of(b).identical(before));
    EXPECT_TRUE(b.canUndoMove());
}

TEST(Board, DoubleStepAndUndo) {
    Board b;
    const Snapshot before = Snapshot::of(b);
    ASSERT_TRUE(b.doMove(makeMove(12, 28, 1)));  // e2e4
    EXPECT_EQ(b.getEpSquare(), 20);
    EXPECT_EQ(b.getIdle(), 0);
    // The pawn's square value rises from -10 to 20, a gain of 30 for White, and with Black to move
    // the score reads -30.
    EXPECT_EQ(b.getScore(), -(0) - (20 - (-10)));
    expectMatchesFreshSetUp(b, "after e2e4");
    const BoardState* next = b.getState();
    b.undoMove();
    EXPECT_TRUE(Snapshot::of(b).identical(before));
    // The next state object is reused by the next move.
    ASSERT_TRUE(b.doMove(makeMove(11, 27, 1)));
    EXPECT_EQ(b.getState(), next);
}

TEST(Board, PinnedPieceAndKingIntoCheckAreRefused) {
    Board b;
    b.setPosition(Position("4k3/8/8/q7/8/8/3B4/4K3 w - - 0 1"));
    const Snapshot before = Snapshot::of(b);
    EXPECT_FALSE(b.doMove(makeMove(11, 20, 5)));  // Bd2-e3 exposes e1
    EXPECT_TRUE(Snapshot::of(b).samePosition(before));
    EXPECT_EQ(b.getState(), before.state);
    EXPECT_EQ(b.getScore(), before.score);
    // The capture runs along the pinned line and removes the attacker, so the king is no longer
    // hit.
    EXPECT_TRUE(b.doMove(makeMove(11, 32, 5, 15)));  // Bxa5
    b.undoMove();

    b.setPosition(Position("4r2k/8/8/8/8/8/4K3/8 w - - 0 1"));
    EXPECT_FALSE(b.doMove(makeMove(12, 4, 3)));  // Ke2-e1 stays on the file
    EXPECT_TRUE(b.doMove(makeMove(12, 3, 3)));   // Ke2-d1
}

TEST(Board, CastlingTests) {
    Board b;
    b.setPosition(Position("4k3/8/8/8/8/8/7b/R3K2R w KQ - 0 1"));  // h2 bishop hits g1
    EXPECT_FALSE(b.doMove(WKSC_MOVE));
    b.setPosition(Position("1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));  // b1 attacked only
    // Only the rook crosses b1; the king passes d1 and lands on c1, and neither is attacked.
    EXPECT_TRUE(b.doMove(WQSC_MOVE));
    EXPECT_EQ(b.getPiece(2), 3);
    EXPECT_EQ(b.getPiece(3), 6);
    EXPECT_EQ(b.getCastlingRights(), 0);
    expectMatchesFreshSetUp(b, "after O-O-O");
    b.setPosition(Position("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
    const int32_t s = b.getScore();
    ASSERT_TRUE(b.doMove(WKSC_MOVE));
    // Castling adds 25 for White; the sign changes because the turn passes to Black.
    EXPECT_EQ(b.getScore(), -s - 25);
    const uint64_t expect = ZobristKeys::createKey(b);
    EXPECT_EQ(b.getKey(), expect);
}

TEST(Board, CastlingRightsScoreTerms) {
    Board b;
    b.setPosition(Position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    const int32_t s = b.getScore();
    ASSERT_TRUE(b.doMove(makeMove(0, 56, 6, 14)));  // Ra1xa8
    // Each right is one bit: 1 and 2 are White's king and queen side, 4 and 8 Black's. The rook
    // leaves a1 and captures on a8, which ends both queen sides: 15 - 2 - 8 = 5.
    EXPECT_EQ(b.getCastlingRights(), 5);
    EXPECT_EQ(b.getScore(), -s - 510 + 12 - 12);
    b.undoMove();
    ASSERT_TRUE(b.doMove(makeMove(4, 12, 3)));  // Ke1-e2 with both rights
    // Both White rights go, 15 - 3 = 12, and the move costs White 15 in all, a plus for Black.
    EXPECT_EQ(b.getCastlingRights(), 12);
    EXPECT_EQ(b.getScore(), -s + 15);
}

TEST(Board, PromotionAndEnPassant) {
    Board b;
    b.setPosition(Position("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"));
    const int32_t s = b.getScore();
    ASSERT_TRUE(b.doMove(makeMove(52, 60, 1, 0, 2)));  // e7e8=N
    EXPECT_EQ(b.getPiece(60), 2);
    EXPECT_EQ(b.getNoWhitePawns(), 0);
    EXPECT_EQ(b.getNoWhiteNonPawns(), 1);
    EXPECT_EQ(b.getScore(), -s - 210 - (-5) + 20);
    expectMatchesFreshSetUp(b, "after e8=N");
    b.undoMove();
    EXPECT_EQ(b.getPiece(52), 1);

    // e.p. with both pawns on the king's rank and a rook beyond: refused, nothing changes.
    b.setPosition(Position("8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1"));
    const Snapshot before = Snapshot::of(b);
    // White goes from d5 (35) to e6 (44) and the pawn on e5 (36) vanishes, so two pieces leave the
    // rank at once and open the line from the rook on h5 to the king on a5. Testing either pawn
    // alone for a pin would not show this.
    const Move ep = makeMove(35, 44, 1, 9) | MOVE_EP;
    EXPECT_FALSE(b.isEpCaptureLegal(ep));
    EXPECT_TRUE(Snapshot::of(b).identical(before));
    EXPECT_FALSE(b.doMove(ep));
    EXPECT_TRUE(Snapshot::of(b).identical(before));
    b.setPosition(Position("8/8/8/3Pp2r/K7/8/8/7k w - e6 0 1"));
    EXPECT_TRUE(b.isEpCaptureLegal(ep));
    ASSERT_TRUE(b.doMove(ep));
    EXPECT_EQ(b.getPiece(36), 0);
    expectMatchesFreshSetUp(b, "after dxe6 e.p.");
}

TEST(Board, NullMove) {
    Board b;
    ASSERT_TRUE(b.doMove(makeMove(12, 28, 1)));
    const Snapshot before = Snapshot::of(b);
    b.doNullMove();
    EXPECT_EQ(b.getEpSquare(), NO_SQUARE);
    // A pass changes two terms of the key: the side, and the e.p. square e3 (20) left by e2e4.
    EXPECT_EQ(b.getKey(), before.key ^ ZobristKeys::SIDE ^ ZobristKeys::EP_SQUARE[20]);
    b.undoNullMove();
    EXPECT_TRUE(Snapshot::of(b).identical(before));
}

TEST(Board, CopyIsDeepAndKeepsRepetitionStates) {
    Board b;
    ASSERT_TRUE(b.doMove(makeMove(6, 21, 2)));    // Ng1f3
    ASSERT_TRUE(b.doMove(makeMove(62, 45, 10)));  // Ng8f6
    ASSERT_TRUE(b.doMove(makeMove(21, 6, 2)));    // Nf3g1
    Board c(b);
    int states = 0;
    for (const BoardState* s = c.getState(); s; s = s->previous) {
        states++;
        if (s != c.getState()) {
            EXPECT_EQ(s->move, NO_MOVE);
        }
    }
    // Three moves on top of the first state make four, and only the newest may still hold its
    // move.
    EXPECT_EQ(states, 4);
    EXPECT_TRUE(Snapshot::of(c).samePosition(Snapshot::of(b)));
    ASSERT_TRUE(c.doMove(makeMove(45, 62, 10)));
    EXPECT_NE(c.getKey(), b.getKey());
    EXPECT_EQ(b.getSide(), BLACK);
    Board d;
    d = b;
    EXPECT_TRUE(Snapshot::of(d).samePosition(Snapshot::of(b)));
}

// The strongest check of the incremental updates: random legal walks from the standard perft
// positions, comparing every state with a fresh set-up and every refusal with no change.
TEST(Board, IncrementalStateMatchesFreshSetUpOnWalks) {
    const auto fens = perftFens();
    ASSERT_GE(fens.size(), 6u);
    std::mt19937 rng(12345);
    for (const auto& fen : fens) {
        for (int walk = 0; walk < 12; walk++) {
            Board b;
            b.setPosition(Position(fen));
            std::vector<Snapshot> path{Snapshot::of(b)};
            for (int ply = 0; ply < 60; ply++) {
                std::vector<Move> legal;
                for (Move m : candidates(b)) {
                    // Each candidate is tried and taken back on b itself, so b must return to this
                    // snapshot, or the rest of the list would no longer fit the position.
                    const Snapshot before = Snapshot::of(b);
                    if (!castlingAllowed(b, m)) continue;
                    if (!b.doMove(m)) {
                        ASSERT_TRUE(Snapshot::of(b).samePosition(before)) << fen;
                        ASSERT_EQ(b.getState(), before.state);
                        continue;
                    }
                    // doMove may accept a move that does not answer a check, so legality is
                    // settled here. Only legal positions go on to the fresh set-up, which would
                    // throw on the others.
                    const bool ok = leftKingSafe(b);
                    if (ok) expectMatchesFreshSetUp(b, fen + " after a move");
                    b.undoMove();
                    ASSERT_TRUE(Snapshot::of(b).samePosition(before)) << fen;
                    ASSERT_EQ(b.getState(), before.state);
                    ASSERT_EQ(b.getScore(), before.score);
                    if (ok) legal.push_back(m);
                }
                if (legal.empty()) break;
                // The fixed seed and a plain remainder pick the same moves on each run, with no
                // library-dependent distribution.
                ASSERT_TRUE(b.doMove(legal[rng() % legal.size()]));
                path.push_back(Snapshot::of(b));
            }
            // Walk all the way back.
            for (size_t i = path.size() - 1; i > 0; i--) {
                // The state address and score are compared too, so each undo has to return to the
                // very object used on the way out. The loop stops before path[0], which has no
                // move to undo.
                ASSERT_TRUE(Snapshot::of(b).identical(path[i]));
                b.undoMove();
            }
            ASSERT_TRUE(Snapshot::of(b).identical(path[0]));
        }
    }
}
