#!/usr/bin/env bash
# Builds the DSP tests with a sanitizer (thread by default, or address) in their own build folder and runs
# the tests whose threads share memory: the capture ring's resize-while-writing stress and the key feed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitizer="${1:-thread}"
build="${QV_SANITIZER_BUILD_DIR:-$root/build-$sanitizer}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DQV_SANITIZE="$sanitizer" >/dev/null
cmake --build "$build" --target qv_tests_dsp --parallel "${QV_JOBS:-8}"
TSAN_OPTIONS="halt_on_error=1" ASAN_OPTIONS="halt_on_error=1:detect_leaks=0" \
    "$build/tests/qv_tests_dsp" --gtest_filter='CaptureRing.*:KeyDetectFeed.*'
