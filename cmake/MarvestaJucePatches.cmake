# Debian's JUCE with the project's mends to it.
#
# A few faults of JUCE 7.0.5 itself are mended by small patches in
# juce-patches/, one fault a patch, each saying at its head what goes wrong
# and why the change is right. The system's modules are never touched:
# configure copies them into the build folder, applies every patch in the
# order of their names and points every JUCE target of find_package(JUCE) at
# the copy. The README lists the patched files.
#
# Include this right after find_package(JUCE CONFIG): it replaces
# JUCE_MODULES_DIR, for this directory and below, by the patched copy.

set(MARVESTA_JUCE_SYSTEM_MODULES_DIR "${JUCE_MODULES_DIR}")
set(_patch_dir "${MARVESTA_ROOT}/juce-patches")
set(_copy_root "${CMAKE_BINARY_DIR}/juce-patched")
set(_copy "${_copy_root}/modules")

file(GLOB _patches CONFIGURE_DEPENDS "${_patch_dir}/*.patch")
list(SORT _patches)
# An edited patch configures again, as an added or removed one does.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_patches})

# The copy is made again whenever a patch or the system's JUCE changes.
set(_fingerprint "${MARVESTA_JUCE_SYSTEM_MODULES_DIR}")
foreach(_patch IN LISTS _patches)
    file(SHA256 "${_patch}" _hash)
    get_filename_component(_name "${_patch}" NAME)
    string(APPEND _fingerprint "\n${_name} ${_hash}")
endforeach()
file(GLOB _system_modules LIST_DIRECTORIES TRUE "${MARVESTA_JUCE_SYSTEM_MODULES_DIR}/*")
foreach(_module IN LISTS _system_modules)
    file(TIMESTAMP "${_module}" _time UTC)
    string(APPEND _fingerprint "\n${_module} ${_time}")
endforeach()

set(_stamp "${_copy_root}/patched.stamp")
set(_stamped "")
if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _stamped)
endif()

if(NOT _stamped STREQUAL _fingerprint)
    find_program(MARVESTA_PATCH patch REQUIRED)
    file(REMOVE_RECURSE "${_copy_root}")
    file(MAKE_DIRECTORY "${_copy_root}")
    file(COPY "${MARVESTA_JUCE_SYSTEM_MODULES_DIR}/" DESTINATION "${_copy}")
    foreach(_patch IN LISTS _patches)
        execute_process(COMMAND "${MARVESTA_PATCH}" -p1 --forward --batch --quiet -i "${_patch}"
                        WORKING_DIRECTORY "${_copy}"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
        if(NOT _result EQUAL 0)
            file(REMOVE_RECURSE "${_copy_root}")
            message(FATAL_ERROR "JUCE patch ${_patch} does not apply to ${MARVESTA_JUCE_SYSTEM_MODULES_DIR}:\n${_output}")
        endif()
    endforeach()
    file(WRITE "${_stamp}" "${_fingerprint}")
    list(LENGTH _patches _count)
    message(STATUS "JUCE: ${_count} patches applied to a copy in ${_copy}")
endif()

# Every JUCE target names its sources and include folders by the system's
# path: point them at the copy.
get_property(_targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
foreach(_target IN LISTS _targets)
    if(NOT _target MATCHES "^juce_")
        continue()
    endif()
    foreach(_property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                               INTERFACE_JUCE_MODULE_PATH INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
        get_target_property(_value ${_target} ${_property})
        if(_value)
            string(REPLACE "${MARVESTA_JUCE_SYSTEM_MODULES_DIR}" "${_copy}" _value "${_value}")
            set_property(TARGET ${_target} PROPERTY ${_property} "${_value}")
        endif()
    endforeach()
endforeach()

set(JUCE_MODULES_DIR "${_copy}")
