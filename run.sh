#!/usr/bin/env bash
# Builds the engine (as needed) and runs it; arguments go to the engine. Its standard output is
# the engine's (the xboard protocol), so whatever the build prints goes to stderr or nowhere.
# cmake and a C++ compiler are installed first when missing and allowed (tools/need-packages.sh).
# JOBS sets the build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
# A GUI may interrupt an engine that starts slowly (xboard does when the build keeps its features
# waiting): the build goes on. Ctrl-C in a terminal still stops it, through the build's processes.
trap ':' INT
tools/need-packages.sh run.sh cmake g++ make
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTARNVALE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target tarnvale >/dev/null
exec "$BUILD/tarnvale" "$@"
