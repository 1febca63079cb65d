# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, posix thread
# model (std::thread and std::mutex work; winpthreads is linked in statically).
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake \
#         -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5
#
# The target libraries Debian does not ship for MinGW (libpng, libjpeg-turbo,
# libsodium) come from tools/setup.sh --windows, which builds them into
# WINDOWS_DEPS_PREFIX (default build-deps/windows, as tools/static-deps.sh).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER  ${_mingw}-windres)
# The gcc- wrappers, so that archives built with -flto keep their plugin.
set(CMAKE_AR     ${_mingw}-gcc-ar-posix     CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

# The cross-built libraries. The environment wins over the default so that
# try_compile projects (which re-read this file elsewhere) see the same path.
if(NOT WINDOWS_DEPS_PREFIX)
    if(DEFINED ENV{WINDOWS_DEPS_PREFIX} AND NOT "$ENV{WINDOWS_DEPS_PREFIX}" STREQUAL "")
        set(WINDOWS_DEPS_PREFIX "$ENV{WINDOWS_DEPS_PREFIX}")
    else()
        get_filename_component(WINDOWS_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-deps/windows" ABSOLUTE)
    endif()
endif()
set(WINDOWS_DEPS_PREFIX "${WINDOWS_DEPS_PREFIX}" CACHE PATH "Prefix of the cross-built Windows libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} "${WINDOWS_DEPS_PREFIX}")
# Tools run on the build machine (juceaide is Debian's Linux binary); headers
# and libraries come only from the target roots; CMake packages from both,
# because JUCE's own package lives in the build machine's multiarch folder.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must describe the target, never the build machine.
set(ENV{PKG_CONFIG_LIBDIR} "${WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${_mingw}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Debian ships zlib for MinGW both as a DLL import library and as an archive:
# take the archive, so that nothing but Windows' own DLLs is imported.
set(ZLIB_USE_STATIC_LIBS ON)

# Every executable and DLL links the GCC, C++ and thread runtimes in: a plug-in
# must not depend on libstdc++-6.dll or libwinpthread-1.dll beside the host.
set(_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_static_runtime}")
# The shipped module leaves its symbol table and the runtime's debug sections
# behind (17.5 MB to 10.5 MB).
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Run cross-built test programs through Wine (add_test, ctest). The caller
# still sets WINEPREFIX and WINEDLLOVERRIDES.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /usr/bin/wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
endif()
