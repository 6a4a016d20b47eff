#!/usr/bin/env bash
# Builds what can run under AddressSanitizer and UndefinedBehaviorSanitizer (the unit tests,
# the VST3 host tests with the plug-in they load, and the render tool) as a Debug build in
# build-sanitize/, JUCE included, and runs their tests. The first sanitizer report ends the
# program, and so does a failed JUCE assertion, so each fails the test that caused it.
# Left out: the audio-thread test (it replaces the allocation functions, as AddressSanitizer
# does), and everything that opens the web view or a browser. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tolvane_unit_tests tolvane_hostile_input_tests \
    tolvane_host_tests tolvane_host_hostile_tests tolvane_no_display_host tolvane_render

# No suppressions: every report is a fault to fix. handle_abort prints the stack of an
# aborting JUCE assertion.
# intercept_tls_get_addr=0: GCC 12's runtime cannot tell this glibc's layout of a loaded
# module's thread-local block ("__tls_get_addr: Can't guess glibc version") and its leak check
# then crashed at exit in the host tests, depending on where the plug-in's block landed.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:handle_abort=1:check_initialization_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --timeout 600 --parallel "$(nproc)" "$@"
