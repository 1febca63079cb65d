# How the project's code meets JUCE.
#
# JUCE modules are source libraries: every target that links one compiles its
# sources again. The plug-in compiles its own copy (with the plug-in wrapper's
# settings); the tests and tools share a single compiled copy,
# `marvesta_juce`. The project's own libraries only see JUCE's headers through
# `marvesta_juce_headers`, so that they can be linked into either without
# bringing a second copy of JUCE along.

# Settings that every JUCE copy and every user of JUCE's headers shares, so
# that class layouts agree across the project's libraries.
add_library(marvesta_juce_options INTERFACE)
target_compile_definitions(marvesta_juce_options INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The modules the engine, the kit and the editor are written against; the
# plug-in links exactly these as well.
set(MARVESTA_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_audio_basics juce_audio_processors)

add_library(marvesta_juce_headers INTERFACE)
target_include_directories(marvesta_juce_headers SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(marvesta_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
foreach(_module IN LISTS MARVESTA_JUCE_MODULES)
    target_compile_definitions(marvesta_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()
target_link_libraries(marvesta_juce_headers INTERFACE marvesta_juce_options)

# The compiled JUCE used by tests and tools: the engine's modules, plus WAV
# files and VST3 hosting for the test host.
add_library(marvesta_juce STATIC)
foreach(_module IN LISTS MARVESTA_JUCE_MODULES)
    target_link_libraries(marvesta_juce PRIVATE juce::${_module})
endforeach()
# JUCE's recommended flags (-O3 in Release) stay with this copy: passed on,
# they would come after, and so undo, the tests' own -O1.
target_link_libraries(marvesta_juce
    PRIVATE juce::juce_audio_formats juce::juce_recommended_config_flags
    PUBLIC marvesta_juce_headers)
target_compile_definitions(marvesta_juce PUBLIC
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODAL_LOOPS_PERMITTED=1)
# VST3 hosting is only for the test host, which exists with the plug-in.
if(MARVESTA_BUILD_PLUGIN)
    target_compile_definitions(marvesta_juce PUBLIC JUCE_PLUGINHOST_VST3=1)
endif()
set_target_properties(marvesta_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Debian's JUCE decodes images with the system's libpng and libjpeg.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(marvesta_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# On Windows the same decoders come from the cross-built static libraries
# (tools/setup.sh --windows) and MinGW's zlib; the plug-in's copy links them too.
add_library(marvesta_juce_image_libs INTERFACE)
if(WIN32)
    include(MarvestaStaticDeps)
    marvesta_require_static_deps(windows "${WINDOWS_DEPS_PREFIX}")
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(marvesta_juce_image_libs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()
target_link_libraries(marvesta_juce PUBLIC marvesta_juce_image_libs)

# This copy's speed matters only to the benchmarks, which measure the
# processor and the window through it. A build without them (a cross build,
# whose copy runs only in the tests and the host tool under Wine, or the test
# command's build) compiles it with light optimisation, in half the time.
# (Source properties set here reach only the targets of this folder: the
# plug-in's own copy keeps its optimisation.)
if(CMAKE_CROSSCOMPILING OR NOT MARVESTA_BUILD_BENCHMARKS)
    file(GLOB _juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${_juce_module_sources} PROPERTIES COMPILE_OPTIONS "-O1")
endif()
