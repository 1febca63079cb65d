#!/usr/bin/env bash
# Builds MARVESTA for 64-bit Windows on this Debian machine with MinGW-w64:
# the VST3 bundle, the project's host (marvesta-host.exe) and the tests that
# run under Wine. Installs what it needs first (tools/setup.sh --windows:
# MinGW-w64, Wine, the target libraries) and asks nothing.
#
#   bash tools/build-windows.sh            (build folder: build-windows, or MARVESTA_WINDOWS_BUILD_DIR)
#
# The bundle lands in build-windows/plugin/MARVESTA_artefacts/Release/VST3/MARVESTA.vst3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MARVESTA_WINDOWS_BUILD_DIR:-$root/build-windows}"

# Each compiler takes about 1.6 GB on JUCE's largest modules: no more jobs
# than the memory holds.
jobs="${MARVESTA_JOBS:-$(nproc)}"
memory_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
fits=$(( memory_kb / 1700000 ))
[ "$fits" -ge 1 ] || fits=1
[ "$jobs" -le "$fits" ] || jobs=$fits

mkdir -p "$build"
STATIC_DEPS_JOBS="$jobs" bash "$root/tools/setup.sh" --windows

# Debian's JUCE package keeps its CMake files in the build machine's
# multiarch folder, which a cross build does not search.
juce_dir=$(ls -d /usr/lib/*/cmake/JUCE-* 2>/dev/null | sort -V | tail -n 1)
[ -n "$juce_dir" ] || { echo "build-windows: no JUCE CMake package (juce-modules-source)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" \
    -DJUCE_DIR="$juce_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DMARVESTA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

echo "Windows bundle: $build/plugin/MARVESTA_artefacts/Release/VST3/MARVESTA.vst3"
echo "Windows host:   $build/tools/host/marvesta-host.exe"
