/*
 * Runs a chess engine from typed commands and prints what the engine reports back. Each input line
 * goes through processCommand, which trims it, deals with quitting and the self-play demo, hands
 * the rest to runCommand and then decides whether a prompt is due. The engine answers through the
 * notify methods, which may run on its worker threads, so their text leaves through print and
 * prompt under displayMutex, with atPrompt telling whether the cursor still stands behind a
 * prompt. The last completed search report is guarded by lcsrMutex, and demoMutex with demoDone
 * keeps ending a demo apart from handing a move on. None of these locks is held during a call into
 * the engine.
 */
#include "tarnvale/ui/NativeTextUI.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "tarnvale/core/Moves.h"
#include "tarnvale/engine/Engine.h"
#include "tarnvale/game/Result.h"
#include "tarnvale/game/TimeControl.h"
#include "tarnvale/ui/Tarnvale.h"
#include "tarnvale/utils/Errors.h"
#include "tarnvale/utils/Numbers.h"
#include "tarnvale/utils/Output.h"
#include "tarnvale/utils/Text.h"

namespace tarnvale {

namespace {

constexpr const char* DEMO_ONLY = "while doing demo only '#' and 'quit' works";
constexpr const char* NOT_NOW = "cannot be applied at the moment";

// The command without the blanks and control characters around it.
std::string trim(std::string_view line) {
    // The casts to unsigned char keep bytes from 0x80 up from comparing as negative and being cut
    // off as blanks. "\t e4 \r" becomes "e4"; a line of blanks alone makes begin meet end and
    // gives an empty string.
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && static_cast<unsigned char>(line[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(line[end - 1]) <= 32) --end;
    return std::string(line.substr(begin, end - begin));
}

// A plain prefix test, not a word test: "tablestats" also starts with "table". substr shortens
// itself to the end of s, so an s shorter than word compares unequal and does not throw.
bool startsWith(std::string_view s, std::string_view word) {
    return s.substr(0, word.size()) == word;
}

// The text after the first k characters; InvalidArgumentError when the command is shorter.
std::string_view after(std::string_view command, size_t k) {
    // k counts the command word and the blank behind it, so "round" fails with k = 6 while a
    // command of exactly k characters gives an empty text. The check comes first because substr
    // past the end would throw a different exception type.
    if (command.size() < k) throw InvalidArgumentError("missing argument");
    return command.substr(k);
}

// Throws when the command is too short, so callers run it inside a try block and print their own
// message.
int32_t intAfter(std::string_view command, size_t k) {
    return Numbers::parseInt(after(command, k));
}

const char* onOff(bool on) {
    return on ? "on" : "off";
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

// Every value but WHITE reads as black, so the -1 used for "no side" must not be passed here.
const char* sideName(Side side) {
    return side == WHITE ? "white" : "black";
}

}  // namespace

NativeTextUI::NativeTextUI(Engine& engine, Output& out, int inputFd)
    : TextInterface(engine, out, inputFd) {}

// ---- output

void NativeTextUI::print(std::string_view text) {
    // Covers both the test of atPrompt and the output, so text from two threads cannot mix and
    // just one of them breaks the prompt line.
    std::lock_guard lock(displayMutex);
    // The cursor still stands behind "white> ", so the text is moved to a fresh line. The newline
    // and the text go out in one call.
    if (atPrompt) {
        std::string line;
        line.reserve(text.size() + 1);
        line.append("\n").append(text);
        out.print(line);
    } else {
        out.print(text);
    }
    // Whatever was printed has pushed the prompt away; the next prompt call may show it again.
    atPrompt = false;
}

// Joins text and newline before printing, so that no output of another thread can get between
// them.
void NativeTextUI::println(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).append("\n");
    print(line);
}

// Gives the prompt for the present state, or an empty string when none is due: after quit, or
// while the engine is to move outside force mode. It asks the engine several times, so it must run
// without displayMutex.
std::string NativeTextUI::promptText() const {
    const bool usersTurn = engine.isUsersTurn();
    if ((!usersTurn && !engine.isInForceMode()) || quit.load()) return "";
    std::string s;
    if (showTime.load()) {
        const std::shared_ptr<TimeControl> tc = engine.getTimeControl();
        const Side user = engine.getUsersSide();
        // The user sees their own clock on their turn. The other branch is reached in force mode,
        // with the engine's side to move, and shows the engine's clock: 1 - user is the opposite
        // side.
        if (usersTurn) {
            s = Text::time(tc->getTimeLeft(user), false) + " ";
        } else {
            s = "(engine: " + Text::time(tc->getTimeLeft(1 - user), false) + ") ";
        }
    }
    s += Text::toBold(std::string(sideName(engine.getSide())) + "> ");
    return s;
}

// Shows the prompt unless one is already standing, so several callers may ask for it after the
// same event without printing it twice.
void NativeTextUI::prompt(bool blankLine) {
    // Built before the lock is taken, because it calls the engine and the display lock must not be
    // held meanwhile.
    const std::string text = promptText();
    std::lock_guard lock(displayMutex);
    if (atPrompt) return;
    // With an empty prompt text a requested blank line is still printed, and atPrompt then stays
    // false, so later output gets no extra newline in front.
    out.print(blankLine ? "\n" + text : text);
    atPrompt = !text.empty();
}

std::string NativeTextUI::resultRow(const SearchResults& results) const {
    return engine.getSearchResultString(results);
}

// ---- start, end, help

void NativeTextUI::intro() {
    println(Tarnvale::HEADER);
    println("table: " + Text::chunk(engine.getTableSizeInSlots()) + " slots (" +
            Text::toSuffix(engine.getTableSizeInBytes(), 1024, 10) + "B) ");
    println("\nenter 'help' for a list of available commands\n");
    prompt();
}

void NativeTextUI::outro() {
    println("bye");
}

std::string NativeTextUI::helpText() {
    // The count is fixed: a new row needs a higher number, and a number above the rows present
    // would leave null pointers that the std::string below cannot be built from.
    static constexpr std::array<std::pair<const char*, const char*>, 41> LINES{{
        {"?", "forces engine to move immediately"},
        {"!", "stop searching (in force mode)"},
        {"#", "stops demo (see demo)"},
        {"ansi", "toggles output of ANSI escape sequences"},
        {"b[oard]|bd", "shows the board"},
        {"clear[table]", "clears the transposition table (force mode)"},
        {"demo", "let engine play against itself (stop with #)"},
        {"engine SIDE", "sets engine to play SIDE (white, black or none)"},
        {"event E", "sets event E where this game is played (PGN tag)"},
        {"flip", "flips viewpoint onto the board"},
        {"go", "sets engine to play side to move and start thinking"},
        {"h[elp]", "shows this help screen"},
        {"hint", "give me a hint on what move to do"},
        {"maxdepth|sd D", "sets maximum search depth to D"},
        {"maxtime|st T", "sets maximum search time to T (force mode or no time control)"},
        {"MOVE", "makes the given move MOVE"},
        {"moves", "shows legal moves (captures with SEE score)"},
        {"name NAME", "sets user's player name to NAME"},
        {"new", "play new game"},
        {"post [X]", "toggles posting of search results (upon X seconds)"},
        {"pgn", "outputs current game in PGN notation"},
        {"playother", "sets engine to play opponent and start thinking"},
        {"ponder", "toggles whether to ponder"},
        {"quit", "exits the program"},
        {"r[edo] [X]", "redoes (X) half move(s)"},
        {"remove [X]", "undoes (X) full move(s)"},
        {"resign X", "cause engine to resign if its score drops below X"},
        {"round R", "sets round R in that this game is played (PGN tag)"},
        {"setboard|fen FEN", "sets up the board position to that described by FEN"},
        {"s[search]", "does a search (force mode, settings sd, st, tt)"},
        {"site S", "sets site S where this game is played (PGN tag)"},
        {"showalloc", "toggles showing time allocated for engine moves"},
        {"showtime", "toggles showing the user's available thinking time"},
        {"showponder", "toggles showing pondering info at prompt"},
        {"stats", "shows overall stats about searches done so far"},
        {"table SLOTS", "resize table to SLOTS (power of 2) slots (e.g. 128k, 2M)"},
        {"tablestats|ts", "shows information and statistics about the hash table"},
        {"targettime|tt T", "sets target search time to T (force mode or no time control)"},
        {"tc", "shows current time control"},
        {"tc TC", "sets time control TC (e.g. 300, 40/9000, 300+10, *90, <30, -)"},
        {"u[ndo] [X]", "undoes (X) half move(s)"},
    }};
    std::string s;
    for (const auto& [form, description] : LINES) {
        std::string cell(form);
        // Pads the command form to 18 columns so the descriptions line up: "go" gets 16 blanks.
        // The newline stands before each row, so the text starts with an empty line and ends
        // without a newline.
        if (cell.size() < 18) cell.append(18 - cell.size(), ' ');
        s.append("\n").append(cell).append(description);
    }
    return s;
}

void NativeTextUI::showHelp() {
    println(helpText());
}

// ---- commands

bool NativeTextUI::processCommand(const std::string& line) {
    {
        // The line end typed by the user has moved the cursor off the prompt.
        std::lock_guard lock(displayMutex);
        atPrompt = false;
    }
    const std::string command = trim(line);
    // Tested ahead of the demo, so quitting works there too. This is the one path that returns
    // false; the flag also silences prompts and engine moves that arrive later.
    if (command == "quit") {
        quit.store(true);
        return false;
    }
    // During a demo no other command reaches the engine, since the notification thread is starting
    // searches and clearing the table by itself.
    if (demo.load()) {
        if (command == "#") {
            endDemo();
        } else {
            println(DEMO_ONLY);
        }
        return true;
    }
    // A false answer means the prompt has been shown or will come with a later notification. When
    // "demo" has just been started, the engine's moves follow and no prompt is wanted.
    if (!runCommand(command) || demo.load()) return true;
    // With the engine to move outside force mode its move display brings the prompt (a think in
    // force mode plays no move); asked here, the search may already have ended.
    const bool engineToMove =
        !engine.isUsersTurn() && !engine.isInForceMode() && engine.isGameInProgress();
    // A running user search is left out as well, because notifyFinishedUserSearch brings the
    // prompt when it ends.
    if (!engineToMove && !engine.isSearching()) prompt(true);
    return true;
}

// Stops self-play from the input thread. It must wait for a hand-over in progress, or
// notifyEngineMove could start the next think after moveNow and the demo would play on.
void NativeTextUI::endDemo() {
    {
        std::unique_lock lock(demoMutex);
        // The exchange and the setting of handing in notifyEngineMove share demoMutex: either that
        // method sees the demo ended and prompts, or handing is already true and is waited for
        // here. If the game's end has cleared the flag first, nothing is left to do.
        if (!demo.exchange(false)) return;
        demoDone.wait(lock, [this] { return !handing; });
    }
    // Called after the lock is released, since the move it forces may bring a notification that
    // takes demoMutex itself.
    engine.moveNow();
    engine.setPonder(ponderBeforeDemo.load());
}

// Matches one trimmed command and carries it out. Returns true when processCommand should see to
// the prompt. The order of the tests matters: exact words such as "tablestats" and "stats" must
// come before the prefixes "table" and "st" that would also match them, and move text is tried
// last.
bool NativeTextUI::runCommand(const std::string& command) {
    const std::string_view c = command;
    if (c == "#") {
        println("not in demo mode");
    } else if (c.empty()) {
        prompt();
        return false;
    } else if (c == "tablestats" || c == "ts") {
        println(engine.getTableString());
    } else if (c == "stats") {
        println(engine.getSeekerString());
    } else if (c == "moves") {
        println(engine.getLegalMovesString());
    } else if (c == "demo") {
        // Remembered so that endDemo or notifyResult can restore the user's setting; pondering
        // stays off while the engine plays both sides.
        ponderBeforeDemo.store(engine.doPonder());
        engine.setPonder(false);
        // Set before go, because the first move may be reported from another thread before go
        // returns, and notifyEngineMove must find the flag to hand the move on. A refused start
        // takes both settings back.
        demo.store(true);
        if (!engine.go()) {
            demo.store(false);
            engine.setPonder(ponderBeforeDemo.load());
            println("game has already ended");
        }
    } else if (c == "board" || c == "bd" || c == "b") {
        print("\n" + engine.getBoardString());
    } else if (c == "ansi") {
        const bool on = !Text::USE_ANSI.load();
        Text::USE_ANSI.store(on);
        println(std::string("ANSI sequences: ") + onOff(on));
    } else if (c == "cleartable" || c == "clear") {
        // The table may be cleared just while no search uses it, which is why the command is tied
        // to force mode.
        if (engine.isInForceMode()) {
            engine.clearTable();
            println("table cleared");
        } else {
            println("only allowed in force mode");
        }
    } else if (c == "pgn") {
        println("\n" + engine.getGameDesc());
    } else if (c == "help" || c == "h") {
        showHelp();
    } else if (startsWith(c, "tc")) {
        // The text starts behind "tc ", so "tc 40/9000" passes on "40/9000". Anything shorter than
        // four characters has no argument and shows the clock.
        if (c.size() < 4) {
            showTimeControl();
        } else {
            setTimeControl(c.substr(3));
        }
    } else if (startsWith(c, "engine")) {
        if (c.size() < 8) {
            println("you must specify a side for the engine");
        } else {
            setEngineToPlay(c.substr(7));
        }
    } else if (c == "showtime") {
        const bool on = !showTime.load();
        showTime.store(on);
        println(std::string("showing time:") + onOff(on));
    } else if (c == "new") {
        engine.newGame();
        engine.play(BLACK, false);  // leaves force mode: the engine answers the user's move
        print("\n" + engine.getBoardString());
    } else if (startsWith(c, "maxdepth") || startsWith(c, "sd")) {
        try {
            // "sd 12" is read from character 3 and "maxdepth 12" from character 9. A missing
            // number throws and ends in the same message as a wrong one. The depth printed is read
            // back from the engine.
            engine.setMaxDepth(intAfter(c, c[0] == 's' ? 3 : 9));
            println("maximum depth set to " + std::to_string(engine.getMaxDepth()));
        } catch (const std::exception&) {
            println("invalid depth given");
        }
    } else if (startsWith(c, "maxtime") || startsWith(c, "st")) {
        try {
            const int32_t t = intAfter(c, c[0] == 's' ? 3 : 8);
            // Widened before multiplying: 3000000 s is 3000000000 ms, which does not fit into 32
            // bits.
            engine.setMaxTime(int64_t{t} * 1000);
            println("maximum time set to " + std::to_string(t) + " s");
        } catch (const std::exception&) {
            println("invalid time given");
        }
    } else if (startsWith(c, "targettime") || startsWith(c, "tt")) {
        try {
            // Both spellings begin with 't', so the second letter tells "tt 5" (character 3) from
            // "targettime 5" (character 11).
            const int32_t t = intAfter(c, c[1] == 't' ? 3 : 11);
            engine.setTargetTime(int64_t{t} * 1000);
            println("target time set to " + std::to_string(t) + " s");
        } catch (const std::exception&) {
            println("invalid time given");
        }
    } else if (c == "info") {
        std::string s;
        s.append("force mode:   ").append(boolText(engine.isInForceMode())).append("\n");
        s.append("idle:         ").append(boolText(engine.isIdle())).append("\n");
        s.append("playing:      ").append(boolText(engine.isPlaying())).append("\n");
        s.append("pondering:    ").append(boolText(engine.isPondering())).append("\n");
        s.append("searching:    ").append(boolText(engine.isSearching())).append("\n");
        s.append("thinking:     ").append(boolText(engine.isThinking())).append("\n");
        s.append("user's turn:  ").append(boolText(engine.isUsersTurn()));
        println(s);
    } else if (c == "playother") {
        if (!engine.playOther()) println(NOT_NOW);
    } else if (c == "ponder") {
        engine.setPonder(!engine.doPonder());
        println(std::string("pondering: ") + onOff(engine.doPonder()));
    } else if (startsWith(c, "post")) {
        // Without a number this toggles posting and keeps the delay set earlier; with one it turns
        // posting on whatever its state was.
        if (c.size() < 6) {
            const bool on = !engine.doPost();
            engine.setPost(on);
            println(std::string("show thinking: ") + onOff(on));
        } else if (const std::optional<int32_t> x = Numbers::tryParseInt(c.substr(5))) {
            // Stored before posting is turned on, so a running search does not report with the old
            // delay.
            postSeconds.store(*x);
            println("show thinking: on (delayed " + std::to_string(*x) + "s)");
            engine.setPost(true);
        } else {
            println("invalid number of seconds");
        }
    } else if (c == "hint") {
        if (const std::optional<std::string> h = engine.getHint()) {
            println("my hint is " + Text::toBold(*h));
        } else {
            println("no hint available");
        }
    } else if (c == "showalloc") {
        const bool on = !showAlloc.load();
        showAlloc.store(on);
        println(std::string("show allocated time: ") + onOff(on));
    } else if (c == "showponder") {
        const bool on = !showPonder.load();
        showPonder.store(on);
        println(std::string("show pondering info: ") + onOff(on));
    } else if (c == "search" || c == "s") {
        engine.enterForceMode();
        {
            // The last report and the output flag are cleared before the search starts. Done
            // afterwards, this could wipe out what the worker had already reported.
            std::lock_guard lock(lcsrMutex);
            lcsr.reset();
        }
        causedOutput.store(false);
        println();
        engine.search();
        // A search that did not start, or has already ended, brings no prompt of its own.
        if (!engine.isSearching()) prompt();
        return false;
    } else if (startsWith(c, "setboard") || startsWith(c, "fen")) {
        // Skips "fen " or "setboard ". The length is checked first so that a missing position
        // gives a readable message.
        const size_t k = c[0] == 'f' ? 4 : 9;
        try {
            if (c.size() < k) throw InvalidArgumentError("missing position text");
            engine.setPosition(c.substr(k));
            print("\n" + engine.getBoardString());
        } catch (const std::exception& e) {
            println(std::string("cannot setup position: ") + e.what());
        }
    } else if (c == "flip") {
        engine.flipBoard();
        print("\n" + engine.getBoardString());
    } else if (startsWith(c, "table")) {
        resizeTable(command);
    } else if (c == "force") {
        engine.enterForceMode();
        println("entered force mode");
    } else if (c == "go") {
        if (engine.go()) {
            // A set-up position without a move for the engine has shown its result and the
            // prompt already.
            if (engine.isGameInProgress()) println();
            return false;
        }
        println(NOT_NOW);
    } else if (startsWith(c, "name")) {
        // "name " takes five characters, so at least six are needed for a name of one letter.
        if (c.size() < 6) {
            println("you have not given the user any name");
        } else if (engine.isUsersTurn()) {
            engine.setUserName(std::string(c.substr(5)));
            println("\n" + engine.getGameDesc());
        } else {
            println("you may not set name of the engine");
        }
    } else if (c == "?") {
        // On success the forced move is shown by notifyEngineMove, which brings the prompt too, so
        // none is asked for here.
        if (engine.moveNow()) return false;
        println("engine is not thinking ?!");
    } else if (c == "!") {
        // A stopped user search ends in notifyFinishedUserSearch, which prints the prompt.
        if (engine.isSearching() && engine.stopSearching()) return false;
        println("engine is not doing a user search ?!");
    } else if (startsWith(c, "round")) {
        try {
            engine.setRound(after(c, 6));
            println("\n" + engine.getGameDesc());
        } catch (const std::exception&) {
            println("no round given/round invalid");
        }
    } else if (startsWith(c, "event")) {
        try {
            engine.setEvent(std::string(after(c, 6)));
            println("\n" + engine.getGameDesc());
        } catch (const std::exception&) {
            println("no event given");
        }
    } else if (startsWith(c, "site")) {
        try {
            engine.setSite(std::string(after(c, 5)));
            println("\n" + engine.getGameDesc());
        } catch (const std::exception&) {
            println("no site given");
        }
    } else if (startsWith(c, "undo") || startsWith(c, "u ") || startsWith(c, "remove") ||
               startsWith(c, "redo") || startsWith(c, "r ")) {
        takeBack(command);
    } else if (Moves::looksLikeAMove(c)) {
        engine.makeUserMove(c);
    } else {
        println("unknown command: " + command);
    }
    return true;
}

// Handles "remove", counted in full moves, and "undo" and "redo", counted in half moves. A count
// must be positive; the number reported is what the engine really took back or replayed, which may
// be less than asked for.
void NativeTextUI::takeBack(const std::string& command) {
    const std::string_view c = command;
    if (startsWith(c, "remove")) {
        const std::optional<int32_t> m =
            c.size() > 7 ? Numbers::tryParseInt(c.substr(7)) : std::optional<int32_t>(1);
        // "remove 3" asks for 6 half moves. The product is 64 bits wide because 1500000000 * 2
        // exceeds 32 bits, and it is capped below. An unreadable count becomes 0 and is refused
        // with the negative ones.
        const int64_t plies = m ? int64_t{*m} * 2 : 0;
        if (plies <= 0) {
            println("invalid move count");
            return;
        }
        const int32_t k = engine.undoPlies(
            static_cast<int32_t>(std::min<int64_t>(plies, std::numeric_limits<int32_t>::max())));
        println("undone " + std::to_string(k / 2) + " full moves:\n\n" + engine.getBoardString());
        return;
    }
    // Half moves: the short forms "u N" and "r N", or the words with an optional count.
    const bool redo = c[0] == 'r';
    const size_t word = 4;  // "redo" and "undo"
    std::optional<int32_t> n = 1;
    // "u 4" is read from character 2 and "undo 4" from character 5. The bare word keeps the
    // default of 1, while an unreadable number empties n and is refused.
    if (c.size() > 1 && c[1] == ' ') {
        n = Numbers::tryParseInt(c.substr(2));
    } else if (c.size() > word + 1) {
        n = Numbers::tryParseInt(c.substr(word + 1));
    }
    if (!n || *n <= 0) {
        println("invalid half move count");
        return;
    }
    const int32_t k = redo ? engine.redoPlies(*n) : engine.undoPlies(*n);
    println((redo ? "redone " : "undone ") + std::to_string(k) + " half moves:\n\n" +
            engine.getBoardString());
}

void NativeTextUI::resizeTable(const std::string& command) {
    if (command.size() < 7) {
        println("you must specify a table size in slots");
        return;
    }
    int64_t slots;
    // Reading and resizing have separate try blocks so that a mistyped size and a failed resize
    // give different messages.
    try {
        slots = Tarnvale::readSlots(std::string_view(command).substr(6));
    } catch (const std::exception&) {
        println("invalid table size");
        return;
    }
    try {
        // The same cap as the command line's: at most half of the physical memory.
        engine.resizeTable(Tarnvale::fitToMemory(slots, physicalMemory()));
    } catch (const std::exception& e) {
        println(std::string("could not resize table: ") + e.what());
        return;
    }
    // Asked for again because the count can end up smaller than typed: fitToMemory may cap it and
    // Table::resize halves it while memory is lacking. The difference from slots adds the remark
    // below.
    const int32_t now = engine.getTableSizeInSlots();
    std::string s = "resized table to " + Text::chunk(now) + " slots (" +
                    Text::toSuffix2(engine.getTableSizeInBytes()) + "B) ";
    if (now != slots) s += "[resized to fit into memory]";
    println(s);
}

uint64_t NativeTextUI::physicalMemory() const {
    return Tarnvale::physicalMemory();
}

void NativeTextUI::setEngineToPlay(std::string_view side) {
    // The engine starts no think here, also when its side is to move: "go" does.
    if (side == "white") {
        engine.play(WHITE, false);
        println("engine plays white");
    } else if (side == "black") {
        engine.play(BLACK, false);
        println("engine plays black");
    } else if (side == "none") {
        // -1 stands for no side, so the engine answers for neither colour.
        engine.play(-1, false);
        println("engine plays neither color");
    } else {
        println("invalid side for engine");
    }
}

void NativeTextUI::setTimeControl(std::string_view description) {
    try {
        // A text that createInstance refuses throws before the engine is called, so the clock in
        // use stays in place.
        engine.setTimeControl(TimeControl::createInstance(description));
        const std::shared_ptr<TimeControl> tc = engine.getTimeControl();
        println("set time control: " + tc->getName() + " " + tc->toString());
    } catch (const std::exception& e) {
        println(std::string("time control invalid: ") + e.what());
    }
}

void NativeTextUI::showTimeControl() {
    // The shared pointer keeps this clock alive even if another one is set meanwhile. Each reading
    // locks the clock separately, so with a clock running the values below belong to slightly
    // different moments.
    const std::shared_ptr<TimeControl> tc = engine.getTimeControl();
    // Parentheses are needed: with braces this would be a string of two characters, code 1 and the
    // newline.
    std::string s(1, '\n');
    s.append(tc->getName()).append(" ").append(tc->toString()).append("\n\n");
    s += "white's clock: " + Text::time(tc->getTimeLeft(WHITE), false) + " (used " +
         Text::time(tc->getTimeUsed(WHITE), false) + ")\n";
    s += "black's clock: " + Text::time(tc->getTimeLeft(BLACK), false) + " (used " +
         Text::time(tc->getTimeUsed(BLACK), false) + ")";
    println(s);
}

// ---- notifications

void NativeTextUI::notifySearchResults(const SearchResults& results) {
    // After "post 5" rows appear from 5000 ms on. The flag records that a row was shown, so the
    // end of a user search need not repeat one.
    if (results.getTime() >= int64_t{postSeconds.load()} * 1000) {
        causedOutput.store(true);
        println(resultRow(results));
    }
    // Kept even when the row was held back by the delay. Reports from the middle of an iteration
    // are not stored, so lcsr holds a finished depth.
    if (results.isPlyCompleted()) {
        std::lock_guard lock(lcsrMutex);
        lcsr = results;
    }
}

void NativeTextUI::notifyFinishedUserSearch() {
    std::optional<SearchResults> last;
    {
        std::lock_guard lock(lcsrMutex);
        // Copied under the lock so that formatting, which calls the engine, and printing run
        // without it.
        last = lcsr;
    }
    std::string s;
    // A search shorter than the posting delay has shown nothing: with "post 10" and a search of 3
    // s, the last completed iteration is printed here. Otherwise an empty line closes the rows.
    if (!causedOutput.load() && last) s = resultRow(*last) + "\n";
    println(s);
    prompt();
}

void NativeTextUI::notifyResult(const Result& result) {
    println("\nresult " + result.toString() + " {" + result.getReason() + "}\n");
    prompt();
    // The exchange lets either this method or endDemo see the flag set, so the ponder setting is
    // restored once.
    if (demo.exchange(false)) engine.setPonder(ponderBeforeDemo.load());
}

void NativeTextUI::notifyEngineMove(const std::string& san, const std::string&) {
    if (quit.load()) return;
    std::string s;
    if (engine.doPost()) s += "\n";
    // The move has already been played, so the side to move is the opponent: black to move means
    // white made it.
    if (demo.load()) s += Text::toBold(engine.getSide() == BLACK ? "white: " : "black: ");
    s += "my move is " + Text::toBold(san) + "\n\n" + engine.getBoardString();
    println(s);

    bool handOn;
    {
        std::lock_guard lock(demoMutex);
        // The flag is read and handing is set in one locked step, so endDemo cannot clear the flag
        // between the two and miss this hand-over.
        handOn = demo.load();
        handing = handOn;
    }
    if (!handOn) {
        prompt();
        return;
    }
    // The other side's move comes from an empty table: nothing runs while it is cleared.
    try {
        if (engine.isGameInProgress()) engine.stopSearching();
        engine.clearTable();
        // The side to move becomes the engine's side and its think starts at once, which leads
        // back to this method with the next move until the game or the demo ends.
        if (engine.isGameInProgress()) engine.play(engine.getSide(), true);
    } catch (const std::exception& e) {
        println(std::string("error: ") + e.what());
    }
    {
        std::lock_guard lock(demoMutex);
        handing = false;
    }
    demoDone.notify_all();
}

void NativeTextUI::notifyPonderingOn(const std::string& move) {
    if (!showPonder.load()) return;
    println("[engine: pondering on " + Text::toBold(move) + "]");
    // Printing has pushed the standing prompt away while the user may be typing a move, so it is
    // shown again.
    prompt();
}

void NativeTextUI::notifyNotYourTurn(const std::string&) {
    // No prompt is asked for: this arrives inside makeUserMove on the input thread, and
    // processCommand decides about the prompt afterwards. The two refusals below work the same
    // way.
    println("you cannot move now because it's the engine's turn");
}

void NativeTextUI::notifyIllegalMove(const std::string& move, const std::string& reason) {
    println("'" + move + "' refused: " + reason);
}

void NativeTextUI::notifyCannotMoveGameOver(const std::string&) {
    println("game is already over\n\n" + engine.getGameDesc());
}

void NativeTextUI::notifyAllocatedTime(int64_t targetMs, int64_t maxMs) {
    if (!showAlloc.load()) return;
    println("allocated (" + Text::time(targetMs, true) + "/" + Text::time(maxMs, true) + ")");
}

// Nothing is shown for an accepted move: the display of the engine's reply brings the board and
// the prompt.
void NativeTextUI::notifyAcceptedUserMove() {}

}  // namespace tarnvale
