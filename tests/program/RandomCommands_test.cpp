// Random command bursts against the built program under the xboard protocol, judged by a model of
// whose turn it is: the engine moves exactly once when it plays the side to move outside force
// mode with the game in progress and has been asked to move ("go", the user's move, a take-back
// to its turn), and never otherwise ("white", "black" and "setboard" wait for "go"); its moves
// are legal; user moves the model allows are accepted; complaints come exactly where the model
// expects them; no "error:" line.
//
// A burst: quiet commands (the engine is not due after them), maybe a trigger (it is due after
// it), maybe one more command while it thinks; pings bracket them, so a move is known to come
// before or after a command. Then the one move comes if the engine is due, and no move comes
// for the longest think time in effect plus a margin. Replay a failure with
// TARNVALE_RANDOM_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MoveText.h"
#include "ProgramDriver.h"
#include "tarnvale/core/Board.h"
#include "tarnvale/core/Moves.h"
#include "tarnvale/core/Pieces.h"
#include "tarnvale/core/Position.h"
#include "tarnvale/core/Squares.h"
#include "tarnvale/game/Game.h"
#include "tarnvale/game/Result.h"

namespace tarnvale {
namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;
using Lines = std::vector<std::string>;
using test::coordinates;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t MARGIN_MS = 1500;  // a stale think has ended and printed by then
#else
constexpr int64_t MARGIN_MS = 500;
#endif
constexpr int64_t SLACK_MS = 5000;  // a due move arrives within its maximum time and this
constexpr auto LONG = 20s;          // pongs and start-up
constexpr auto DRIVING = 18s;       // in total, shared by the seeds

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Quiet positions, both sides to move, with castling rights and e.p. squares; the last one is
// refused (the side not to move is in check).
const std::vector<std::string> FENS = {
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1QN1PN2/PP2BPPP/R1B2RK1 b - - 3 9",
    "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 2 5",
    "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 3 5",
    "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "rnbqkbnr/ppp1pppp/8/8/2Pp4/5N2/PP1PPPPP/RNBQKB1R b KQkq c3 0 3",
    "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",
};
const std::vector<std::string> FIXED = {
    "undo", "remove", "go",   "force", "white", "black",       "playother", "?",        "hard",
    "easy", "new",    "st 1", "st 2",  "st 3",  "level 0 5 0", "time 1000", "time 2000"};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Move> legalMoves(Board& board) {
    Move moves[MAX_GENERATED_MOVES];
    return std::vector<Move>(moves, moves + board.generateLegalMoves(moves, 0));
}

std::optional<Move> findMove(Board& board, const std::string& text) {
    for (const Move m : legalMoves(board))
        if (coordinates(m) == text) return m;
    return std::nullopt;
}

// What the engine should be doing: the game (set-up position and moves), the side it plays,
// force mode, whether it was asked to move, and the think time the commands set.
struct Model {
    std::string fen = START;
    Lines moves;
    Side plays = BLACK;
    bool force = false;
    bool asked = false;    // a think that plays its move was started for the side to move
    bool perMove = false;  // "st" given: "time" leaves the think time alone
    int64_t targetMs = 0, maxMs = 0;
    bool ponder = true;  // the program ponders unless told "easy" or started with -p

    // Replays the game on the board as the engine's game record judges it; true when it is over.
    bool replay(Board& board) const {
        board.setPosition(Position(fen));
        Game game(board);
        Result result;
        for (const std::string& m : moves) result = game.makeMove(*findMove(board, m));
        return result.getResult() != Result::IN_PROGRESS;
    }
    Board board() const {
        Board board;
        replay(board);
        return board;
    }
    bool over() const {
        Board board;
        return replay(board);
    }
    bool due() const {
        Board board;
        return !replay(board) && !force && board.getSide() == plays && asked;
    }
    bool sameGame(const Model& o) const {
        return fen == o.fen && moves == o.moves && plays == o.plays && force == o.force &&
               asked == o.asked;
    }
    void newGame(const std::string& position) {
        fen = position;
        moves.clear();
        plays = BLACK;
        asked = false;
    }
    // After a move or a take-back: the engine thinks when it is to move outside force mode.
    void askIfToMove() {
        Board board;
        asked = !replay(board) && !force && board.getSide() == plays;
    }
    // A move of the side to move; false when it is not legal. A move that ends the game leaves
    // force mode on (the user's by rule, the engine's as well).
    bool play(const std::string& move) {
        Board board;
        if (replay(board) || !findMove(board, move)) return false;
        moves.push_back(move);
        if (over()) force = true;
        askIfToMove();
        return true;
    }
};

// The command's effect on the model; returns the complaint the engine prints for it, "" for
// none ("Error (engine not thinking): ?" is not judged: a think may run in force mode).
std::string effect(Model& m, const std::string& cmd) {
    Board board;
    const bool over = m.replay(board);
    const Side toMove = board.getSide();
    if (cmd == "new") {
        m.newGame(START);
        m.force = false;
    } else if (cmd == "force") {
        m.force = true;
        m.asked = false;
    } else if (cmd == "go") {
        if (over) return "Error (game is over): go";
        m.plays = toMove;
        m.force = false;
        m.asked = true;
    } else if (cmd == "white" || cmd == "black") {
        // The side taken waits for "go"; a think for the side kept goes on.
        const Side side = cmd == "white" ? WHITE : BLACK;
        if (side != m.plays) m.asked = false;
        m.plays = side;
        m.force = false;
    } else if (cmd == "playother") {
        if (!over) m.plays = 1 - toMove;
        if (!over) m.force = false;
        if (!over) m.asked = false;
    } else if (cmd == "undo" || cmd == "remove") {
        const size_t n = cmd == "undo" ? 1 : 2;
        if (m.moves.size() < n)
            return n == 1 ? "Error (could not undo move): undo"
                          : "Error (could not undo two moves): remove";
        m.moves.resize(m.moves.size() - n);
        m.askIfToMove();
    } else if (startsWith(cmd, "setboard ")) {
        try {
            Board check;
            check.setPosition(Position(cmd.substr(9)));
        } catch (const std::exception&) {
            return "tellusererror Illegal Position";
        }
        m.newGame(cmd.substr(9));
    } else if (startsWith(cmd, "st ")) {
        const int64_t perMove = 1000 * std::stoll(cmd.substr(3));
        m.perMove = true;
        m.targetMs = m.maxMs = std::max({perMove - 2000, perMove / 3, int64_t{50}});
    } else if (startsWith(cmd, "level ")) {
        m.perMove = false;  // moves per period 0: "time" gives a thirtieth of the clock
    } else if (startsWith(cmd, "time ")) {
        const int64_t ms = 10 * std::stoll(cmd.substr(5));
        const int64_t target = std::max<int64_t>(100, ms / 30);
        if (!m.perMove) m.maxMs = std::max<int64_t>(10, std::min(ms / 10, target * 5 / 2));
        if (!m.perMove) m.targetMs = target;
    } else if (cmd == "hard" || cmd == "easy") {
        m.ponder = cmd == "hard";
    } else if (cmd != "?") {
        if (over) return "Illegal move (game over): " + cmd;
        if (!m.force && toMove == m.plays) return "Error (received move while thinking): " + cmd;
        if (!m.play(cmd)) return "Illegal move: " + cmd;
    }
    return "";
}

// A random command for the model's state: a legal move of the side to move (often the engine's
// hint, which may be a ponder hit), a position, or one of the fixed commands.
std::string randomCommand(const Model& m, const std::string& hint, std::mt19937& rng) {
    auto below = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    Board board = m.board();
    const std::vector<Move> moves = legalMoves(board);
    const size_t kind = below(10);
    if (kind < 4 && !moves.empty()) {
        if (findMove(board, hint) && below(3) == 0) return hint;
        return coordinates(moves[below(moves.size())]);
    }
    if (kind == 4) return "setboard " + FENS[below(FENS.size())];
    return FIXED[below(FIXED.size())];
}

// What a stretch of output held: the engine's moves and the complaints, normalised to the
// model's texts.
struct Seen {
    Lines moves, complaints;
    std::string hint;     // SAN of the last "Hint: " line
    bool mate = false;    // a thinking line with a mate score: the think may end early
    bool errors = false;  // an "error:" line
};

// "depth score time nodes variation"
bool isThinkingLine(const std::string& line) {
    return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
           line.find('{') == std::string::npos;
}

Seen scan(const Lines& lines) {
    Seen s;
    for (const std::string& line : lines) {
        if (line.find("error:") != std::string::npos) s.errors = true;
        if (startsWith(line, "Hint: ")) s.hint = line.substr(6);
        if (isThinkingLine(line) && line.find('[') != std::string::npos) s.mate = true;
        if (startsWith(line, "move ")) {
            std::string move = line.substr(5);
            for (char& c : move) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            s.moves.push_back(move);
        } else if (startsWith(line, "tellusererror Illegal Position")) {
            s.complaints.push_back("tellusererror Illegal Position");
        } else if (startsWith(line, "Illegal move (") && !startsWith(line, "Illegal move (game")) {
            s.complaints.push_back("Illegal move: " + line.substr(line.find("): ") + 3));
        } else if ((startsWith(line, "Error") || startsWith(line, "Illegal")) &&
                   line != "Error (engine not thinking): ?") {
            s.complaints.push_back(line);
        }
    }
    return s;
}

class Session {
  public:
    explicit Session(unsigned seed) : rng(seed) {}

    // Drives bursts for a while; returns the first fault, "" for none.
    std::string drive(std::chrono::steady_clock::duration time) {
        const auto end = std::chrono::steady_clock::now() + time;
        p.send("xboard");
        p.send("protover 2");
        if (p.readUntil("feature done=1", LONG).back() != "feature done=1") return "no features";
        send("new");
        send("post");  // mate scores tell a think that may end early
        command("st 2");
        if (!check(sync(), {})) return fault;
        while (fault.empty() && std::chrono::steady_clock::now() < end) burst();
        if (fault.empty()) {
            send("quit");
            if (const int status = p.waitExit(LONG); status != 0)
                fail("exit status " + std::to_string(status));
        }
        return fault;
    }

    int bursts = 0, ambiguous = 0;  // ambiguous: the game was started again

  private:
    std::string send(const std::string& cmd) {
        p.send(cmd);
        log.push_back("> " + cmd);
        return cmd;
    }
    // The command to the program and to the model; returns the complaint the model expects.
    std::string command(const std::string& cmd) {
        send(cmd);
        const std::string complaint = effect(model, cmd);
        longest = std::max(longest, model.maxMs);
        return complaint;
    }
    // Output read: logged and scanned. A hint must be a legal move (it is asked for when the
    // model's board is the engine's); it is kept for the user's next move.
    Seen take(const Lines& lines) {
        for (const std::string& line : lines)
            if (!isThinkingLine(line)) log.push_back("< " + line);
        const Seen s = scan(lines);
        if (!s.hint.empty()) {
            Board board = model.board();
            try {
                hint = coordinates(Moves::parse(s.hint, board));
            } catch (const std::exception&) {
                hint.clear();
            }
            if (!findMove(board, hint)) fail("hint " + s.hint + " is not a legal move");
        }
        return s;
    }
    Seen untilPong(int n) {
        const Lines lines = p.readUntil("pong " + std::to_string(n), LONG);
        if (lines.back() != "pong " + std::to_string(n)) fail("no pong " + std::to_string(n));
        lastPong = std::chrono::steady_clock::now();
        return take(lines);
    }
    Seen sync() {
        send("ping " + std::to_string(++pings));
        return untilPong(pings);
    }
    // Output up to the time, or up to the first move.
    Seen watch(std::chrono::steady_clock::time_point end, bool toMove) {
        Lines lines;
        for (auto now = std::chrono::steady_clock::now(); now < end;
             now = std::chrono::steady_clock::now()) {
            const std::optional<std::string> line =
                p.readLine(std::chrono::duration_cast<Millis>(end - now));
            if (!line) break;
            lines.push_back(*line);
            if (toMove && startsWith(*line, "move ")) break;
        }
        return take(lines);
    }
    bool fail(const std::string& what) {
        if (fault.empty()) fault = what;
        return false;
    }
    // The complaints are expected in this order; "" stands for none.
    bool check(const Seen& s, Lines complaints, bool movesAllowed = false) {
        std::erase(complaints, "");
        if (s.errors) return fail("an error: line");
        if (!movesAllowed && !s.moves.empty()) return fail("move " + s.moves[0] + " while not due");
        if (s.complaints != complaints)
            return fail("complaints " + ::testing::PrintToString(s.complaints) + ", expected " +
                        ::testing::PrintToString(complaints));
        return true;
    }
    // The engine's move on the model, which must be due.
    bool engineMove(Model& m, const std::string& move) {
        if (!m.due()) return fail("move " + move + " while not due");
        if (!m.play(move)) return fail("illegal engine move " + move);
        return true;
    }
    // One of the random commands that leaves the engine due (or not).
    std::optional<std::string> pick(bool due) {
        for (int tries = 0; tries < 40; ++tries) {
            const std::string cmd = randomCommand(model, hint, rng);
            Model after = model;
            effect(after, cmd);
            if (after.due() == due) return cmd;
        }
        return std::nullopt;
    }
    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; }

    // Quiet commands, maybe a trigger, maybe one command while the engine thinks bracketed by
    // pings; then the engine's one move when due, then silence for the longest think.
    void burst() {
        ++bursts;
        longest = model.maxMs;
        Lines complaints;
        bool takenBack = false;  // in force mode the engine may think on after a take-back
        for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n) {
            if (const std::optional<std::string> cmd = pick(false)) {
                complaints.push_back(command(*cmd));
                takenBack = takenBack || *cmd == "undo" || *cmd == "remove";
            }
        }
        hint.clear();
        send("hint");  // the trigger may be the predicted reply: a ponder hit
        if (!check(sync(), complaints)) return;

        Lines pending;  // moves that came after the state the model now holds
        const std::optional<std::string> trigger = chance(80) ? pick(true) : std::nullopt;
        if (trigger) {
            // The think for the move starts after this, unless the engine is thinking already or
            // the trigger is a ponder hit.
            std::optional<std::chrono::steady_clock::time_point> thinkStart;
            if (!takenBack && !(model.ponder && *trigger == hint))
                thinkStart = std::chrono::steady_clock::now();
            command(*trigger);  // never a complaint: it leaves the engine due
            if (chance(70)) {
                disturb(thinkStart, pending);
                if (!fault.empty()) return;
            } else {
                const Seen a = sync();
                if (!check(a, {}, true)) return;
                pending = a.moves;
            }
        }
        if (model.due()) {
            if (pending.empty()) {
                const Seen s =
                    watch(std::chrono::steady_clock::now() + Millis(longest + SLACK_MS), true);
                if (!check(s, {}, true)) return;
                pending = s.moves;
            }
            if (pending.empty())
                return void(fail("no move within " + std::to_string(longest) + " ms + slack"));
            if (!engineMove(model, pending.front())) return;
            pending.erase(pending.begin());
        }
        if (!pending.empty()) return void(fail("move " + pending.front() + " while not due"));
        // Every think started before the last pong; a stale one would have moved by then.
        check(watch(lastPong + Millis(longest + MARGIN_MS), false), {});
    }

    // The engine thinks: a random command, either at once or after a random delay and a ping.
    // A move before that ping came before the command; one after it and before the next pong is
    // judged by the order that explains it, and the game is started again when both do but
    // lead to different games.
    void disturb(std::optional<std::chrono::steady_clock::time_point> thinkStart, Lines& pending) {
        const bool atOnce = chance(50);
        if (!atOnce && chance(60))
            std::this_thread::sleep_for(Millis(std::uniform_int_distribution<int>(0, 500)(rng)));
        const std::string cmd = randomCommand(model, hint, rng);
        Seen before;
        if (!atOnce) {
            send("ping " + std::to_string(++pings));
            send(cmd);
            before = untilPong(pings);
            if (!check(before, {}, true)) return;
            if (before.moves.size() > 1) return void(fail("second move " + before.moves[1]));
            if (!before.moves.empty() && !engineMove(model, before.moves[0])) return;
        } else {
            send(cmd);
        }
        const Model atCommand = model;
        const std::string complaint = effect(model, cmd);
        longest = std::max(longest, model.maxMs);
        const Seen after = sync();
        if (!before.moves.empty() || after.moves.empty()) {
            if (check(after, {complaint}, true)) pending = after.moves;
            return;
        }
        // The move came from the think before the command (then it is legal there and the
        // command acts on the game after it), or from a think after it.
        const std::string& move = after.moves[0];
        Model early = atCommand, late = model;
        const bool fromEarly = early.play(move);
        const std::string earlyComplaint = fromEarly ? effect(early, cmd) : "";
        const bool fromLate = model.due() && late.play(move);
        // A think ends no sooner than half its target after it started, unless it finds a mate.
        const int64_t shortest = std::min(atCommand.targetMs, model.targetMs) / 2 - 20;
        const bool thinking =
            thinkStart && !before.mate && !after.mate && lastPong < *thinkStart + Millis(shortest);
        if (thinking && !fromLate)
            return void(fail("move " + move + " at once after " + cmd + " while thinking"));
        if (!fromEarly && !fromLate) return void(fail("illegal engine move " + move));
        // The order that explains the move: the late one while the think cannot have ended,
        // else the only one that does, else either when both end in the same game.
        std::optional<bool> lateOrder;
        if (thinking || !fromEarly)
            lateOrder = true;
        else if (!fromLate)
            lateOrder = false;
        else if (late.sameGame(early))
            lateOrder =
                after.complaints != (earlyComplaint.empty() ? Lines{} : Lines{earlyComplaint});
        if (lateOrder) {
            if (!check(after, {*lateOrder ? complaint : earlyComplaint}, true)) return;
            model = *lateOrder ? late : early;
            pending.assign(after.moves.begin() + 1, after.moves.end());
            return;
        }
        ++ambiguous;
        send("force");
        send("new");  // no move of the old game comes after this
        if (sync().errors) return void(fail("an error: line"));
        model.newGame(START);
        model.force = false;
    }

    tarnvale::test::ProgramDriver p{Lines{"-t", "64k"}};
    std::mt19937 rng;
    Model model;
    int pings = 0;
    int64_t longest = 0;  // the longest think time in effect during the burst
    std::chrono::steady_clock::time_point lastPong;
    std::string hint;
    std::string fault;

  public:
    Lines log;  // commands sent ("> ") and lines read ("< ")
};

std::vector<unsigned> seeds() {
    if (const char* text = std::getenv("TARNVALE_RANDOM_SEED"))
        return {static_cast<unsigned>(std::strtoul(text, nullptr, 10))};
    return {20260101u, 7u};
}

TEST(RandomCommands, BurstsWhileTheEngineThinks) {
    const std::vector<unsigned> list = seeds();
    for (const unsigned seed : list) {
        Session run(seed);
        const std::string fault = run.drive(DRIVING / list.size());
        std::string tail;
        for (size_t i = run.log.size() > 80 ? run.log.size() - 80 : 0; i < run.log.size(); ++i)
            tail += run.log[i] + "\n";
        ASSERT_EQ("", fault) << "seed " << seed << " (TARNVALE_RANDOM_SEED=" << seed
                             << " replays it); last lines:\n"
                             << tail;
        const std::string tag = "seed " + std::to_string(seed);
        RecordProperty(tag + " bursts", run.bursts);
        RecordProperty(tag + " started again", run.ambiguous);
        // Most bursts are judged, not started again.
        EXPECT_LE(2 * run.ambiguous, run.bursts) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tarnvale
