#!/usr/bin/env bash
# Checks the code's written-down style; fails on the first kind of violation it finds after
# running every check:
#  - C++: clang-format (.clang-format) over every C++ file of the project (git's tracked and
#    new files, so .deps/ and build folders, which git ignores, are left out);
#  - JavaScript: eslint (eslint.config.mjs) over the page's script in webui/index.html, the
#    page tests, the benchmarks and the scripts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/setup.sh" >/dev/null

status=0

# --- C++ -------------------------------------------------------------------------------
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check-style: not a git checkout" >&2; exit 1; }
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
    '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx' '*.mm' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ "${#sources[@]}" -gt 0 ] || { echo "check-style: no C++ files found" >&2; exit 1; }

if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "check-style: C++ formatting differs from .clang-format (clang-format -i <file> fixes it)" >&2
    status=1
fi
echo "check-style: clang-format checked ${#sources[@]} C++ files"

# --- JavaScript --------------------------------------------------------------------------
if ! npx --no-install eslint --max-warnings 0; then
    echo "check-style: eslint found problems" >&2
    status=1
fi
echo "check-style: eslint checked the page's script, tests/page, benchmarks and scripts"

exit "$status"
