#!/usr/bin/env bash
# tools/need-packages.sh on a PATH without apt-get, cmake or tmux: it stops with one line on
# stderr naming what is missing, prints nothing on stdout, and is silent when all is there.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/need-packages.sh"
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in bash env id; do ln -s "$(command -v "$tool")" "$bin/$tool"; done

failures=0
# expect STATUS STDERR ARGS...: runs the script on the bare PATH
expect() {
  local status=$1 err=$2 out got_err got_status=0
  shift 2
  out=$(PATH="$bin" "$bin/bash" "$script" "$@" 2>"$bin/err") || got_status=$?
  got_err=$(<"$bin/err")
  if [ "$got_status" != "$status" ] || [ "$got_err" != "$err" ] || [ -n "$out" ]; then
    echo "FAIL: need-packages.sh $*"
    echo "  status $got_status (expected $status), stdout '$out' (expected none)"
    echo "  stderr '$got_err'"
    echo "  expected '$err'"
    failures=$((failures + 1))
  fi
}

if [ "$(id -u)" -eq 0 ]; then apt="apt-get"; else apt="sudo apt-get"; fi
expect 1 "t: CMake is missing: install cmake (e.g. $apt install -y cmake)" t cmake
expect 1 "t: CMake and tmux are missing: install cmake tmux (e.g. $apt install -y cmake tmux)" \
  t cmake tmux
expect 1 "t: CMake, tmux and make are missing: install cmake tmux make (e.g. $apt install -y cmake tmux make)" \
  t cmake tmux make
CXX="$bin/bash" expect 0 "" t g++
expect 2 "t: tools/need-packages.sh does not know the package 'cmak'" t cmak

if [ "$failures" -gt 0 ]; then echo "$failures failed"; exit 1; fi
echo "need-packages.sh: all cases passed"
