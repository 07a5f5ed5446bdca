#!/usr/bin/env bash
# Builds (Release, as shipped) and runs the cost comparison against the LV2 peers; arguments go to
# qv_peer_bench (--runs N, --seconds S, --no-memory, words that select rows).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-bench-deps.sh"
build="${QV_BUILD_DIR:-$root/build-bench}"
QV_BUILD_DIR="$build" "$root/tools/build.sh" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON
exec "$build/bench/qv_peer_bench" "$@"
