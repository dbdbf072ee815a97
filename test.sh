#!/usr/bin/env bash
# Builds everything and runs the test suite (the "slow" label is left out; pass -L slow to run it).
set -euo pipefail
cd "$(dirname "$0")"
BUILD=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$(nproc)"
if [ $# -eq 0 ]; then set -- -LE slow; fi
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
