# A sanitizer build applies the address or thread sanitizer to everything it
# compiles, JUCE included, so that instrumented and plain code never mix in
# one binary. The undefined-behaviour checks need no such agreement between
# the parts of a binary, and they go to the project's own libraries only
# (marvesta_sanitize_own_code): in JUCE's sources and in the tests' own
# sources they doubled the compile time while checking code that is not the
# product's.
set(MARVESTA_SANITIZE_UNDEFINED OFF)
if(MARVESTA_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "MARVESTA_SANITIZE needs GCC or Clang")
    endif()
    string(REPLACE "," ";" _marvesta_everywhere "${MARVESTA_SANITIZE}")
    if("undefined" IN_LIST _marvesta_everywhere)
        set(MARVESTA_SANITIZE_UNDEFINED ON)
        list(REMOVE_ITEM _marvesta_everywhere undefined)
    endif()
    if(_marvesta_everywhere)
        list(JOIN _marvesta_everywhere "," _marvesta_everywhere)
        add_compile_options(-fsanitize=${_marvesta_everywhere})
    endif()
    add_compile_options(-fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MARVESTA_SANITIZE})
endif()

function(marvesta_sanitize_own_code)
    if(NOT MARVESTA_SANITIZE_UNDEFINED)
        return()
    endif()
    foreach(_target IN LISTS ARGN)
        if(TARGET ${_target})
            target_compile_options(${_target} PRIVATE -fsanitize=undefined -fno-sanitize-recover=undefined)
        endif()
    endforeach()
endfunction()
