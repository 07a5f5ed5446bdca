#!/usr/bin/env bash
# Builds what ships: the Release configuration (link-time optimised, no tests) into build-release/ (or
# $QV_BUILD_DIR). The bundle lands in build-release/QUORVANE_artefacts/Release/VST3/QUORVANE.vst3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_BUILD_DIR="${QV_BUILD_DIR:-$root/build-release}" exec "$root/tools/build.sh" -DCMAKE_BUILD_TYPE=Release \
    -DQV_BUILD_TESTS=OFF "$@"
