#!/usr/bin/env bash
# Command 2: builds everything and runs every test: the Windows build (its
# tests under Wine, its window on the display, presets crossed between the two
# systems), then the unit and window tests again under AddressSanitizer (with
# UndefinedBehaviorSanitizer on the product's own code), then the LEARN and
# processor tests, and the window's refresh running beside processing, under
# ThreadSanitizer. The sanitizer builds run behind the first tests, in the
# time those leave idle. Each stage prints how long it took.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MARVESTA_BUILD_DIR:-$root/build}"
jobs="${MARVESTA_JOBS:-$(nproc)}"
started=$(date +%s)

# Each stage says how long it took, so a slow machine shows where its time went.
stage_name="" stage_started=$started
stage() { # stage NAME: ends the running stage and starts the next
    local now
    now=$(date +%s)
    [ -z "$stage_name" ] || echo "-- $stage_name: $(( now - stage_started )) s"
    stage_name="$1" stage_started=$now
    [ -z "$1" ] || echo "== $1"
}

stage setup
bash "$root/tools/setup.sh" --windows

# Tests never touch the user's real folders.
scratch="$(mktemp -d)"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# The scratch folder and the display started here go when the script ends.
display_pids=()
background_pids=()
stop_tree() { # stop_tree PID: the process and all it started
    local child
    for child in $(pgrep -P "$1" 2>/dev/null); do stop_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
cleanup() {
    # Parts still running in the background when a test failed.
    for pid in "${background_pids[@]}"; do stop_tree "$pid"; done
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
    WINEPREFIX="$scratch/wine-tests" wineserver -k 2>/dev/null || true
    for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

# Tests run with the fonts of a user's bare desktop: JUCE's font search sees
# DejaVu only, none of the font packages that setup installs for the build.
# Tests that need one of those fonts as a reference read its file by path.
dejavu=/usr/share/fonts/truetype/dejavu
if ! ls "$dejavu"/*.ttf >/dev/null 2>&1; then
    echo "no DejaVu fonts in $dejavu (fonts-dejavu-core)" >&2
    exit 1
fi
mkdir -p "$scratch/fonts"
ln -s "$dejavu"/*.ttf "$scratch/fonts/"
export JUCE_FONT_PATH="$scratch/fonts"

# A display with a window manager for the tests that open windows.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
            display_pids+=($!)
            export DISPLAY=":$n"
            for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
            openbox >/dev/null 2>&1 &
            display_pids+=($!)
            sleep 0.5
            break
        fi
    done
fi
# The window tests skip without a display, which must never pass for a run.
if [ -z "${DISPLAY:-}" ]; then
    echo "no free X display for the window tests" >&2
    exit 1
fi

# The Windows build comes first: the Linux tests include its window under Wine.
windows_build="${MARVESTA_WINDOWS_BUILD_DIR:-$build-windows}"
stage "Windows build"
MARVESTA_WINDOWS_BUILD_DIR="$windows_build" MARVESTA_JOBS="$jobs" bash "$root/tools/build-windows.sh"

# Wine in a prefix of its own; with its debugger off a crash always exits
# non-zero, and every test needs its pass marker besides.
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d"
# The Windows tests empty the product's folders in this prefix's %APPDATA%.
export MARVESTA_TEST_APPDATA_IS_PRIVATE=1
wine wineboot --init >/dev/null 2>&1

stage "build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVESTA_WINDOWS_BUILD_DIR="$windows_build" \
    -DMARVESTA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

# The Linux tests wait on windows, timers and Wine for much of their run and
# leave the processor idle, so three things run at once from here: the Linux
# tests; the Windows tests under Wine and the preset exchange, on a display
# and in a Wine prefix of their own, a little below the Linux tests'
# priority; and the sanitizer builds at the lowest priority, taking only the
# time that the tests leave. Each background part keeps its output in a log
# that is shown when it ends.
second_display=""
for n in $(seq 121 150); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        display_pids+=($!)
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        second_display=":$n"
        break
    fi
done
[ -n "$second_display" ] || { echo "no second free X display for the Windows tests" >&2; exit 1; }

windows_tests() {
    export DISPLAY="$second_display" WINEPREFIX="$scratch/wine-tests"
    local started_at
    started_at=$(date +%s)
    wine wineboot --init >/dev/null 2>&1
    echo "== Windows tests under Wine"
    # One at a time: they share the prefix's %APPDATA%.
    ctest --test-dir "$windows_build" --output-on-failure --parallel 1 --timeout 900 || return 1

    echo "== presets crossed between Linux and Windows"
    local linux_exchange="$build/tests/presets/marvesta-preset-exchange"
    local windows_exchange="$windows_build/tests/presets/marvesta-preset-exchange.exe"
    exchange "$linux_exchange" seal "$scratch/sealed-on-linux.mrvspreset"
    exchange wine "$windows_exchange" open "Z:$scratch/sealed-on-linux.mrvspreset"
    exchange wine "$windows_exchange" seal "Z:$scratch/sealed-on-windows.mrvspreset"
    exchange "$linux_exchange" open "$scratch/sealed-on-windows.mrvspreset"
    echo "a preset sealed on each system opens on the other"
    # User presets named after Windows devices or as long as a file name holds.
    exchange "$linux_exchange" save-named "$scratch/named-on-linux"
    exchange wine "$windows_exchange" open-named "Z:$scratch/named-on-linux"
    exchange wine "$windows_exchange" save-named "Z:$scratch/named-on-windows"
    exchange "$linux_exchange" open-named "$scratch/named-on-windows"
    echo "presets saved under names that need care on each system list and load on the other"
    wineserver -w
    echo "-- Windows tests and presets crossed: $(( $(date +%s) - started_at )) s"
}
exchange() { # exchange COMMAND... : runs one side, which must print its pass marker
    local out
    out=$("$@" 2>&1) || { echo "$out" >&2; return 1; }
    # Windows programs end their lines with CR LF.
    tr -d '\r' <<<"$out" | grep -qx 'preset-exchange: ok' || { echo "$out" >&2; return 1; }
}

# Sanitizer builds: light optimisation and line tables only, which is what
# the reports need and keeps JUCE's large sources quick to compile.
sanitizer_flags="-O1 -g1 -DNDEBUG"
asan="$build-asan"
tsan="$build-tsan"
sanitizer_builds() {
    local started_at
    started_at=$(date +%s)
    echo "== sanitizer build (address, undefined)"
    cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
        -DMARVESTA_SANITIZE=address,undefined -DMARVESTA_BUILD_PLUGIN=OFF -DMARVESTA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$asan" --parallel "$jobs" || return 1
    echo "-- sanitizer build (address, undefined): $(( $(date +%s) - started_at )) s"
    touch "$scratch/asan-built"
    started_at=$(date +%s)
    echo "== thread sanitizer build (LEARN, the processor and the window's refresh)"
    cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
        -DMARVESTA_SANITIZE=thread -DMARVESTA_BUILD_PLUGIN=OFF -DMARVESTA_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$tsan" --parallel "$jobs" --target marvesta_learn_tests marvesta_engine_tests marvesta_editor_thread_tests \
        || return 1
    echo "-- thread sanitizer build: $(( $(date +%s) - started_at )) s"
}

# Shows a background part's log once it has ended; fails the run if it did.
finish() { # finish PID LOG NAME
    local status=0
    wait "$1" || status=$?
    cat "$2"
    [ $status -eq 0 ] || { echo "$3 failed" >&2; exit 1; }
}

stage "tests, with the Windows tests and the sanitizer builds beside them"
( renice -n 5 -p $BASHPID >/dev/null; windows_tests ) >"$scratch/windows-tests.log" 2>&1 &
background_pids+=($!)
windows_tests_pid=$!
( renice -n 19 -p $BASHPID >/dev/null; sanitizer_builds ) >"$scratch/sanitizer-builds.log" 2>&1 &
background_pids+=($!)
sanitizer_builds_pid=$!
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 900
finish "$windows_tests_pid" "$scratch/windows-tests.log" "the Windows tests"

stage "the rest of the address sanitizer build"
# The thread sanitizer build goes on behind the tests under sanitizers.
while [ ! -e "$scratch/asan-built" ]; do
    kill -0 "$sanitizer_builds_pid" 2>/dev/null || finish "$sanitizer_builds_pid" "$scratch/sanitizer-builds.log" "the sanitizer builds"
    sleep 2
done

stage "tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure --parallel "$jobs" --timeout 1800

stage "the rest of the thread sanitizer build"
finish "$sanitizer_builds_pid" "$scratch/sanitizer-builds.log" "the sanitizer builds"

stage "LEARN, processor and refresh tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 1800 \
    -R '^(Learn|GainLearner|Processor|State|PanelBesideAudio)'

stage ""
echo "all tests passed in $(( $(date +%s) - started )) s"
