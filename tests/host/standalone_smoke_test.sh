#!/usr/bin/env bash
# Starts the standalone program on the X display of the test run, with no audio device and
# a HOME of its own, checks that it stays up for a few seconds with its window open, then
# asks it to quit and checks that it shuts down cleanly, without a crash or a core dump.
#
# The quit request is SIGINT: a JUCE program catches it and quits through its normal
# shutdown (windows, editor and processor deleted, settings saved). SIGTERM it does not
# catch, so that would only test the kernel ending the process.
set -uo pipefail

program="$(realpath -e "$1")" || { echo "no such program: $1"; exit 1; }
[ -x "$program" ] || { echo "not an executable: $program"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cd "$tmp"
ulimit -c unlimited 2>/dev/null || true
"$program" >"$tmp/out.log" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$tmp/out.log"
    kill -KILL "$pid" 2>/dev/null
    exit 1
}

# Wait for the window, then keep watching until five seconds have passed.
window=""
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
    [ -n "$window" ] || window="$(xdotool search --pid "$pid" --name "Tolvane Delay" 2>/dev/null | head -n 1)"
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
[ -n "$window" ] || fail "no window named \"Tolvane Delay\""
echo "window $window: $(xdotool getwindowname "$window")"

kill -INT "$pid"
status=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
    sleep 0.1
done
[ -n "$status" ] || fail "still running 10 s after SIGINT"
[ "$status" -eq 0 ] || fail "exit status $status after SIGINT"
compgen -G "$tmp/core*" >/dev/null && fail "core dump"
echo "standalone: 1 passed, 0 failed"
