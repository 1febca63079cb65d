#!/usr/bin/env bash
# Builds libpng, libjpeg-turbo and libsodium from Debian's source packages as
# static archives into a private prefix, for one of two targets:
#
#   tools/static-deps.sh windows [PREFIX]   MinGW-w64 cross build, for the Windows bundle
#   tools/static-deps.sh linux [PREFIX]     this machine, position-independent code, for the
#                                           Linux bundle, which links them into a shared
#                                           object
#   tools/static-deps.sh check TARGET [PREFIX]
#                                           exits 0 when PREFIX holds an up-to-date build,
#                                           else says what to run; never downloads
#
# The default PREFIX is build-deps/TARGET in the source folder, or
# MARVESTA_LINUX_DEPS_PREFIX and WINDOWS_DEPS_PREFIX. tools/setup.sh installs
# the tools this needs and runs it; the build only checks (configure stays
# free of downloads).
#
# Debian's own static archives of these libraries are compiled for
# executables (the compiler's -fPIE default, not -fPIC): they take it that no
# symbol can be interposed and reach the C library's data (stderr) through
# copy relocations. A shared object can do neither: the linker refuses them.
#
# Sources: Debian's own source packages at the exact revisions pinned below,
# each .dsc pinned by its SHA-256 (dpkg-source then checks the tarballs against
# the .dsc): the same upstream versions as Debian's -dev packages. A mirror
# carries only the newest revisions, and has been seen listing a revision it
# did not yet serve, so they are fetched, in order:
#   1. from the verified copies kept in PREFIX/.sources by an earlier run;
#   2. from the machine's Debian mirror, through a private deb-src list
#      (apt checks them against the signed index);
#   3. from Debian's snapshot archive, by content hash, which keeps every
#      revision ever published;
#   4. failing both (the mirror moved on and the snapshot archive is out of
#      reach), from the mirror's newest revision of the same upstream version,
#      verified by apt's signed index, with a warning to update the pin.
# The result is stamped with the pins, this script, the compilers' packages
# (and for Windows the toolchain file); a prefix whose stamp matches is left
# alone. Runs without standard input, as root or through sudo; safe to run
# again; quiet.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
script="$repo/tools/static-deps.sh"
toolchain="$repo/cmake/MinGW-w64-x86_64.cmake"
checking=0
if [ "${1:-}" = check ]; then
    checking=1
    shift
fi
target=${1:-}
case "$target" in
    windows) prefix=${2:-${WINDOWS_DEPS_PREFIX:-$repo/build-deps/windows}} ;;
    linux) prefix=${2:-${MARVESTA_LINUX_DEPS_PREFIX:-$repo/build-deps/linux}} ;;
    *) echo "usage: static-deps.sh [check] windows|linux [PREFIX]" >&2; exit 2 ;;
esac
jobs=${STATIC_DEPS_JOBS:-${MARVESTA_JOBS:-$(nproc)}}
snapshot=${STATIC_DEPS_SNAPSHOT:-${WINDOWS_DEPS_SNAPSHOT:-http://snapshot.debian.org}}

# Debian 12's newest revisions that the mirror served in December 2026 (it listed
# libpng1.6 1.6.39-2+deb12u6 from the security archive but answered 404).
# source package, Debian revision, SHA-256 and SHA-1 of its .dsc
pins=(
    "libpng1.6     1.6.39-2+deb12u5  7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188 4aa146ce1549fdc6618098528cadc97effbaf8c7"
    "libjpeg-turbo 1:2.1.5-2         d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d 27732b6e8e5ef22a056c63a014b1c6ea2e613dfd"
    "libsodium     1.0.18-1+deb12u1  2c23c57b5a9385dab5a1916014c9b5f2cdd7dadeb8a35b28c1bfb603ce7095c4 d7f0186ef0aef9ce41c4173d65149614cb3438eb"
)

# The compilers and libraries whose versions the archives depend on.
if [ "$target" = windows ]; then
    compilers=(gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev)
    setup_flag=" --windows"
else
    compilers=(gcc g++ libc6-dev zlib1g-dev)
    setup_flag=""
fi

say() { echo "static-deps: $*"; }
die() { echo "static-deps: $*" >&2; exit 1; }

# --- up to date? --------------------------------------------------------------
products=(
    include/png.h include/pngconf.h include/pnglibconf.h lib/libpng16.a lib/libpng.a
    include/jpeglib.h include/jconfig.h include/jmorecfg.h include/jerror.h include/jpegint.h lib/libjpeg.a
    include/sodium.h lib/libsodium.a lib/pkgconfig/libsodium.pc
)
stamp_text() {
    printf 'script %s\n' "$(sha256sum <"$script" | cut -d' ' -f1)"
    printf 'target %s\n' "$target"
    if [ "$target" = windows ]; then
        printf 'toolchain %s\n' "$(sha256sum <"$toolchain" | cut -d' ' -f1)"
    fi
    # a compiler that is not installed leaves the stamp short: out of date
    dpkg-query -W -f='package ${Package} ${Version}\n' "${compilers[@]}" 2>/dev/null || true
    printf '%s\n' "${pins[@]}" | awk '{ print "source", $1, $2, $3 }'
}
want=$(stamp_text)
up_to_date=1
[ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$want" ] || up_to_date=0
for f in "${products[@]}"; do
    [ -f "$prefix/$f" ] || up_to_date=0
done
if [ $up_to_date -eq 1 ]; then
    exit 0
fi
if [ $checking -eq 1 ]; then
    die "the $target bundle's static libraries are missing or out of date in $prefix: run tools/setup.sh${setup_flag}"
fi

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
# The prefix is rebuilt from scratch: take over only an empty folder or our own.
marker="$prefix/.$target-deps"
if [ ! -f "$marker" ] && [ -n "$(ls -A "$prefix")" ]; then
    echo "static-deps: $prefix is not empty and was not made by this script" >&2
    exit 1
fi
: >"$marker"

work="$prefix/.work"
cache="$prefix/.sources"
log="$prefix/.build.log"
rm -rf "$work" "$prefix/.stamp"
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/dl" "$work/src" "$cache"
: >"$log"

step() { # step NAME COMMAND...: runs quietly, shows the log's end on failure
    local name=$1
    shift
    echo "== $(date +%T) $name: $*" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "$name failed (log: $log)"
    fi
}

# --- fetching the sources -----------------------------------------------------
dsc_name() { # dsc_name PACKAGE VERSION
    local v=${2#*:}
    echo "${1}_${v}.dsc"
}

dsc_files() { # dsc_files DSC FIELD: "hash name" lines of the files a .dsc lists
    awk -v field="$2:" '
        $1 == field { on = 1; next }
        on && /^ / { print $1, $3; next }
        { on = 0 }' "$1"
}

complete() { # complete DIR DSC [SHA256]: the .dsc (matching its pin) and all its files are there
    local dir=$1 dsc=$2 sha=${3:-}
    [ -f "$dir/$dsc" ] || return 1
    if [ -n "$sha" ]; then
        [ "$(sha256sum <"$dir/$dsc" | cut -d' ' -f1)" = "$sha" ] || return 1
    fi
    local h f
    while read -r h f; do
        [ -f "$dir/$f" ] && [ "$(sha256sum <"$dir/$f" | cut -d' ' -f1)" = "$h" ] || return 1
    done < <(dsc_files "$dir/$dsc" Checksums-Sha256)
    [ -n "$(dsc_files "$dir/$dsc" Checksums-Sha256)" ]
}

apt_opts=(
    -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o APT::Sandbox::User=root
    -o Acquire::Retries=2
)
apt_ready=0
private_apt() { # the machine's Debian archives as a deb-src list of our own
    [ $apt_ready -eq 1 ] && return 0
    local f n=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # keep only the stanzas that name a Debian archive
        awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*debian\.org/' "$f" |
            sed -E 's/^Types:.*/Types: deb-src/' >"$work/apt/parts/$n.sources"
        n=$((n + 1))
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+(.*debian\.org.*)/deb-src \1/p' "$f" >"$work/apt/parts/$n.list"
        n=$((n + 1))
    done
    if ! grep -qs deb-src "$work"/apt/parts/*; then
        cat >"$work/apt/parts/debian.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    fi
    step "deb-src index" apt-get "${apt_opts[@]}" update </dev/null
    apt_ready=1
}

from_mirror() { # from_mirror PACKAGE VERSION DIR
    private_apt
    (cd "$3" && apt-get "${apt_opts[@]}" source --download-only -q "$1=$2" </dev/null) >>"$log" 2>&1
}

from_snapshot() { # from_snapshot DIR DSC SHA256 SHA1
    local dir=$1 dsc=$2 h1 h256 f
    /usr/lib/apt/apt-helper -o Acquire::Retries=1 -o Acquire::http::Timeout=30 \
        download-file "$snapshot/file/$4" "$dir/$dsc" "SHA256:$3" >>"$log" 2>&1 || return 1
    while read -r h1 f; do
        h256=$(dsc_files "$dir/$dsc" Checksums-Sha256 | awk -v f="$f" '$2 == f { print $1 }')
        /usr/lib/apt/apt-helper -o Acquire::Retries=1 -o Acquire::http::Timeout=60 \
            download-file "$snapshot/file/$h1" "$dir/$f" "SHA256:$h256" >>"$log" 2>&1 || return 1
    done < <(dsc_files "$dir/$dsc" Checksums-Sha1)
}

newest_same_upstream() { # newest_same_upstream PACKAGE VERSION DIR: prints the revision fetched
    private_apt
    local upstream v
    upstream=${2#*:}
    upstream=${upstream%-*}
    for v in $(apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
        while read -r w; do
            u=${w#*:}
            [ "${u%-*}" = "$upstream" ] && echo "$w"
        done | sort -r -V); do
        rm -f "$3"/*
        if from_mirror "$1" "$v" "$3" && complete "$3" "$(dsc_name "$1" "$v")"; then
            echo "$v"
            return 0
        fi
    done
    return 1
}

fetch() { # fetch PACKAGE VERSION SHA256 SHA1: leaves the verified files in $cache, the .dsc in $fetched
    local pkg=$1 ver=$2 sha=$3 sha1=$4 dsc dl="$work/dl/$1" got
    dsc=$(dsc_name "$pkg" "$ver")
    fetched=$dsc
    if complete "$cache" "$dsc" "$sha"; then
        return 0
    fi
    rm -rf "$dl"
    mkdir -p "$dl"
    if from_mirror "$pkg" "$ver" "$dl" && complete "$dl" "$dsc" "$sha"; then
        :
    elif rm -f "$dl"/* && from_snapshot "$dl" "$dsc" "$sha" "$sha1" && complete "$dl" "$dsc" "$sha"; then
        say "$pkg $ver: not on the mirror, taken from the snapshot archive" >&2
    elif got=$(newest_same_upstream "$pkg" "$ver" "$dl"); then
        say "warning: $pkg $ver is gone from the mirror and the snapshot archive is out of reach;" \
            "building $got (update the pin)" >&2
        dsc=$(dsc_name "$pkg" "$got")
    else
        die "$pkg $ver: not found on the mirror nor in the snapshot archive (log: $log)"
    fi
    cp "$dl"/* "$cache/"
    fetched=$dsc
}

unpack() { # unpack DSC: prints the source folder
    local dsc=$1 dir
    dir="$work/src/$(basename "$dsc" .dsc)"
    step "unpack $dsc" dpkg-source --require-strong-checksums -x "$cache/$dsc" "$dir"
    echo "$dir"
}

# --- building -----------------------------------------------------------------
rm -rf "${prefix:?}/include" "${prefix:?}/lib" "${prefix:?}/bin" "${prefix:?}/share"

if [ "$target" = windows ]; then
    target_cmake=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWINDOWS_DEPS_PREFIX="$prefix")
    host=x86_64-w64-mingw32
    sodium_target=(--host=$host CC=$host-gcc-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix)
else
    # Archives that go into a shared object: position-independent code.
    target_cmake=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)
    sodium_target=(--with-pic)
fi

cmake_target() { # cmake_target NAME SOURCE OPTIONS...
    local name=$1 src=$2
    shift 2
    step "$name configure" cmake -S "$src" -B "$work/build-$name" -G Ninja "${target_cmake[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" "$@"
    step "$name build" cmake --build "$work/build-$name" --parallel "$jobs"
    step "$name install" cmake --install "$work/build-$name"
    if grep -v "^$prefix/" "$work/build-$name/install_manifest.txt" >&2; then
        die "$name installed the files above outside $prefix"
    fi
}

declare -A dsc_of
built=()
for line in "${pins[@]}"; do
    read -r pkg ver sha sha1 <<<"$line"
    fetch "$pkg" "$ver" "$sha" "$sha1"
    dsc_of[$pkg]=$fetched
    built+=("${fetched%.dsc}")
done

src=$(unpack "${dsc_of[libpng1.6]}")
cmake_target png "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -Dld-version-script=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON

src=$(unpack "${dsc_of[libjpeg-turbo]}")
# No SIMD: it would need nasm, and JPEG decoding is not on any hot path here.
cmake_target jpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
# JUCE compiles its JPEG reader with JPEG_INTERNALS, which includes jpegint.h.
install -m 644 "$src/jpegint.h" "$prefix/include/"
if [ "$target" = windows ]; then
    # JUCE includes jpeglib.h inside a namespace after <windows.h>, whose rpcndr.h
    # already declared ::boolean, and then names jpeglibNamespace::boolean. So in
    # C++ declare it always (the same unsigned char, so no conflict); C keeps the
    # original guard.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if !defined(__RPCNDR_H__) \|\| defined(__cplusplus)   /* C++: also inside a namespace */|' \
        "$prefix/include/jconfig.h"
    grep -q 'defined(__cplusplus)' "$prefix/include/jconfig.h" || die "jconfig.h: the boolean guard was not found"
fi
rm -rf "${prefix:?}/bin" "${prefix:?}/share/doc" "${prefix:?}/share/man"

src=$(unpack "${dsc_of[libsodium]}")
# Debian's tarball has no configure script: generate it with Debian's autotools
# (what its autogen.sh does, without fetching newer config.guess/config.sub).
step "sodium autoreconf" sh -c "cd '$src' && autoreconf -fi"
step "sodium configure" sh -c 'cd "$1" && shift && ./configure "$@"' configure "$src" \
    --prefix="$prefix" --libdir="$prefix/lib" --disable-shared --enable-static --disable-dependency-tracking \
    "${sodium_target[@]}"
step "sodium build" make -C "$src" -j"$jobs"
step "sodium install" make -C "$src" install
rm -f "$prefix"/lib/*.la
rmdir --ignore-fail-on-non-empty "$prefix/share"
if [ "$target" = linux ]; then
    # As Debian ships its archives: without debug sections (libsodium's build
    # compiles with -g), which would otherwise land in the bundle.
    step "strip" strip --strip-debug --enable-deterministic-archives "$prefix"/lib/*.a
fi

for f in "${products[@]}"; do
    [ -f "$prefix/$f" ] || die "missing after the build: $f"
done
printf '%s\n' "${built[@]}" >"$prefix/.built"
printf '%s\n' "$want" >"$prefix/.stamp"
rm -rf "$work"
say "built ${built[*]} into $prefix"
