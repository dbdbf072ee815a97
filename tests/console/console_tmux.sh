#!/usr/bin/env bash
# Plays a short game against the console front end in a real terminal: tmux runs "tarnvale -T",
# the keys are typed with send-keys and the screen is read back with capture-pane.
# Usage: tests/console/console_tmux.sh path/to/tarnvale
set -euo pipefail

bin=$(realpath "${1:?usage: $0 path/to/tarnvale}")
command -v tmux >/dev/null || { echo "console test: tmux is not installed" >&2; exit 1; }

work=$(mktemp -d)
sock="tarnvale-console-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tm capture-pane -p -J -S - -t console; }

# Waits until the screen shows the pattern (an extended regular expression).
await() {
  local pattern=$1 limit=${2:-60}
  for ((i = 0; i < limit * 10; i++)); do
    if screen | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  echo "console test: timed out waiting for /$pattern/; the screen:" >&2
  screen >&2
  exit 1
}

type_line() {
  tm send-keys -t console -l -- "$1"
  tm send-keys -t console Enter
}

# The exit status goes to a file; the pane stays so that the last screen can be read.
tm new-session -d -s console -x 100 -y 50 \
  "'$bin' -T; echo \$? > '$work/status'; sleep 600"
tm set-option -t console history-limit 5000 >/dev/null

await "enter 'help' for a list of available commands"
await "10:00 white> $"
type_line "sd 3"
await "maximum depth set to 3"
type_line "e4"
await "my move is [A-Za-z][A-Za-z0-9=+#-]*"
await "white> $"
type_line "hint"
await "my hint is |no hint available"
type_line "undo"
await "undone 1 half moves:"
type_line "tc"
await "white's clock: "
type_line "info"
await "user's turn:  (true|false)"
type_line "quit"
await "^bye"
for ((i = 0; i < 100; i++)); do
  [ -s "$work/status" ] && break
  sleep 0.1
done

shown=$(screen)
fail() {
  echo "console test: $1; the screen:" >&2
  echo "$shown" >&2
  exit 1
}
grep -q -- "    a   b   c   d   e   f   g   h" <<<"$shown" || fail "no board drawn"
grep -q -- "  +---+---+---+---+---+---+---+---+" <<<"$shown" || fail "no board frame"
grep -Eq -- "^sudden death 600$" <<<"$shown" || fail "no time control shown"
grep -Eq -- "my move is [NBRQK]?[a-h]?[1-8]?x?[a-h][1-8]" <<<"$shown" || fail "no move in SAN"
status=$(cat "$work/status" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "exit status $status, not 0"
echo "console test: passed"
