// Random command bursts against the built program under the xboard protocol, judged by a model of
// whose turn it is: the engine moves exactly once when it plays the side to move outside force
// mode with the game in progress, and never otherwise; its moves are legal; user moves the model
// allows are accepted; complaints come exactly where the model expects them.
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

#include "ProgramDriver.h"
#include "tarnvale/core/Board.h"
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t MARGIN_MS = 1500;  // a stale think has ended and printed by then
#else
constexpr int64_t MARGIN_MS = 500;
#endif
constexpr int64_t SLACK_MS = 5000;  // a due move arrives within its maximum time and this
constexpr auto LONG = 20s;          // pongs and start-up
constexpr int BURSTS_PER_SEED = 6;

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
const std::vector<std::string> FIXED = {"undo",     "remove",    "go",       "force", "white",
                                        "black",    "playother", "?",        "hard",  "easy",
                                        "new",      "st 1",      "st 2",     "st 3",  "level 0 5 0",
                                        "time 600", "time 1000", "time 1500"};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string coordinates(Move m) {
    std::string s = std::string(Squares::NAME[moveFrom(m)]) + Squares::NAME[moveTo(m)];
    if (movePromotion(m) != 0)
        s += static_cast<char>(std::tolower(Pieces::UPPER_NAME[movePromotion(m)][0]));
    return s;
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
// force mode, and the think time the commands set.
struct Model {
    std::string fen = START;
    Lines moves;
    Side plays = BLACK;
    bool force = false;
    bool perMove = false;  // "st" given: "time" leaves the think time alone
    int64_t maxMs = 0;

    // Replays the game on the board as the engine's game record judges it; true when it is over.
    bool replay(Board& board) const {
        board.setPosition(Position(fen));
        Game game(board);
        Result result;
        for (const std::string& m : moves) result = game.makeMove(*findMove(board, m));
        return result.getResult() != Result::IN_PROGRESS;
    }
    bool over() const {
        Board board;
        return replay(board);
    }
    bool due() const {
        Board board;
        return !replay(board) && !force && board.getSide() == plays;
    }
    bool sameGame(const Model& o) const {
        return fen == o.fen && moves == o.moves && plays == o.plays && force == o.force;
    }
    void newGame(const std::string& position) {
        fen = position;
        moves.clear();
        plays = BLACK;
    }
    // A move of the side to move; false when it is not legal. A move that ends the game leaves
    // force mode on.
    bool play(const std::string& move) {
        Board board;
        if (replay(board) || !findMove(board, move)) return false;
        moves.push_back(move);
        if (over()) force = true;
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
    } else if (cmd == "go") {
        if (over) return "Error (game is over): go";
        m.plays = toMove;
        m.force = false;
    } else if (cmd == "white" || cmd == "black") {
        m.plays = cmd == "white" ? WHITE : BLACK;
        m.force = false;
    } else if (cmd == "playother") {
        if (!over) m.plays = 1 - toMove;
        if (!over) m.force = false;
    } else if (cmd == "undo" || cmd == "remove") {
        const size_t n = cmd == "undo" ? 1 : 2;
        if (m.moves.size() < n)
            return n == 1 ? "Error (could not undo move): undo"
                          : "Error (could not undo two moves): remove";
        m.moves.resize(m.moves.size() - n);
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
        m.maxMs = std::max({perMove - 2000, perMove / 3, int64_t{50}});
    } else if (startsWith(cmd, "level ")) {
        m.perMove = false;  // moves per period 0: "time" gives a thirtieth of the clock
    } else if (startsWith(cmd, "time ")) {
        const int64_t ms = 10 * std::stoll(cmd.substr(5));
        const int64_t target = std::max<int64_t>(100, ms / 30);
        if (!m.perMove) m.maxMs = std::max<int64_t>(10, std::min(ms / 10, target * 5 / 2));
    } else if (cmd != "?" && cmd != "hard" && cmd != "easy") {
        if (over) return "Illegal move (game over): " + cmd;
        if (!m.force && toMove == m.plays) return "Error (received move while thinking): " + cmd;
        if (!m.play(cmd)) return "Illegal move: " + cmd;
    }
    return "";
}

// A random command for the model's state: a legal move of the side to move, a position, or one
// of the fixed commands.
std::string randomCommand(const Model& m, std::mt19937& rng) {
    auto below = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    Board board;
    m.replay(board);
    const std::vector<Move> moves = legalMoves(board);
    const size_t kind = below(10);
    if (kind < 4 && !moves.empty()) return coordinates(moves[below(moves.size())]);
    if (kind == 4) return "setboard " + FENS[below(FENS.size())];
    return FIXED[below(FIXED.size())];
}

// What a stretch of output held: the engine's moves and the complaints, normalised to the
// model's texts.
struct Seen {
    Lines moves, complaints;
    bool errors = false;  // an "error:" line
};

Seen scan(const Lines& lines) {
    Seen s;
    for (const std::string& line : lines) {
        if (line.find("error:") != std::string::npos) s.errors = true;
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

    // Drives the bursts; returns the first fault, "" for none.
    std::string drive(int count) {
        p.send("xboard");
        p.send("protover 2");
        if (p.readUntil("feature done=1", LONG).back() != "feature done=1") return "no features";
        send("new");
        send("nopost");
        effect(model, send("st 1"));
        if (!check(sync(), {})) return fault;
        for (int i = 0; i < count && fault.empty(); ++i) burst();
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
    Lines record(const Lines& lines) {
        for (const std::string& line : lines) log.push_back("< " + line);
        return lines;
    }
    Seen untilPong(int n) {
        const Lines lines = record(p.readUntil("pong " + std::to_string(n), LONG));
        if (lines.back() != "pong " + std::to_string(n)) fail("no pong " + std::to_string(n));
        return scan(lines);
    }
    Seen sync() {
        send("ping " + std::to_string(++pings));
        return untilPong(pings);
    }
    // Output for a while, or up to the first move.
    Seen watch(int64_t ms, bool toMove) {
        Lines lines;
        const auto end = std::chrono::steady_clock::now() + Millis(ms);
        for (auto now = std::chrono::steady_clock::now(); now < end;
             now = std::chrono::steady_clock::now()) {
            const std::optional<std::string> line =
                p.readLine(std::chrono::duration_cast<Millis>(end - now));
            if (!line) break;
            lines.push_back(*line);
            if (toMove && startsWith(*line, "move ")) break;
        }
        return scan(record(lines));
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
            const std::string cmd = randomCommand(model, rng);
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
        for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n)
            if (const std::optional<std::string> cmd = pick(false))
                complaints.push_back(command(*cmd));
        if (!check(sync(), complaints)) return;

        Lines pending;  // moves that came after the state the model now holds
        const std::optional<std::string> trigger = chance(80) ? pick(true) : std::nullopt;
        if (trigger) {
            const std::string complaint = command(*trigger);
            if (chance(70)) {
                disturb(complaint, pending);
                if (!fault.empty()) return;
            } else {
                const Seen a = sync();
                if (!check(a, {complaint}, true)) return;
                pending = a.moves;
            }
        }
        if (model.due()) {
            if (pending.empty()) {
                const Seen s = watch(longest + SLACK_MS, true);
                if (!check(s, {}, true)) return;
                pending = s.moves;
            }
            if (pending.empty())
                return void(fail("no move within " + std::to_string(longest) + " ms + slack"));
            if (!engineMove(model, pending.front())) return;
            pending.erase(pending.begin());
            // A move that ended the game: force mode from here on in any case.
            if (model.over()) command("force");
        }
        if (!pending.empty()) return void(fail("second move " + pending.front()));
        check(watch(longest + MARGIN_MS, false), {});
    }

    // The engine thinks: a random command after a random delay, bracketed by pings. A move
    // before the first pong came before the command; one between the pongs is judged when both
    // orders end in the same game, else the game is started again.
    void disturb(const std::string& triggerComplaint, Lines& pending) {
        std::this_thread::sleep_for(Millis(std::uniform_int_distribution<int>(0, 400)(rng)));
        const std::string cmd = randomCommand(model, rng);
        const int a = ++pings, b = ++pings;
        send("ping " + std::to_string(a));
        send(cmd);
        send("ping " + std::to_string(b));
        const Seen before = untilPong(a);
        if (!check(before, {triggerComplaint}, true)) return;
        if (before.moves.size() > 1) return void(fail("second move " + before.moves[1]));
        if (!before.moves.empty() && !engineMove(model, before.moves[0])) return;

        const Model thinking = model;
        const std::string complaint = effect(model, cmd);
        longest = std::max(longest, model.maxMs);
        const Seen after = untilPong(b);
        if (!before.moves.empty() || after.moves.empty()) {
            if (check(after, {complaint}, true)) pending = after.moves;
            return;
        }
        // The move came while the command was processed: from the think before it (then it is
        // legal there and the command acts on the game after it), or from a think after it.
        const std::string& move = after.moves[0];
        Model early = thinking, late = model;
        const bool fromEarly = early.play(move);
        const std::string earlyComplaint = fromEarly ? effect(early, cmd) : "";
        const bool fromLate = model.due() && late.play(move);
        if (!fromEarly && !fromLate) return void(fail("illegal engine move " + move));
        if (fromLate && (!fromEarly || late.sameGame(early))) {
            const bool earlyWords = fromEarly && earlyComplaint != complaint &&
                                    after.complaints == Lines{earlyComplaint};
            if (!check(after, {earlyWords ? earlyComplaint : complaint}, true)) return;
            model = late;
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
    std::string fault;

  public:
    Lines log;  // commands sent ("> ") and lines read ("< ")
};

std::vector<unsigned> seeds() {
    if (const char* text = std::getenv("TARNVALE_RANDOM_SEED"))
        return {static_cast<unsigned>(std::strtoul(text, nullptr, 10))};
    return {20260101u, 7u, 4242u};
}

TEST(RandomCommands, BurstsWhileTheEngineThinks) {
    for (const unsigned seed : seeds()) {
        Session run(seed);
        const std::string fault = run.drive(BURSTS_PER_SEED);
        std::string tail;
        for (size_t i = run.log.size() > 80 ? run.log.size() - 80 : 0; i < run.log.size(); ++i)
            tail += run.log[i] + "\n";
        ASSERT_EQ("", fault) << "seed " << seed << " (TARNVALE_RANDOM_SEED=" << seed
                             << " replays it); last lines:\n"
                             << tail;
        // Most bursts are judged, not started again.
        EXPECT_LE(2 * run.ambiguous, run.bursts) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tarnvale
