# Passes when the dynamic symbol table of MODULE defines exactly the VST3
# module's entry points. Anything more is code a host process can bind its own
# symbols of the same names to, or bind the module's calls away from it.
#   cmake -DNM=<nm> -DMODULE=<MARVESTA.so> -P CheckModuleExports.cmake
set(_expected GetPluginFactory ModuleEntry ModuleExit)

execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE _table ERROR_VARIABLE _error RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${MODULE}: ${_error}")
endif()

# Each line: address, type letter, name (possibly with a version suffix).
string(REPLACE "\n" ";" _lines "${_table}")
set(_names "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
        list(APPEND _names "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT _names)

if(NOT _names STREQUAL "${_expected}")
    list(LENGTH _names _count)
    list(SUBLIST _names 0 20 _some)
    list(JOIN _some "\n  " _some)
    message(FATAL_ERROR "${MODULE} exports ${_count} symbols, not exactly ${_expected}; the first:\n  ${_some}")
endif()
message(STATUS "exports: ${_names}")
