#!/usr/bin/env bash
# Real-GUI games: the built engine plays HoiChess through xboard on a virtual X display, one game
# with each colour, pondering on, 10 s and 1 s a move. Decided games are adjudicated early to keep
# the run short. The input wait of the games (tests/gui/input_wait.sh) is printed at the end.
#
# Each game is an xboard run of its own, Tarnvale being xboard's first program (White) in one and
# its second program (Black) in the other. Faults are told apart by the program xboard names:
# - a fault of ours fails the run at once: an illegal move or a refused command in xboard's debug
#   file, a forfeit or a loss on time of ours, Tarnvale dying or not taking input; so does a game
#   xboard does not finish;
# - when the opponent dies or stops taking input (xboard cannot write to it or read from it, or it
#   exits), or forfeits, the game is played again, three tries in all; failing the third time, the
#   opponent fails the run. (xboard does not notice an opponent that dies while thinking on its
#   move: that one loses on time, and the game counts.)
# Overrides: GAMES_ENGINE (our side's program), GAMES_OPPONENT (the opponent's command line),
# GAMES_TC and GAMES_INC (the clock), GAMES_TIMEOUT (wall-clock seconds a game may take).
#
# xboard's system settings file has it read ~/.xboardrc before its command line and save its
# settings there on exit. Here it saves nothing (or else into the games directory), and every
# setting the games and the checks depend on is stated on the command line, so a user's
# ~/.xboardrc neither changes the games nor is changed by them; the run checks that it is the same
# byte for byte afterwards (or still absent).
# The PGNs and debug files stay in $GAMES_DIR (default: <build>/xboard-games), one set a try.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build}
ENGINE=$(realpath -m "${GAMES_ENGINE:-$BUILD/tarnvale}")
OPPONENT=${GAMES_OPPONENT:-hoichess -x}
DIR=$(realpath -m "${GAMES_DIR:-$BUILD/xboard-games}")
TC=${GAMES_TC:-0:10}
INC=${GAMES_INC:-1}
LIMIT=${GAMES_TIMEOUT:-300}
TRIES=3
export PATH="$PATH:/usr/games"

read -r -a opponent_words <<<"$OPPONENT"
for tool in xboard Xvfb "${opponent_words[0]}"; do
  command -v "$tool" >/dev/null || { echo "xboard games: $tool is missing" >&2; exit 1; }
done
[ -x "$ENGINE" ] || { echo "xboard games: no engine at $ENGINE" >&2; exit 1; }

mkdir -p "$DIR"
rm -f "$DIR"/game[12]-*.pgn "$DIR"/game[12]-*.debug "$DIR"/game[12]-*.out \
  "$DIR/games.pgn" "$DIR/xvfb.log" "$DIR/xboard.settings"

# xboard expands ~ from the password database, not from $HOME.
home=$(getent passwd "$(id -u)" | cut -d: -f6 || true)
rc="${home:-$HOME}/.xboardrc"
rc_before=$(mktemp)
rc_existed=false
if [ -e "$rc" ]; then cp "$rc" "$rc_before"; rc_existed=true; fi

# A display number nobody uses.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$DIR/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$rc_before"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

settings=(
  # Settings: none saved; a save would go to the games directory, not to ~/.xboardrc.
  -saveSettingsOnExit false -saveSettingsFile "$DIR/xboard.settings"
  # The game: standard chess from the start, no GUI book, one game, pondering on.
  -variant normal -usePolyglotBook false -mg 1 -ponderNextMove true
  # The clocks, the same for both, and flags called.
  -tc "$TC" -inc "$INC" -timeOddsMode 0 -firstTimeOdds 1 -secondTimeOdds 1
  -firstNPS -1 -secondNPS -1 -autoCallFlag true
  # The rules xboard enforces, the claims it verifies, its draw rules and adjudications.
  -testLegality true -testClaims true -checkMates true -materialDraws true -trivialDraws false
  -ruleMoves 51 -repeatsToDraw 6 -adjudicateLossThreshold -800 -adjudicateDrawMoves 100
  -firstScoreAbs false -secondScoreAbs false
  # What is written: PGN with the engines' comments, all engine output in the debug file.
  -oldSaveStyle false -pgnExtendedInfo true -debug -engineDebugOutput 1
  -noGUI -xexit
)

# One game a line from a PGN file: white, black, result, the comment that ends the game.
summarize() {
  awk '
    function emit() {
      c = ""
      if (match(m, /\{[^{}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/)) c = substr(m, RSTART, RLENGTH - length(r))
      sub(/ *$/, "", c)
      print w "|" b "|" r "|" c
    }
    /^\[Event / { if (r != "") emit(); w = b = r = m = "" }
    /^\[White "/ { w = substr($0, 9, length($0) - 10) }
    /^\[Black "/ { b = substr($0, 9, length($0) - 10) }
    /^\[Result "/ { r = substr($0, 10, length($0) - 11) }
    /^[^[]/ { m = m " " $0 }
    END { if (r != "") emit() }
  ' "$1"
}

# What xboard reports about one of its programs (first or second): it could not be started, written
# to or read from, it exited, it made an illegal move or rejected one. One line a fault.
program_faults() {
  local base=$1 program=$2
  cat "$base.debug" "$base.out" 2>/dev/null | grep -oE \
    "(Error (writing to|reading from)|Failed to start) $program chess program|Error: $program chess program \([^)]*\) exited unexpectedly|Illegal move \"[^\"]*\" (\(rejected by $program chess program\)|from $program machine)" |
    sort -u || true
}

fail() {
  echo "xboard games: $*" >&2
  echo "xboard games: the PGNs and the debug files are in $DIR" >&2
  rc_check || true
  exit 1
}

rc_check() {
  if $rc_existed; then
    cmp -s "$rc_before" "$rc" || { echo "xboard games: $rc was changed" >&2; return 1; }
  else
    [ ! -e "$rc" ] || { echo "xboard games: $rc was created" >&2; return 1; }
  fi
}

# play <game> <first|second>: plays the game with Tarnvale as xboard's first or second program,
# trying again while the opponent fails. Appends the game to games.pgn.
play() {
  local game=$1 ours=$2 theirs first second colour
  if [ "$ours" = first ]; then
    theirs=second first=$ENGINE second=$OPPONENT colour=White
  else
    theirs=first first=$OPPONENT second=$ENGINE colour=Black
  fi
  local try base status ours_faults theirs_faults w b r c line
  for try in $(seq "$TRIES"); do
    base="$DIR/game$game-$try"
    status=0
    (cd "$DIR" && DISPLAY=":$n" timeout -k 10 "$LIMIT" xboard "${settings[@]}" \
      -fcp "$first" -fd "$DIR" -scp "$second" -sd "$DIR" \
      -sgf "$base.pgn" -nameOfDebugFile "$base.debug" >"$base.out" 2>&1) || status=$?

    w="" b="" r="" c=""
    if [ -s "$base.pgn" ]; then IFS='|' read -r w b r c < <(summarize "$base.pgn" | tail -n 1) || true; fi

    ours_faults=$(program_faults "$base" "$ours")
    theirs_faults=$(program_faults "$base" "$theirs")
    # What Tarnvale answered: a refused move or command is a protocol fault.
    line=$(grep -E "^[0-9]+ <$ours *: *(Illegal move|Error|tellusererror|error)" "$base.debug" 2>/dev/null || true)
    [ -z "$line" ] || ours_faults+=$'\n'"refused a command: $line"
    # Any other report of an illegal move, except in what the opponent reads and writes and in the
    # result xboard sends (a forfeit is judged by the game's result below).
    line=$(grep -iE 'illegal move|invalid move' "$base.debug" 2>/dev/null |
      grep -vE "^[0-9]+ ([<>]$theirs *:|>$ours *: *result )|^(GameEnds|GE)\(|(rejected by|from) $theirs " || true)
    [ -z "$line" ] || ours_faults+=$'\n'"xboard reports an illegal move: $line"
    # A game ended by a fault: the loser is at fault, or we are when nobody lost.
    case "$c" in
      *[Ii]llegal* | *[Ii]nvalid* | *exit* | *[Cc]rash* | *[Ff]orfeit* | *[Ee]rror* | *[Ff]alse*)
        if { [ "$colour" = White ] && [ "$r" = 1-0 ]; } || { [ "$colour" = Black ] && [ "$r" = 0-1 ]; }; then
          theirs_faults+=$'\n'"$c"
        else
          ours_faults+=$'\n'"$w - $b $r $c"
        fi ;;
    esac
    if [[ "$c" == *"on time"* ]] &&
      { { [ "$colour" = White ] && [ "$r" = 0-1 ]; } || { [ "$colour" = Black ] && [ "$r" = 1-0 ]; }; }; then
      ours_faults+=$'\n'"lost on time: $w - $b $r $c"
    fi
    ours_faults=$(sed '/^$/d' <<<"$ours_faults")
    theirs_faults=$(sed '/^$/d' <<<"$theirs_faults")

    if [ -n "$ours_faults" ]; then
      fail "game $game: Tarnvale ($colour, xboard's $ours program) failed:"$'\n'"$ours_faults"
    fi
    if [ -n "$theirs_faults" ]; then
      echo "xboard games: game $game, try $try: the opponent ($OPPONENT, xboard's $theirs program) failed:" \
        "$(paste -sd ';' <<<"$theirs_faults")"
      if [ "$try" -lt "$TRIES" ]; then
        echo "xboard games: game $game: playing it again"
        continue
      fi
      fail "game $game: the opponent ($OPPONENT) failed in all $TRIES tries; Tarnvale is not at fault"
    fi

    [ "$status" -ne 124 ] || fail "game $game: xboard did not end the game within $LIMIT s"
    [ "$status" -eq 0 ] || fail "game $game: xboard ended with status $status, no program at fault"
    [ -n "$r" ] || fail "game $game: no game was saved"
    [ "$r" != "*" ] || fail "game $game: unfinished game: $w - $b $c"
    local name=$w
    [ "$colour" = White ] || name=$b
    [[ "$name" == Tarnvale* ]] || fail "game $game: $colour is \"$name\", not Tarnvale"
    echo "xboard games: game $game: $w - $b $r $c"
    cat "$base.pgn" >>"$DIR/games.pgn"
    return 0
  done
}

play 1 first
play 2 second
rc_check || fail "xboard changed the user's settings"
tests/gui/input_wait.sh "$DIR"/game[12]-*.debug | tail -n 1 | sed 's/^/xboard games: /' || true
echo "xboard games: passed"
