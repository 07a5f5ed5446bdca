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
# Threads that share memory without locks, once more under ThreadSanitizer (its own build folder).
"$root/tools/run-sanitizer-tests.sh" thread
"$root/tools/run-sanitizer-tests.sh" thread video
"$root/tools/run-sanitizer-tests.sh" thread host
stage "ThreadSanitizer build and passes"
build="${QV_BUILD_DIR:-$root/build}"
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer with leak detection, the
# editor, window, VST3 and standalone tests included (build-asan).
QV_SANITIZER_BUILD_DIR="${QV_ASAN_BUILD_DIR:-$root/build-asan}" QV_JOBS="$(nproc)" \
    "${display[@]}" "$root/tools/run-sanitizer-tests.sh" address all
stage "AddressSanitizer build and CTest"
(cd "$build" && "${display[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
stage "CTest"
