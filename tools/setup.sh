#!/usr/bin/env bash
# Installs what building and testing MARVESTA needs, from Debian's packages,
# when it is missing. Safe to run again; asks nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libsodium-dev
    # the Linux bundle's own libraries, from Debian's sources (tools/static-deps.sh)
    autoconf automake libtool dpkg-dev patch xz-utils zlib1g-dev
    # a bare Debian system to load the bundle in
    mmdebstrap
    libgtest-dev libgmock-dev libbenchmark-dev
    # the host tool's benchmark copies its song with ffmpeg for comparison
    ffmpeg
    xvfb xauth openbox libx11-dev libxtst-dev
    fonts-noto-cjk fonts-noto-core fonts-jetbrains-mono fonts-dejavu-core python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q </dev/null
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
