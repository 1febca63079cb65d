#!/usr/bin/env bash
# Command 1: builds the plug-in, installs MARVESTA.vst3 into the user's VST3
# folder and runs it through the project's own host on a generated demo song.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MARVESTA_BUILD_DIR:-$root/build}"
jobs="${MARVESTA_JOBS:-$(nproc)}"

bash "$root/tools/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$jobs" --target MARVESTA_VST3 marvesta-host

bundle="$build/plugin/MARVESTA_artefacts/Release/VST3/MARVESTA.vst3"
vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/MARVESTA.vst3"
cp -r "$bundle" "$vst3_dir/"
echo "installed $vst3_dir/MARVESTA.vst3"

host="$build/tools/host/marvesta-host"
installed="$vst3_dir/MARVESTA.vst3"
"$host" info "$installed"
"$host" latency "$installed" --rate 48000 --block 512
echo "== the demo song with GAIN +8 dB"
"$host" process "$installed" --signal demo --seconds 30 --level -3 --rate 48000 --block 512 \
    --set gain=8 --out "$build/demo-out.wav"
echo "== LEARN on the demo song: MASTER, TARGET -14 LUFS"
"$host" process "$installed" --signal demo --seconds 30 --level -3 --rate 48000 --block 512 \
    --set mode=MASTER --set targetLufs=-14 --learn --out "$build/demo-learned.wav"
