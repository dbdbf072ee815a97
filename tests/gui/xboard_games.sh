#!/usr/bin/env bash
# Real-GUI games: the built engine plays Fairy-Max through xboard on a virtual X display, one game
# with each colour, pondering on, 10 s and 1 s a move (the engine reads one line every 100 ms,
# so each move costs it 0.2 s of input; an increment keeps its clock alive in long games).
# Decided games are adjudicated early to keep the run short. Fails when a game does not finish, on an illegal
# move or a refused command in xboard's debug file, on a loss on time of ours and on a crash.
# The PGN and the debug file stay in $GAMES_DIR (default: <build>/xboard-games).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build}
ENGINE=$(realpath "$BUILD/tarnvale")
DIR=$(realpath -m "${GAMES_DIR:-$BUILD/xboard-games}")
TC=${GAMES_TC:-0:10}
INC=${GAMES_INC:-1}
export PATH="$PATH:/usr/games"

for tool in xboard Xvfb fairymax; do
  command -v "$tool" >/dev/null || { echo "xboard games: $tool is missing" >&2; exit 1; }
done
[ -x "$ENGINE" ] || { echo "xboard games: no engine at $ENGINE" >&2; exit 1; }

mkdir -p "$DIR"
rm -f "$DIR/games.pgn" "$DIR/xboard.debug" "$DIR/xboard.out" "$DIR/xvfb.log"

# A display number nobody uses.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$DIR/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

status=0
(cd "$DIR" && DISPLAY=":$n" timeout 400 xboard -fcp "$ENGINE" -fd "$DIR" -scp fairymax \
  -mg 2 -tc "$TC" -inc "$INC" -sgf games.pgn -xexit -noGUI -ponderNextMove true \
  -debug -nameOfDebugFile xboard.debug -testLegality true -autoCallFlag true \
  -adjudicateLossThreshold -800 -adjudicateDrawMoves 100 >xboard.out 2>&1) || status=$?

fail() {
  echo "xboard games: $*" >&2
  echo "xboard games: the PGN and the debug file are in $DIR" >&2
  exit 1
}

[ "$status" -eq 0 ] || fail "xboard ended with status $status"
[ -s "$DIR/games.pgn" ] || fail "no games were saved"

# Results with their termination comments, one line a game: white, black, result, comment.
summary=$(awk '
  function emit() {
    c = ""
    if (match(m, /\{[^{}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/)) c = substr(m, RSTART, RLENGTH)
    print w "|" b "|" r "|" c
  }
  /^\[Event / { if (r != "") emit(); w = b = r = m = "" }
  /^\[White "/ { w = substr($0, 9, length($0) - 10) }
  /^\[Black "/ { b = substr($0, 9, length($0) - 10) }
  /^\[Result "/ { r = substr($0, 10, length($0) - 11) }
  /^[^[]/ { m = m " " $0 }
  END { if (r != "") emit() }
' "$DIR/games.pgn")
echo "$summary" | sed 's/^/xboard games: /'

games=$(echo "$summary" | grep -c . || true)
[ "$games" -ge 2 ] || fail "$games game(s) finished, 2 expected"
white=$(echo "$summary" | grep -c '^Tarnvale' || true)
black=$(echo "$summary" | grep -c '^[^|]*|Tarnvale' || true)
[ "$white" -ge 1 ] && [ "$black" -ge 1 ] || fail "Tarnvale did not play both colours"

while IFS='|' read -r w b r c; do
  [ "$r" != "*" ] || fail "unfinished game: $w - $b $c"
  case "$c" in
    *[Ii]llegal* | *[Ii]nvalid* | *exit* | *[Cc]rash* | *[Ff]orfeit* | *[Ee]rror* | *[Ff]alse*)
      fail "$w - $b: $c" ;;
  esac
  if [[ "$c" == *"on time"* ]]; then
    # Our loss on time: the side that loses is the one not named as the winner.
    if { [[ "$w" == Tarnvale* ]] && [ "$r" = "0-1" ]; } || { [[ "$b" == Tarnvale* ]] && [ "$r" = "1-0" ]; }; then
      fail "Tarnvale lost on time: $w - $b $r $c"
    fi
  fi
done <<<"$summary"

# What the engine answered: a refused move or command is a protocol fault.
if grep -nE '^[0-9]+ <first *: *(Illegal move|Error|tellusererror|error)' "$DIR/xboard.debug" >&2; then
  fail "the engine refused a command"
fi
if grep -niE 'illegal move|invalid move' "$DIR/xboard.debug" | grep -vE '^[0-9]+:[0-9]+ [<>]second' >&2; then
  fail "xboard reports an illegal move"
fi
if grep -niE 'exited unexpectedly|program (crashed|died)|broken pipe' "$DIR/xboard.debug" "$DIR/xboard.out" >&2; then
  fail "a program ended unexpectedly"
fi
echo "xboard games: passed"
