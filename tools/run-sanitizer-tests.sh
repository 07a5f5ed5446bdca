#!/usr/bin/env bash
# Builds a test binary with a sanitizer (thread by default, or address) in its own build folder and runs
# the tests that the sanitizer is for:
#   dsp (default): the DSP tests whose threads share memory: the capture ring's resize-while-writing stress,
#                  the key feed, and the vocal engine read by the view while it renders;
#   editor:        the editor and preset bar tests in-process (construction, overlays, dialogs, teardown)
#                  with leak detection; they need a display for their window tests, which skip without one;
#   video:         the video export job against the message thread (its typefaces, cancel and teardown).
# Usage: run-sanitizer-tests.sh [thread|address] [dsp|editor|video]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitizer="${1:-thread}"
suite="${2:-dsp}"
case "$suite" in
    dsp) target=qv_tests_dsp filter='CaptureRing.*:KeyDetectFeed.*:VoxEngineThreads.*' leaks=0 ;;
    editor) target=qv_tests_plugin filter='EditorTest.*:TourTest.*:HostKeysTest.*:PresetBar*' leaks=1 ;;
    video) target=qv_tests_plugin filter='VideoJobFonts.*:VideoJob.Cancel*:VideoJob.Destroying*:VideoJob.MessageLoop*' leaks=0 ;;
    *) echo "unknown suite: $suite" >&2; exit 2 ;;
esac
build="${QV_SANITIZER_BUILD_DIR:-$root/build-$sanitizer}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DQV_SANITIZE="$sanitizer" >/dev/null
cmake --build "$build" --target "$target" --parallel "${QV_JOBS:-8}"
TSAN_OPTIONS="halt_on_error=1" ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks" \
    "$build/tests/$target" --gtest_filter="$filter"
