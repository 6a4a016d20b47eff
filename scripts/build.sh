#!/usr/bin/env bash
# Configures and builds into build/ (a Release build by default). With target names as
# arguments it builds only those (and what they need); without, everything: plug-in,
# standalone program, tests and benchmarks. Assumes scripts/setup.sh has run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOLVANE_BUILD_TYPE:-Release}" >/dev/null
targets=()
[ "$#" -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
