#!/usr/bin/env bash
# Builds everything and runs the test suite (the "slow" label is left out; pass -L slow to run it).
# cmake, a C++ compiler, GoogleTest and Google Benchmark are installed first when missing and
# allowed (tools/need-packages.sh). JOBS sets the build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
tools/need-packages.sh test.sh cmake g++ make libgtest-dev libbenchmark-dev
BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DTARNVALE_TESTS=ON ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$JOBS"
if [ $# -eq 0 ]; then set -- -LE slow; fi
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" "$@"
