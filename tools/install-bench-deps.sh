#!/usr/bin/env bash
# Installs what the benchmarks need beyond the build's packages: the LV2 peers qv_peer_bench measures
# QUORVANE against (Dragonfly Room and Plate, LSP's equalisers, compressor and delay, x42's pitch correction).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
packages=(dragonfly-reverb-lv2 lsp-plugins-lv2 x42-plugins)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
