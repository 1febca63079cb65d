# A sanitizer build applies to everything it compiles, JUCE included, so that
# instrumented and plain code never mix in one binary.
if(MARVESTA_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "MARVESTA_SANITIZE needs GCC or Clang")
    endif()
    add_compile_options(-fsanitize=${MARVESTA_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MARVESTA_SANITIZE})
    if(MARVESTA_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
