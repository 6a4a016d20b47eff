#!/usr/bin/env bash
# Starts the standalone program on the X display of the test run, with no audio device and
# a HOME of its own, checks that it stays up for a few seconds with its window open, then
# asks it to quit and checks that it shuts down cleanly, without a crash or a core dump.
#
# The quit request is SIGINT, which the program takes as it takes SIGTERM and SIGHUP: it
# quits as closing its window does (the sound saved; windows, editor and processor deleted).
# tests/e2e/StandaloneProgramTest.cpp checks each signal and what is kept.
#
# With a second argument, the program's settings file holds a hostile state block first
# (named as in tests/fixtures/HostileXml.h), which the program restores at start: it must
# start all the same.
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

if [ -n "${2:-}" ]; then
    mkdir -p "$HOME/.config"
    /usr/bin/python3 - "$2" "$HOME/.config/Tolvane Delay.settings" <<'EOF' || { echo "no such fixture: $2"; exit 1; }
import struct, sys

texts = {
    "ProcessingInstructionThenText": "<TolvaneDelay><?pi x?>text</TolvaneDelay>",
    "Nested100000Closed": "<TolvaneDelay>" + "<a>" * 100000 + "</a>" * 100000 + "</TolvaneDelay>",
}
text = texts[sys.argv[1]].encode()
block = b"VC2!" + struct.pack("<i", len(text)) + text + b"\0"

# JUCE's own base64 (MemoryBlock::toBase64Encoding): the size, a dot, then the bytes as a
# little-endian bit stream in 6-bit groups over its own alphabet.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
chars = []
for start in range(0, len(block), 3):
    value = int.from_bytes(block[start:start + 3], "little")
    chars += [table[(value >> shift) & 63] for shift in range(0, 24, 6)]
encoded = "%d.%s" % (len(block), "".join(chars[:(len(block) * 8 + 5) // 6]))

with open(sys.argv[2], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' % encoded)
EOF
    echo "settings file holds the state block $2"
fi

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
