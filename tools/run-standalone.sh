#!/usr/bin/env bash
# Sets up, builds and starts the standalone application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh" run
"$root/tools/build.sh" -DQV_BUILD_TESTS=OFF
exec "${QV_BUILD_DIR:-$root/build}/QUORVANE_artefacts/RelWithDebInfo/Standalone/QUORVANE" "$@"
