#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. The X server picks a free display number
# itself (-displayfd), so any number of these can start at the same time, which xvfb-run -a
# cannot promise. TOLVANE_SCREEN sets the screen's size and depth (1280x1024x24 unless set).
set -uo pipefail

tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "${TOLVANE_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT

for _ in $(seq 1 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
    sleep 0.1
done
[ -s "$tmp/display" ] || { echo "Xvfb gave no display within 10 s"; exit 1; }

export DISPLAY=":$(head -n 1 "$tmp/display")"
"$@"
