#!/usr/bin/env bash
# scripts/run.sh sets up only what building and running need: it installs no npm packages
# (those are the page tests'). Runs the real run.sh and setup.sh in a copy of the scripts,
# with this machine's unpacked JUCE and Debian packages, a HOME of its own, no display, and
# stand-ins for npm (which records any call and fails), cmake (which records its calls) and
# apt-get and sudo (which fail: every package the run needs is installed here already).
set -uo pipefail

root="$(realpath -e "$1")" || { echo "no such project folder: $1"; exit 1; }
[ -f "$root/.deps/juce.stamp" ] || { echo "JUCE is not unpacked in $root/.deps (run scripts/setup.sh)"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/tree" stubs="$tmp/stubs" calls="$tmp/calls"
mkdir -p "$tree/.deps" "$stubs" "$tmp/home"
touch "$calls"

# The scripts and the npm lock file, copied; JUCE linked, so setup finds it unpacked and
# patched (a link is all a mistaken re-unpack would remove).
cp -r "$root/scripts" "$root/package.json" "$root/package-lock.json" "$tree/"
cp "$root/.deps/juce.stamp" "$tree/.deps/"
ln -s "$root/.deps/juce8" "$tree/.deps/juce8"
ln -s "$root/.deps/juce7" "$tree/.deps/juce7"

for tool in npm npx apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 1\n' "$tool" "$calls" > "$stubs/$tool"
done
# The build's artefact, as cmake --build would leave it, for run.sh to install.
printf '#!/bin/sh\necho "cmake $*" >> "%s"\nmkdir -p "%s/build/TolvaneDelay_artefacts/Release/VST3/Tolvane Delay.vst3"\n' \
    "$calls" "$tmp" > "$stubs/cmake"
chmod +x "$stubs"/*

env -u DISPLAY -u WAYLAND_DISPLAY -u TOLVANE_BUILD_TYPE PATH="$stubs:$PATH" HOME="$tmp/home" \
    TOLVANE_BUILD_DIR="$tmp/build" bash "$tree/scripts/run.sh" > "$tmp/out.log" 2>&1
status=$?

fail() {
    echo "FAIL: $*"
    echo "--- run.sh said (exit status $status):"; cat "$tmp/out.log"
    echo "--- calls of the stand-ins:"; cat "$calls"
    exit 1
}

grep -q '^npm\|^npx' "$calls" && fail "run.sh ran npm"
[ -e "$tree/node_modules" ] && fail "run.sh made node_modules"
grep -q '^apt-get\|^sudo' "$calls" && fail "run.sh asked apt for a package this machine has"
grep -q '^cmake --build .*--target TolvaneDelay_VST3 TolvaneDelay_Standalone' "$calls" || fail "run.sh did not build the plug-in and the program"
[ -d "$tmp/home/.vst3/Tolvane Delay.vst3" ] || fail "run.sh did not install the plug-in"
# Without a display it stops after installing, and says so.
[ "$status" -eq 1 ] && grep -q "there is no display" "$tmp/out.log" || fail "run.sh did not stop for want of a display"
echo "run script: 1 passed, 0 failed"
