#!/usr/bin/env bash
# Input wait in real games: from xboard debug files (-debug -engineDebugOutput 1), the ms from each
# move xboard sends Tarnvale on its turn (a move right after `time`/`otim`) to Tarnvale's first
# reaction to it: a thinking line or its move, whichever comes first (its `time -> ` line answers
# the `time` line before the move, so it does not count).
# A move that gets no reaction before xboard ends the game (result, force, new, quit) is left out.
# Prints a line per file when given several, then the count, median, p90 (nearest rank) and max.
# Usage: tests/gui/input_wait.sh DEBUGFILE...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 DEBUGFILE..." >&2; exit 2; }

# One wait a line, in ms, for one file.
waits() {
  awk -v file="$1" '
    match($0, /^[0-9]+ [<>](first|second) *: ?/) {
      ms = $1 + 0
      dir = substr($0, RSTART + length($1) + 1, 1)
      prog = $2; sub(/^[<>]/, "", prog); sub(/:.*/, "", prog)
      text = substr($0, RLENGTH + 1)
      if (dir == "<" && text ~ /^feature .*myname="Tarnvale/) ours = prog
      if (prog != ours) next
      if (dir == ">") {
        if (after_otim && text ~ /^(usermove )?[a-h][1-8][a-h][1-8][nbrq]?$/) sent = ms
        else if (text ~ /^(result|force|new|quit)( |$)/) sent = -1
        after_otim = text ~ /^otim /
      } else if (sent >= 0 && text ~ /^(-?[0-9]+ +-?[0-9]+ |move )/) {
        print ms - sent
        sent = -1
      }
    }
    END { if (ours == "") { print file ": no Tarnvale found" > "/dev/stderr"; exit 1 } }
  ' sent=-1 "$1"
}

# Reads waits, one a line; prints the summary after the given label.
summary() {
  sort -n | awk -v label="$1" '
    NF { w[++n] = $1 }
    END {
      if (n == 0) { print label ": no moves"; exit }
      printf "%s: %d moves, median %d ms, p90 %d ms, max %d ms\n", label, n,
        w[int((n + 1) / 2)], w[int((9 * n + 9) / 10)], w[n]
    }'
}

all=$(mktemp)
trap 'rm -f "$all"' EXIT
for f in "$@"; do
  one=$(waits "$f")
  [ $# -eq 1 ] || summary "$f" <<<"$one"
  [ -z "$one" ] || echo "$one" >>"$all"
done
summary "input wait" <"$all"
