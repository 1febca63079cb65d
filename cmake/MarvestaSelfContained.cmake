# What the Linux bundle needs from the machine it is copied to: the C library,
# zlib and FreeType, which every Linux desktop has, and nothing else. A host
# that cannot load a module says nothing, and libsodium, libjpeg or a recent
# enough C++ runtime are missing on many machines (libsodium 1.0.19 and newer
# even changed its file name). So the module links them in: the C++ and GCC
# runtimes from GCC's own archives, libsodium, libpng and libjpeg as
# position-independent archives built from Debian's source packages of the
# versions installed here (tools/static-deps.sh, run by tools/setup.sh;
# Debian's own archives are not built for a shared object). The export map keeps all of it out of the
# module's dynamic symbol table.
#
include(MarvestaStaticDeps)

# Tests and tools keep linking the system's shared libraries: only targets
# given to marvesta_self_contained() get the archives. The project's libraries
# are compiled once for both, against the system's libsodium headers, which
# are those of the same version.

if(DEFINED ENV{MARVESTA_LINUX_DEPS_PREFIX} AND NOT "$ENV{MARVESTA_LINUX_DEPS_PREFIX}" STREQUAL "")
    set(_default_prefix "$ENV{MARVESTA_LINUX_DEPS_PREFIX}")
else()
    set(_default_prefix "${MARVESTA_ROOT}/build-deps/linux")
endif()
set(MARVESTA_BUNDLE_DEPS_PREFIX "${_default_prefix}" CACHE PATH
    "Prefix of the position-independent libraries linked into the Linux bundle (tools/setup.sh builds them)")

# A library's usage as seen by each target that links it: a self-contained
# one gets the given archives and the prefix's headers, every other target
# what the library gave before.
function(_marvesta_switch_to_archives library includeDir)
    set(_self "$<BOOL:$<TARGET_PROPERTY:MARVESTA_SELF_CONTAINED>>")
    foreach(_property IN ITEMS INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(_items ${library} ${_property})
        set(_switched "")
        if(_items)
            foreach(_item IN LISTS _items)
                list(APPEND _switched "$<$<NOT:${_self}>:${_item}>")
            endforeach()
        endif()
        set_property(TARGET ${library} PROPERTY ${_property} "${_switched}")
    endforeach()
    set_property(TARGET ${library} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "$<${_self}:${includeDir}>")
    foreach(_archive IN LISTS ARGN)
        set_property(TARGET ${library} APPEND PROPERTY INTERFACE_LINK_LIBRARIES "$<${_self}:${_archive}>")
    endforeach()
endfunction()

# marvesta_self_contained(<JUCE copy target> <module target>)
function(marvesta_self_contained juceCopy module)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
        return()
    endif()

    set(_prefix "${MARVESTA_BUNDLE_DEPS_PREFIX}")
    marvesta_require_static_deps(linux "${_prefix}")

    # JUCE's image decoders (which JUCE's plug-in targets always link) and
    # the engine's libsodium.
    find_package(ZLIB REQUIRED)
    get_target_property(_images juce::pkgconfig_JUCE_IMG_LINUX_DEPS ALIASED_TARGET)
    _marvesta_switch_to_archives(${_images} "${_prefix}/include"
        "${_prefix}/lib/libpng16.a" "${_prefix}/lib/libjpeg.a" ${ZLIB_LIBRARIES})
    _marvesta_switch_to_archives(PkgConfig::SODIUM "${_prefix}/include" "${_prefix}/lib/libsodium.a")

    set_target_properties(${juceCopy} ${module} PROPERTIES MARVESTA_SELF_CONTAINED ON)
    target_link_options(${module} PRIVATE
        -static-libstdc++ -static-libgcc
        # Every archive must be position-independent: no text relocations.
        "LINKER:-z,text"
        # Leaves out what nothing calls; among it libstdc++'s random_device,
        # which alone would raise the C library the module needs to 2.36.
        "LINKER:--gc-sections"
        # Vtables refer to the runtime's pure-virtual handler only weakly, and
        # a weak reference takes nothing from an archive: the module would
        # borrow the host's handler, or have none.
        "LINKER:--undefined=__cxa_pure_virtual")
endfunction()
