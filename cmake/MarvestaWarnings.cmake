# Warnings for the project's own code (JUCE's sources keep their own settings).
add_library(marvesta_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(marvesta_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
elseif(MSVC)
    target_compile_options(marvesta_warnings INTERFACE /W4)
endif()
