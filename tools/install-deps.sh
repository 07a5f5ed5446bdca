#!/usr/bin/env bash
# Installs the Debian packages the project needs. With "run", only what building and running the
# application needs; without it, also what the tests, the format check and the benchmarks need.
set -euo pipefail
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    libfftw3-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libavformat-dev libavcodec-dev libavutil-dev
)
if [ "${1:-}" != "run" ]; then
    packages+=(
        clang-format
        libgtk-3-dev libwebkit2gtk-4.1-dev
        libgtest-dev libgmock-dev libbenchmark-dev
        xvfb xauth
        lame
    )
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
