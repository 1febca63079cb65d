#!/usr/bin/env bash
# The one step that installs: what building and testing MARVESTA needs, from
# Debian's packages when it is missing, and the static libraries that the
# bundles link in, built from Debian's source packages (tools/static-deps.sh).
# After it, configuring and building need no network. Safe to run again
# (quick when all is there); asks nothing.
#
#   tools/setup.sh             for the Linux bundle, the tools and the tests
#   tools/setup.sh --windows   the same, and MinGW-w64, Wine and the Windows
#                              bundle's libraries
#
# The libraries go to build-deps/linux and build-deps/windows in the source
# folder (MARVESTA_LINUX_DEPS_PREFIX and WINDOWS_DEPS_PREFIX move them), where
# the build looks for them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows=0
case "${1:-}" in
    "") ;;
    --windows) windows=1 ;;
    *) echo "usage: setup.sh [--windows]" >&2; exit 2 ;;
esac

packages=(
    build-essential cmake ninja-build pkg-config git procps
    juce-modules-source
    libsodium-dev
    # the bundles' own libraries, from Debian's sources (tools/static-deps.sh)
    autoconf automake libtool make dpkg-dev patch xz-utils zlib1g-dev
    # a bare Debian system to load the bundle in
    mmdebstrap
    libgtest-dev libgmock-dev libbenchmark-dev
    # the host tool's benchmark copies its song with ffmpeg for comparison
    ffmpeg
    xvfb xauth openbox libx11-dev libxtst-dev
    fonts-noto-cjk fonts-noto-core fonts-jetbrains-mono fonts-dejavu-core python3-fonttools
)
if [ $windows -eq 1 ]; then
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q </dev/null
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}" </dev/null
fi

# The two targets' libraries build side by side: much of each build is a
# configure script that keeps only one core busy.
if [ $windows -eq 1 ]; then
    bash "$root/tools/static-deps.sh" windows &
    windows_deps=$!
fi
linux_status=0
bash "$root/tools/static-deps.sh" linux || linux_status=$?
if [ $windows -eq 1 ]; then
    wait "$windows_deps" || exit $?
fi
exit $linux_status
