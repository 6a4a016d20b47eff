#!/usr/bin/env bash
# Sets up what building and running need (not the tests' tools and npm packages), builds the
# plug-in and the standalone program (not the tests and benchmarks), installs the VST3
# plug-in into ~/.vst3 (where Linux hosts look for it) and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLVANE_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" --build-only
"$root/scripts/build.sh" TolvaneDelay_VST3 TolvaneDelay_Standalone

artefacts="$build/TolvaneDelay_artefacts/${TOLVANE_BUILD_TYPE:-Release}"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tolvane Delay.vst3"
cp -r "$artefacts/VST3/Tolvane Delay.vst3" "$HOME/.vst3/"
echo "run: installed $HOME/.vst3/Tolvane Delay.vst3"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: there is no display (DISPLAY is not set), so the standalone program cannot open its window." >&2
    echo "run: start it from a desktop session: \"$artefacts/Standalone/Tolvane Delay\"" >&2
    exit 1
fi
exec "$artefacts/Standalone/Tolvane Delay"
