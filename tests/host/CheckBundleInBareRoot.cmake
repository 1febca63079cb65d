# The bundle on a machine that has none of this project's build packages: a
# minimal Debian 12 system (mmdebstrap's minbase) with FreeType added, as on a
# bare desktop. The bare host (HOST, which needs only the C library) runs the
# bundle once here and once inside that system (chroot); both runs must pass
# their own checks, the outputs must match and the states must be the same.
#
#   cmake -DHOST=<marvesta-bare-host> -DBUNDLE=<MARVESTA.vst3> -DROOTS=<folder for the cached
#         roots> -DWORK=<scratch folder> -P CheckBundleInBareRoot.cmake
#
# The system is built once and kept in ROOTS under a key of everything that
# defines it. Skipped (with a line ctest looks for) only where the package
# mirror cannot be reached; every other problem fails.

cmake_minimum_required(VERSION 3.22)

set(_suite bookworm)
set(_packages libfreetype6)
set(_mirrors
    "deb http://deb.debian.org/debian bookworm main"
    "deb http://deb.debian.org/debian bookworm-updates main"
    "deb http://deb.debian.org/debian-security bookworm-security main")
set(_probe "http://deb.debian.org/debian/dists/bookworm/InRelease")
# What the root must lack for the run inside it to prove anything.
set(_absent "libsodium.so.*" "libjpeg.so.*")

foreach(_name HOST BUNDLE ROOTS WORK)
    if(NOT DEFINED ${_name})
        message(FATAL_ERROR "CheckBundleInBareRoot.cmake needs -D${_name}=...")
    endif()
endforeach()
set(_module "${BUNDLE}/Contents/x86_64-linux/MARVESTA.so")
if(NOT EXISTS "${_module}")
    message(FATAL_ERROR "no module at ${_module}")
endif()

find_program(_mmdebstrap mmdebstrap)
if(NOT _mmdebstrap)
    message(FATAL_ERROR "mmdebstrap is missing (tools/setup.sh installs it)")
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _uid STREQUAL "0")
    message(FATAL_ERROR "making the root and running inside it (chroot) needs root")
endif()

# --- the cached root ------------------------------------------------------------
# Removes a root, never through a mount that mmdebstrap may have left inside it
# (its /proc, /sys or /dev are the machine's own).
function(remove_root dir)
    file(READ /proc/self/mountinfo _mounts)
    string(FIND "${_mounts}" " ${dir}/" _at)
    if(NOT _at EQUAL -1)
        message(FATAL_ERROR "something is still mounted inside ${dir}: not removing it")
    endif()
    file(REMOVE_RECURSE "${dir}")
endfunction()

string(SHA256 _key "${_suite};minbase;${_packages};${_mirrors}")
string(SUBSTRING "${_key}" 0 16 _key)
set(_root "${ROOTS}/${_key}")
file(MAKE_DIRECTORY "${ROOTS}")
file(LOCK "${ROOTS}/.lock" GUARD PROCESS TIMEOUT 900)
if(NOT EXISTS "${_root}/.complete")
    # Roots of other keys are out of date.
    file(GLOB _old LIST_DIRECTORIES true "${ROOTS}/*")
    foreach(_dir IN LISTS _old)
        if(IS_DIRECTORY "${_dir}")
            remove_root("${_dir}")
        endif()
    endforeach()
    string(TIMESTAMP _started "%s")
    list(JOIN _packages "," _include)
    execute_process(COMMAND "${_mmdebstrap}" --mode=root --variant=minbase "--include=${_include}"
                            "--aptopt=Acquire::Retries \"3\"" "${_suite}" "${_root}" ${_mirrors}
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _log ERROR_VARIABLE _log)
    if(NOT _result EQUAL 0)
        remove_root("${_root}")
        execute_process(COMMAND /usr/lib/apt/apt-helper -o Acquire::http::Timeout=20 download-file
                                "${_probe}" "${ROOTS}/probe"
                        RESULT_VARIABLE _reached OUTPUT_QUIET ERROR_QUIET)
        file(REMOVE "${ROOTS}/probe")
        if(NOT _reached EQUAL 0)
            message("bare root test skipped: the package mirror (${_probe}) cannot be reached")
            return()
        endif()
        message(FATAL_ERROR "mmdebstrap failed although the mirror answers:\n${_log}")
    endif()
    string(TIMESTAMP _ended "%s")
    math(EXPR _took "${_ended} - ${_started}")
    file(TOUCH "${_root}/.complete")
    message(STATUS "made the bare root ${_root} in ${_took} s")
endif()
file(LOCK "${ROOTS}/.lock" RELEASE)

foreach(_pattern IN LISTS _absent)
    file(GLOB _found "${_root}/usr/lib/x86_64-linux-gnu/${_pattern}" "${_root}/lib/x86_64-linux-gnu/${_pattern}")
    if(_found)
        message(FATAL_ERROR "the bare root has ${_found}: it cannot tell whether the bundle brings its own")
    endif()
endforeach()

# --- the two runs ---------------------------------------------------------------
# run_host(<name> <output> <command>...): the host must pass its own checks.
function(run_host name output)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    message("${name}:\n${_out}")
    if(NOT _result EQUAL 0 OR NOT _out MATCHES "bare-host: ok")
        set(${output} FALSE PARENT_SCOPE)
    else()
        set(${output} TRUE PARENT_SCOPE)
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run_host("here" _here "${HOST}" "${_module}" "${WORK}/here.raw")
if(NOT _here)
    message(FATAL_ERROR "the bare host fails on this machine already")
endif()

# Everything of the run inside goes into one folder of the root, removed again.
string(RANDOM LENGTH 8 _tag)
set(_inside "/tmp/marvesta-${_tag}")
set(_stage "${_root}${_inside}")
file(MAKE_DIRECTORY "${_stage}/home/.config")
file(COPY "${BUNDLE}" "${HOST}" "${WORK}/here.raw" DESTINATION "${_stage}")
get_filename_component(_bundleName "${BUNDLE}" NAME)
get_filename_component(_hostName "${HOST}" NAME)
run_host("inside the bare root" _there
    chroot "${_root}" /usr/bin/env -i PATH=/usr/bin:/bin HOME=${_inside}/home XDG_CONFIG_HOME=${_inside}/home/.config
        "${_inside}/${_hostName}" "${_inside}/${_bundleName}/Contents/x86_64-linux/MARVESTA.so"
        "${_inside}/there.raw" "${_inside}/here.raw")
set(_states_match FALSE)
if(_there)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/here.raw.state" "${_stage}/there.raw.state"
                    RESULT_VARIABLE _differ)
    if(_differ EQUAL 0)
        set(_states_match TRUE)
    endif()
endif()
file(REMOVE_RECURSE "${_stage}")

if(NOT _there)
    message(FATAL_ERROR "the bundle does not run in a bare Debian 12 system with FreeType")
endif()
if(NOT _states_match)
    message(FATAL_ERROR "the state inside the bare root differs from the one here")
endif()
message(STATUS "the bundle runs in a bare Debian 12 system as it does here")
