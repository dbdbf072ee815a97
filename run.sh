#!/usr/bin/env bash
# Builds the engine (as needed) and runs it; arguments go to the engine.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target tarnvale >/dev/null
exec "$BUILD/tarnvale" "$@"
