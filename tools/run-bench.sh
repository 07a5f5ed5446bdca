#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of CI); extra arguments go to Google Benchmark.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-bench-deps.sh"
QV_BUILD_DIR="${QV_BUILD_DIR:-$root/build-bench}" "$root/tools/build.sh" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON
exec "${QV_BUILD_DIR:-$root/build-bench}/bench/qv_bench" "$@"
