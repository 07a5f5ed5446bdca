#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (files checked in parallel).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format missing" >&2; exit 1; }
bad=$(git ls-files -z '*.cpp' '*.h' | grep -zv '^presets/builtin/.*Table' |
    xargs -0 -r -n 16 -P "$(nproc)" sh -c 'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ -n "$bad" ]; then
    printf 'not formatted: %s\n' $bad >&2
    exit 1
fi
