#!/usr/bin/env bash
# The standalone application starts, opens its window, keeps running and, asked to quit (Ctrl+C, which
# JUCE turns into a normal quit), shuts down cleanly: under the sanitizers that exit is where the leak
# check runs. Needs a display: xvfb-run.
set -euo pipefail
app="$1"
home="$(mktemp -d)"
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$home"' EXIT
if [ -z "${DISPLAY:-}" ]; then
    echo "no display; run under xvfb-run" >&2
    exit 77
fi
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$home/out.log" 2>&1 &
pid=$!
sleep 6
if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    pid=
    echo "standalone exited early with status $status" >&2
    cat "$home/out.log" >&2
    exit 1
fi
kill -INT "$pid"
# Shutting down (and the leak check after it) takes well under a second; a slow machine gets 20 s.
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "standalone did not quit within 20 s of being asked" >&2
    cat "$home/out.log" >&2
    exit 1
fi
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
    echo "standalone quit with status $status" >&2
    cat "$home/out.log" >&2
    exit 1
fi
echo "standalone ran for 6 s and quit cleanly"
