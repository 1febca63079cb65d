# Where each library's headers are found: one include root of its own,
# holding one folder named after the library's place in the tree, so that an
# include says which library its header lives in ("dsp/LimiterChain.h").
# A library sees only the roots of the libraries it links, so an include that
# runs upward or between the kit and the engine fails to compile.
#
#   marvesta_publish_headers(<target> <name> [FROM <folder>] [ONLY <entry>...] [EXCEPT <entry>...])
#
# The root is ${CMAKE_BINARY_DIR}/include-roots/<target>, and <name> in it
# (which may have several parts, as tests/support) a symbolic link to
# <folder>, the current source folder unless FROM names another. Where other
# libraries live in the same folder, the root holds a folder of links to the
# entries of <folder> instead: the named ones (ONLY), or its headers and
# subfolders but the named ones (EXCEPT). The root is PUBLIC to a library's
# users (INTERFACE for a header-only library) and PRIVATE to an executable.
function(marvesta_publish_headers target name)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FROM" "ONLY;EXCEPT")
    if(NOT ARG_FROM)
        set(ARG_FROM "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set(_root "${CMAKE_BINARY_DIR}/include-roots/${target}")
    set(_folder "${_root}/${name}")
    get_filename_component(_parent "${_folder}" DIRECTORY)

    # Made afresh at every configure; a link is removed, never followed.
    file(REMOVE_RECURSE "${_root}")
    file(MAKE_DIRECTORY "${_parent}")
    if(NOT ARG_ONLY AND NOT ARG_EXCEPT)
        file(CREATE_LINK "${ARG_FROM}" "${_folder}" SYMBOLIC)
    else()
        if(ARG_ONLY)
            set(_entries ${ARG_ONLY})
        else()
            # Its headers and subfolders. A header added to the folder
            # configures again, so that it is linked too.
            file(GLOB _paths CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${ARG_FROM}" "${ARG_FROM}/*")
            set(_entries "")
            foreach(_entry IN LISTS _paths)
                if(NOT _entry IN_LIST ARG_EXCEPT
                   AND (_entry MATCHES "\\.(h|hpp)$" OR IS_DIRECTORY "${ARG_FROM}/${_entry}"))
                    list(APPEND _entries "${_entry}")
                endif()
            endforeach()
        endif()
        file(MAKE_DIRECTORY "${_folder}")
        foreach(_entry IN LISTS _entries)
            if(NOT EXISTS "${ARG_FROM}/${_entry}")
                message(FATAL_ERROR "marvesta_publish_headers(${target}): no ${ARG_FROM}/${_entry}")
            endif()
            file(CREATE_LINK "${ARG_FROM}/${_entry}" "${_folder}/${_entry}" SYMBOLIC)
        endforeach()
    endif()

    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        set(_scope INTERFACE)
    elseif(_type STREQUAL "EXECUTABLE")
        set(_scope PRIVATE)
    else()
        set(_scope PUBLIC)
    endif()
    target_include_directories(${target} ${_scope} "${_root}")
endfunction()
