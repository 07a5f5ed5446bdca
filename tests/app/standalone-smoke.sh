#!/usr/bin/env bash
# The standalone application starts, opens its window and keeps running (needs a display: xvfb-run).
set -euo pipefail
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
if [ -z "${DISPLAY:-}" ]; then
    echo "no display; run under xvfb-run" >&2
    exit 77
fi
status=0
HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 6 "$app" >"$home/out.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "standalone exited early with status $status" >&2
    cat "$home/out.log" >&2
    exit 1
fi
echo "standalone ran for 6 s"
