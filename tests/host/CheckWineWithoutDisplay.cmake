# The Windows host and bundle under Wine with no display at all, as a plug-in
# scanner meets them on a headless machine: Wine then has no window driver, and
# no window can be made. `info` must answer within the time limit (it waited
# for ever), and `window` must say at once that it has nowhere to go (it
# crashed).
#
#   cmake -DWINE=... -DWINESERVER=... -DHOST=marvesta-host.exe -DBUNDLE=MARVESTA.vst3
#         -DPREFIX=<a Wine prefix of this test's own> -DLIMIT=<seconds> -P CheckWineWithoutDisplay.cmake
#
# The prefix is the test's own, so that no Wine process started with a display
# serves this one; it is made on the first run, without a display too.

foreach(_name IN ITEMS WINE WINESERVER HOST BUNDLE PREFIX LIMIT)
    if(NOT DEFINED ${_name})
        message(FATAL_ERROR "CheckWineWithoutDisplay: ${_name} not given")
    endif()
endforeach()

unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# With Wine's debugger off, a crash exits non-zero instead of waiting.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml,winedbg.exe=d")

function(_stop_wine)
    execute_process(COMMAND "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    execute_process(COMMAND "${WINESERVER}" -w OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
endfunction()

if(NOT EXISTS "${PREFIX}/system.reg")
    execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET TIMEOUT 600)
    execute_process(COMMAND "${WINESERVER}" -w OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
    if(NOT EXISTS "${PREFIX}/system.reg")
        _stop_wine()
        message(FATAL_ERROR "no Wine prefix could be made in ${PREFIX} (${_result})")
    endif()
endif()

# Runs the host and sets <out>_result, <out>_output (standard output and error
# together, without CRs) and <out>_seconds.
function(_run_host out)
    string(TIMESTAMP _start "%s")
    execute_process(COMMAND "${WINE}" "${HOST}" ${ARGN}
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output
                    TIMEOUT ${LIMIT})
    string(TIMESTAMP _end "%s")
    string(REPLACE "\r" "" _output "${_output}")
    math(EXPR _seconds "${_end} - ${_start}")
    set(${out}_result "${_result}" PARENT_SCOPE)
    set(${out}_output "${_output}" PARENT_SCOPE)
    set(${out}_seconds "${_seconds}" PARENT_SCOPE)
endfunction()

_run_host(info info "${BUNDLE}")
_stop_wine()
if(NOT info_result STREQUAL "0" OR NOT info_output MATCHES "name: MARVESTA\n.*category: Fx")
    message(FATAL_ERROR "info without a display: ${info_result} after ${info_seconds} s (limit ${LIMIT} s)\n${info_output}")
endif()
message(STATUS "info without a display answered in ${info_seconds} s")

_run_host(window window "${BUNDLE}" --seconds 2)
_stop_wine()
if(NOT window_result STREQUAL "1" OR NOT window_output MATCHES "no display to open the window on")
    message(FATAL_ERROR "window without a display: ${window_result} after ${window_seconds} s\n${window_output}")
endif()
message(STATUS "window without a display refused in ${window_seconds} s")
message(STATUS "wine without a display: ok")
