# Passes when MODULE asks the system for nothing but what the README promises
# it needs: the C library's own libraries, zlib and FreeType, no symbol of a
# C++ runtime, and no symbol version of the C library above the glibc floor
# the README states (which is also the highest version the module uses, so
# that the README stays exact).
#   cmake -DOBJDUMP=<objdump> -DMODULE=<MARVESTA.so> -DREADME=<README.md> -P CheckModuleNeeds.cmake
cmake_minimum_required(VERSION 3.22)

set(_allowed
    libc.so.6 libm.so.6 libmvec.so.1 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2
    libz.so.1 libfreetype.so.6)

file(READ "${README}" _readme)
if(NOT _readme MATCHES "glibc[ \n]+([0-9]+\\.[0-9]+)[ \n]+or[ \n]+newer")
    message(FATAL_ERROR "${README} states no glibc floor (\"glibc X.Y or newer\")")
endif()
set(_floor "${CMAKE_MATCH_1}")

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
                OUTPUT_VARIABLE _headers ERROR_VARIABLE _error RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${MODULE}: ${_error}")
endif()

string(REPLACE "\n" ";" _lines "${_headers}")
set(_needed "")
set(_unexpected "")
set(_highest "0")
set(_above "")
set(_from "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^ +NEEDED +([^ ]+)$")
        set(_library "${CMAKE_MATCH_1}")
        list(APPEND _needed "${_library}")
        if(NOT _library IN_LIST _allowed)
            list(APPEND _unexpected "${_library}")
        endif()
    elseif(_line MATCHES "^ +required from ([^:]+):$")
        set(_from "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^ +0x[0-9a-f]+ 0x[0-9a-f]+ [0-9]+ GLIBC_PRIVATE$")
        list(APPEND _above "GLIBC_PRIVATE (${_from})")
    elseif(_line MATCHES "^ +0x[0-9a-f]+ 0x[0-9a-f]+ [0-9]+ GLIBC_([0-9.]+)$")
        set(_version "${CMAKE_MATCH_1}")
        if(_version VERSION_GREATER _highest)
            set(_highest "${_version}")
        endif()
        if(_version VERSION_GREATER _floor)
            list(APPEND _above "GLIBC_${_version} (${_from})")
        endif()
    endif()
endforeach()

if(NOT _needed)
    message(FATAL_ERROR "no NEEDED entries read from ${MODULE}:\n${_headers}")
endif()
list(JOIN _needed " " _needed)
if(_unexpected)
    list(JOIN _unexpected " " _unexpected)
    message(FATAL_ERROR "${MODULE} needs ${_unexpected}, which a user's system may lack (it needs: ${_needed})")
endif()
if(_above)
    list(REMOVE_DUPLICATES _above)
    list(JOIN _above ", " _above)
    message(FATAL_ERROR "${MODULE} uses ${_above}: beyond the README's glibc ${_floor}")
endif()
# Nor may it take any symbol of a C++ runtime from the process, not even a
# weak one, which loads without libstdc++ and then binds to the host's copy.
execute_process(COMMAND "${OBJDUMP}" -T "${MODULE}" OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
string(REPLACE "\n" ";" _lines "${_symbols}")
set(_runtime "")
foreach(_line IN LISTS _lines)
    # (The C library's own __cxa_atexit and __cxa_finalize carry its version.)
    if(_line MATCHES "\\*UND\\*" AND NOT _line MATCHES "GLIBC_"
       AND _line MATCHES " (_Z[^ ]*|__cxa_[^ ]*|__gxx_[^ ]*|_Unwind_[^ ]*)$")
        list(APPEND _runtime "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT _result EQUAL 0 OR _runtime)
    list(JOIN _runtime " " _runtime)
    message(FATAL_ERROR "${MODULE} takes C++ runtime symbols from the process: ${_runtime}")
endif()
if(NOT _highest VERSION_EQUAL _floor)
    message(FATAL_ERROR "${MODULE} needs at most glibc ${_highest}, the README says ${_floor}: update the README")
endif()
message(STATUS "needs: ${_needed}; glibc ${_highest}")
