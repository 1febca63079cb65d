# Unity builds: the sources of each of the project's own targets are compiled
# a few at a time as one translation unit. Most of a source file's compile
# time goes to JUCE's headers and the inline code they bring, which a batch
# then pays once instead of once a file. JUCE's module sources are unity
# files already and are left alone, as is the DSP library, whose kernels
# are compiled with instruction sets of their own.
#
# Sources of one target therefore share a translation unit: helpers in an
# anonymous namespace need names of their own within their target, and no
# source opens a namespace for the whole file with `using namespace`.
# MARVESTA_UNITY_BUILD=OFF compiles file by file (quicker to rebuild one file).
option(MARVESTA_UNITY_BUILD "Compile the project's own targets as unity builds" ON)

function(marvesta_unity_build)
    if(NOT MARVESTA_UNITY_BUILD)
        return()
    endif()
    foreach(_target IN LISTS ARGN)
        if(TARGET ${_target})
            set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
            # GCC takes every source after the first for a header, and warns
            # of each test fixture in an anonymous namespace as if it were one.
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
            endif()
        endif()
    endforeach()
endfunction()
