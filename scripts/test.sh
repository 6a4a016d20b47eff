#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests, the page in headless Chromium, the
# VST3 plug-in in a test host and the editor's web view. Tests that open windows run on
# a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

mkdir -p "$root/test-artifacts"
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 600 --parallel "$(nproc)" "$@"
