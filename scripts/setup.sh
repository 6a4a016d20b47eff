#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine.
# Safe to run again: each step checks first and skips what is already there.
#
#  - Debian packages (compiler, CMake, GoogleTest, the libraries JUCE links,
#    WebKitGTK, Chromium, Xvfb, Node.js, trash-cli to check deleted presets can be
#    restored, zenity for the file dialog JUCE opens on Linux, and xdotool, x11-utils
#    and ImageMagick for real input and screenshots, clang-format for the style check,
#    and Calf's plug-ins for the peer benchmark)
#  - JUCE 8.0.6 module sources and CMake files, unpacked from Debian 13's
#    packages into .deps/ (not installed system-wide) and mended by the patches
#    of scripts/juce-patches/, plus the juceaide tool from Debian 12's JUCE 7.0.5
#    package (the 8.0.6 one needs a newer libc)
#  - the npm packages of package-lock.json
#
# With --build-only (scripts/run.sh) it sets up only what building and running the plug-in
# and the standalone program need: the page tests' npm packages and the tools that only the
# tests, the style check and the benchmarks use (Chromium, npm, X input and screenshot tools,
# trash-cli, clang-format, Calf's plug-ins) are left out. Configuring the build still needs
# GoogleTest, xvfb-run, Node.js and python3, which CMake looks for.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"

die() { echo "setup: $*" >&2; exit 1; }
say() { echo "setup: $*"; }

build_only=false
case "${1:-}" in
    "") ;;
    --build-only) build_only=true ;;
    *) die "unknown option: $1 (the only option is --build-only)" ;;
esac

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"
    elif command -v sudo >/dev/null; then sudo "$@"
    else die "need root (or sudo) to run: $*"; fi
}

# ---------------------------------------------------------------------------
# Debian packages
# Building (configuring included) and running.
apt_packages=(
    build-essential cmake ninja-build pkg-config git ca-certificates patch
    libgtest-dev libgmock-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl1-mesa-dev
    libgtk-3-dev libwebkit2gtk-4.1-dev zlib1g-dev libpng-dev libjpeg-dev
    xvfb python3 nodejs zenity
)
# The tests, the style check and the benchmarks.
"$build_only" || apt_packages+=(
    xauth xdotool x11-utils imagemagick procps chromium npm trash-cli clang-format calf-plugins
    ardour openbox
)

missing=()
for p in "${apt_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine may have Node.js from elsewhere; only ask apt for it when there is none.
if command -v node >/dev/null && { "$build_only" || command -v npm >/dev/null; }; then
    filtered=()
    for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
    say "installing Debian packages: ${missing[*]}"
    as_root apt-get update -q || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
        || die "could not install Debian packages: ${missing[*]}"
fi

# ---------------------------------------------------------------------------
# JUCE
juce8_version="8.0.6+ds-2"
juce7_version="7.0.5+ds-1"
declare -A sha256=(
    ["juce-modules-source_${juce8_version}_amd64.deb"]=a57ea8fd7b7c9e213b04737c8f28cee7a4fdb0930fce16dae28f822965a5872e
    ["juce-modules-source-data_${juce8_version}_all.deb"]=ecc4a578b6927a59b7805839a955697242a4848a66fbe9ac99c9405cb7df3b91
    ["juce-modules-source_${juce7_version}_amd64.deb"]=41e7434520f93f82c628c6e40ba30168a37181d0d45b2a541573b2669040f725
)
# Our fixes to JUCE, one fault a patch (each says at its top what it mends), applied in the
# order of their numbers; a changed, added or removed patch unpacks JUCE afresh.
juce_patches=("$root"/scripts/juce-patches/[0-9][0-9][0-9][0-9]-*.patch)
[ -f "${juce_patches[0]}" ] || die "no JUCE patches in scripts/juce-patches/"
stamp="$deps/juce.stamp"
want_stamp="$( (for k in "${!sha256[@]}"; do echo "$k ${sha256[$k]}"; done
                for p in "${juce_patches[@]}"; do echo "$(basename "$p") $(sha256sum < "$p")"; done) | sort)"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want_stamp" ] \
   && [ -d "$deps/juce8/usr/share/juce/modules/juce_core" ] \
   && [ -x "$deps/juce7/usr/lib/x86_64-linux-gnu/juce/juceaide" ]; then
    say "JUCE already unpacked in .deps/"
else
    downloads="$deps/downloads"
    mkdir -p "$downloads"

    # The Debian archive this machine already uses; its trixie suite carries JUCE 8.0.6.
    archive="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null \
               | awk '$2 == "bookworm" { print $1; exit }')"
    if [ -z "$archive" ]; then
        archive="$(grep -hoE '^(deb|URIs:)[[:space:]]+[^ ]+' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
                   /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{ print $2 }' | grep -v security | head -n 1)"
    fi
    [ -n "$archive" ] || die "could not find a Debian archive address in this machine's apt configuration"

    aptdir="$(mktemp -d)"
    trap 'rm -rf "$aptdir"' EXIT
    mkdir -p "$aptdir/sources" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    cat > "$aptdir/sources/trixie.sources" <<SOURCES
Types: deb
URIs: $archive
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    trixie_apt=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir/sources"
                -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o Debug::NoLocking=1
                -o APT::Sandbox::User=root)

    need_download() { [ ! -f "$downloads/$1" ] || ! echo "${sha256[$1]}  $downloads/$1" | sha256sum -c --status; }

    if need_download "juce-modules-source_${juce8_version}_amd64.deb" \
       || need_download "juce-modules-source-data_${juce8_version}_all.deb"; then
        say "fetching JUCE ${juce8_version} from the trixie suite of $archive"
        apt-get "${trixie_apt[@]}" update -q >/dev/null || die "apt-get update for trixie failed (is the archive reachable?)"
        (cd "$downloads" && apt-get "${trixie_apt[@]}" download -q \
            "juce-modules-source=${juce8_version}" "juce-modules-source-data=${juce8_version}") \
            || die "downloading juce-modules-source ${juce8_version} failed"
    fi
    if need_download "juce-modules-source_${juce7_version}_amd64.deb"; then
        say "fetching JUCE ${juce7_version} (for juceaide) from bookworm"
        (cd "$downloads" && apt-get -o APT::Sandbox::User=root download -q "juce-modules-source=${juce7_version}") \
            || die "downloading juce-modules-source ${juce7_version} failed"
    fi

    for f in "${!sha256[@]}"; do
        [ -f "$downloads/$f" ] || die "$f is missing after download"
        echo "${sha256[$f]}  $downloads/$f" | sha256sum -c --status \
            || die "checksum mismatch for $f (expected ${sha256[$f]}, got $(sha256sum "$downloads/$f" | cut -d' ' -f1))"
    done

    rm -f "$stamp"
    rm -rf "$deps/juce8" "$deps/juce7"
    dpkg -x "$downloads/juce-modules-source_${juce8_version}_amd64.deb" "$deps/juce8"
    dpkg -x "$downloads/juce-modules-source-data_${juce8_version}_all.deb" "$deps/juce8"
    dpkg -x "$downloads/juce-modules-source_${juce7_version}_amd64.deb" "$deps/juce7"
    for p in "${juce_patches[@]}"; do
        patch -s -p1 --forward --fuzz=0 --no-backup-if-mismatch --reject-file=- -d "$deps/juce8/usr/share/juce" < "$p" \
            || die "the JUCE patch $(basename "$p") does not apply to JUCE ${juce8_version} (scripts/juce-patches/; the earlier ones applied); the next run unpacks JUCE afresh"
    done
    say "applied ${#juce_patches[@]} patches to JUCE"
    echo "$want_stamp" > "$stamp"
    say "JUCE unpacked into .deps/"
fi

# ---------------------------------------------------------------------------
# npm packages (the page tests drive Debian's Chromium through playwright-core)
if ! "$build_only" && [ -f "$root/package-lock.json" ]; then
    lock_hash="$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)"
    if [ "$(cat "$root/node_modules/.tolvane-lock-hash" 2>/dev/null)" != "$lock_hash" ]; then
        say "installing npm packages"
        (cd "$root" && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
        echo "$lock_hash" > "$root/node_modules/.tolvane-lock-hash"
    fi
fi
say "done"
