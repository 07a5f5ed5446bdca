#!/usr/bin/env bash
# Builds a test binary with a sanitizer (thread by default, or address) in its own build folder and runs
# the tests that the sanitizer is for:
#   dsp (default): the DSP tests whose threads share memory: the capture ring's resize-while-writing stress,
#                  the key feed, the vocal engine read by the view while it renders, the analyser ring's
#                  racing reader and the equaliser's FIR worker hand-off;
#   editor:        the editor, preset bar, pack store and mix panel tests in-process (construction, overlays,
#                  dialogs, teardown)
#                  with leak detection; they need a display for their window tests, which skip without one;
#   video:         the video export job against the message thread (its typefaces, cancel and teardown);
#   host:          the processor's fields shared with host threads: state and presets used from a second
#                  thread beside the editor timer's reads (the processor alone, then with a real editor and
#                  its timer running), and the move history beside the render;
#   all:           every test through CTest: the four test binaries, the VST3 end to end and the standalone's
#                  start-and-quit (address means AddressSanitizer with UndefinedBehaviorSanitizer and leak
#                  detection here; the standalone quits normally so that its leak check runs); the window
#                  tests need a display.
# Any finding ends its program with a failure: AddressSanitizer halts on the first error, undefined
# behaviour is built without recovery (cmake/QvWarnings.cmake) and halts by its options too.
# Usage: run-sanitizer-tests.sh [thread|address] [dsp|editor|video|host|all] [build|run]
# (the third word does only that step: build the suite's target, or run what was built).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitizer="${1:-thread}"
suite="${2:-dsp}"
step="${3:-}"
case "$suite" in
    dsp) target=qv_tests_dsp filter='CaptureRing.*:KeyDetectFeed.*:VoxEngineThreads.*:AnalyserRing.*:FirWorker.*:FirEqualiser.Switching*:FirEqualiser.Offline*' leaks=0 ;;
    editor) target=qv_tests_plugin filter='EditorTest.*:TourTest.*:HostKeysTest.*:PresetBar*:PackStore*:EqGraph*:MixPanel*:EqMatch*' leaks=1 ;;
    video) target=qv_tests_plugin filter='VideoJobFonts.*:VideoJob.Cancel*:VideoJob.Destroying*:VideoJob.MessageLoop*' leaks=0 ;;
    host) target=qv_tests_plugin filter='HostThreadState.*:EditorTest.HostThread*:MoveHistory.MovesRecorded*' leaks=0 ;;
    all) target=all filter='' leaks=1 ;;
    *) echo "unknown suite: $suite" >&2; exit 2 ;;
esac
# Under ThreadSanitizer the threads' suites come from their own small binary (tests/CMakeLists.txt).
case "$sanitizer:$suite" in
    thread:dsp | thread:video | thread:host) target=qv_tests_threads ;;
esac
build="${QV_SANITIZER_BUILD_DIR:-$root/build-$sanitizer}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
flags="$sanitizer"
[ "$suite" = all ] && [ "$sanitizer" = address ] && flags="address,undefined"
if [ "$step" != run ]; then
    cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DQV_SANITIZE="$flags" >/dev/null
    cmake --build "$build" --target "$target" --parallel "${QV_JOBS:-8}"
fi
[ "$step" = build ] && exit 0
export TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tools/tsan-juce.supp" ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
if [ "$suite" = all ]; then
    (cd "$build" && QV_SANITIZED_RUN=1 ctest --output-on-failure --parallel "${QV_JOBS:-8}" --timeout 900)
else
    "$build/tests/$target" --gtest_filter="$filter"
fi
