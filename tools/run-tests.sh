#!/usr/bin/env bash
# Sets up, builds and runs every test (the editor and window tests need a display: Xvfb is used). The
# sanitizer passes run first, in their own build folders, so CTest's summary closes the output. Each stage
# prints how long it took.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
started=$SECONDS
stage_start=$SECONDS
stage() {
    echo "== $1: $((SECONDS - stage_start)) s (total $((SECONDS - started)) s)"
    stage_start=$SECONDS
}
"$root/tools/install-deps.sh"
stage "packages"
"$root/tools/check-layers.sh"
"$root/tools/check-format.sh"
stage "layer and format checks"
"$root/tools/build.sh"
stage "build"
build="${QV_BUILD_DIR:-$root/build}"
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
asan=(env QV_SANITIZER_BUILD_DIR="${QV_ASAN_BUILD_DIR:-$root/build-asan}" QV_JOBS="$(nproc)"
    "$root/tools/run-sanitizer-tests.sh" address all)
# Threads that share memory without locks, once more under ThreadSanitizer (its own build folder). It builds
# and runs beside the AddressSanitizer build: side by side the two keep every core busy through each one's
# serial steps (precompiled headers, links). Its output follows that build's.
thread_log="$(mktemp)"
thread_pid=""
# (The trap must not fail: its status would become the script's.)
trap 'if [ -n "$thread_pid" ]; then kill "$thread_pid" 2>/dev/null || true; fi; rm -f "$thread_log"' EXIT
(
    set -e
    for suite in dsp video host; do
        QV_JOBS="$(nproc)" "$root/tools/run-sanitizer-tests.sh" thread "$suite"
    done
) >"$thread_log" 2>&1 &
thread_pid=$!
# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer with leak detection, the
# editor, window, VST3 and standalone tests included (build-asan).
"${asan[@]}" build
stage "AddressSanitizer build (ThreadSanitizer beside it)"
thread_status=0
wait "$thread_pid" || thread_status=$?
cat "$thread_log"
if [ "$thread_status" -ne 0 ]; then
    echo "ThreadSanitizer pass failed" >&2
    exit "$thread_status"
fi
stage "ThreadSanitizer build and passes (the rest of them)"
"${display[@]}" "${asan[@]}" run
stage "AddressSanitizer CTest"
(cd "$build" && "${display[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
stage "CTest"
