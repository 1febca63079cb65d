# What the plug-in module shows the host process it is loaded into: its VST3
# entry points and nothing else. A host may already hold symbols of the same
# names (its own JUCE, another plug-in's JUCE or DSP); on ELF systems the
# dynamic linker would bind the module's calls to those copies. Symbols in
# GNU-unique storage would also keep dlclose from ever unloading the module.
#
# Every target of the project is compiled with hidden visibility (JUCE's own
# plug-in targets set the same), so only what the code marks for export (the
# VST3 wrapper's entry points) is exported.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# GNU-unique symbols and the version script below exist for ELF only.
set(MARVESTA_ELF OFF)
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(MARVESTA_ELF ON)
endif()

if(MARVESTA_ELF)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fno-gnu-unique MARVESTA_HAS_NO_GNU_UNIQUE)
    if(MARVESTA_HAS_NO_GNU_UNIQUE)
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
    endif()
endif()

# Gives a shared module exactly the dynamic symbols that the version script
# lists (a "global:" list with "local: *"). Hidden visibility leaves the
# standard library's template instances in the table (its namespace is
# declared visible), and they would bind across modules like the rest.
function(marvesta_export_only target versionScript)
    if(NOT MARVESTA_ELF)
        return()
    endif()
    include(CheckLinkerFlag)
    check_linker_flag(CXX "LINKER:--version-script=${versionScript}" MARVESTA_HAS_VERSION_SCRIPT)
    if(MARVESTA_HAS_VERSION_SCRIPT)
        target_link_options(${target} PRIVATE "LINKER:--version-script=${versionScript}")
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${versionScript}")
    endif()
endfunction()
