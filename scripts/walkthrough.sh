#!/usr/bin/env bash
# A new user's first steps with this checkout, run by hand on a fresh clone:
#
#   git clone <repository> /tmp/tolvane && cd /tmp/tolvane && bash scripts/walkthrough.sh
#
# Runs the README's two commands as they are, with a home folder of its own (so ~/.vst3 and
# the settings are a new user's, and yours stay untouched):
#
#   1. bash scripts/run.sh, on a virtual X display: sets up, builds, installs the plug-in into
#      ~/.vst3 and starts the standalone program. Passes when the plug-in is installed, the
#      program's window shows the page (a screenshot is kept) and Ctrl-C quits it cleanly.
#   2. bash scripts/test.sh: every test, the e2e.walkthrough test among them (the program
#      opens with the page; a knob turned on the page changes the sound; a preset is saved
#      and recalled; a saved project reopens with the page showing its values).
#
# Prints how long each step took. The home folder and the logs stay in the printed folder.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1

work="$(mktemp -d /tmp/tolvane-walkthrough-XXXXXX)"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"

say() { echo "walkthrough: $*"; }
fail() { say "FAIL: $*"; say "logs and home: $work"; exit 1; }

# Its own tools (a virtual display, window search, screenshots), which scripts/run.sh does not
# set up: it sets up only what building and running need.
missing=()
for p in xvfb xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    say "installing the walkthrough's own tools: ${missing[*]}"
    sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" || fail "could not install ${missing[*]}"
fi

# --- 1. The run command, on a display of its own --------------------------------------------
# Starts the run command, waits for its window (the first run builds everything), takes a
# screenshot once the page holds still, then quits the program with Ctrl-C.
cat > "$work/run-on-display.sh" <<'EOF'
set -uo pipefail
work="$1"
bash scripts/run.sh > "$work/run.log" 2>&1 &
run=$!

window=""
for _ in $(seq 1 3600); do
    kill -0 "$run" 2>/dev/null || { echo "scripts/run.sh ended without a window:"; tail -n 30 "$work/run.log"; exit 1; }
    sleep 1
    window="$(xdotool search --onlyvisible --name '^Tolvane Delay$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "no window within an hour"; kill "$run"; exit 1; }

# The page draws within seconds: a page is many colours, an empty web view one or two.
colours=0
for _ in $(seq 1 120); do
    sleep 1
    import -silent -window "$window" "$work/standalone.png" 2>/dev/null || continue
    colours="$(convert "$work/standalone.png" -format '%k' info:)"
    [ "$colours" -gt 1000 ] && break
done
echo "window $window: $(xdotool getwindowname "$window"), $colours colours on screen"

kill -INT "$run"
wait "$run"
status=$?
[ "$status" -eq 0 ] || { echo "the program's exit status after Ctrl-C: $status"; exit 1; }
[ "$colours" -gt 1000 ] || { echo "the window shows no page"; exit 1; }
EOF

start=$(date +%s)
bash tests/e2e/with-display.sh bash "$work/run-on-display.sh" "$work" || fail "scripts/run.sh (log: $work/run.log)"
run_time=$(( $(date +%s) - start ))
[ -f "$HOME/.vst3/Tolvane Delay.vst3/Contents/x86_64-linux/Tolvane Delay.so" ] || fail "the plug-in was not installed into ~/.vst3"
say "scripts/run.sh: built, installed the plug-in and showed the page in ${run_time} s (screenshot: $work/standalone.png)"

# --- 2. The test command ---------------------------------------------------------------------
start=$(date +%s)
bash scripts/test.sh > "$work/test.log" 2>&1
status=$?
test_time=$(( $(date +%s) - start ))
grep -E 'tests passed|tests failed' "$work/test.log" | tail -n 1
[ "$status" -eq 0 ] || fail "scripts/test.sh failed (log: $work/test.log)"
say "scripts/test.sh: every test passed in ${test_time} s"

say "run ${run_time} s, test ${test_time} s; logs and home: $work"
