# The VST3 plug-in itself: JUCE's VST3 wrapper around the engine and editor.
juce_add_plugin(MARVESTA
    PRODUCT_NAME "MARVESTA"
    COMPANY_NAME "Quillsong Varno"
    VERSION "1.0.0"
    PLUGIN_MANUFACTURER_CODE Qslg
    PLUGIN_CODE Mrvs
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

foreach(_module IN LISTS MARVESTA_JUCE_MODULES)
    target_link_libraries(MARVESTA PRIVATE juce::${_module})
endforeach()

# The engine, the editor and the kit only bring JUCE's headers; its JUCE symbols come from the
# plug-in's own JUCE copy.
target_link_libraries(MARVESTA
    PRIVATE marvesta_engine marvesta_editor marvesta_kit marvesta_binary_data marvesta_juce_options
            juce::juce_recommended_config_flags)

set(MARVESTA_VST3_BUNDLE "${CMAKE_CURRENT_BINARY_DIR}/MARVESTA_artefacts/$<CONFIG>/VST3/MARVESTA.vst3"
    CACHE INTERNAL "")

# Windows modules carry a version resource; JUCE writes none for plug-ins.
if(WIN32)
    configure_file("${MARVESTA_ROOT}/resources/MarvestaVersion.rc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/MarvestaVersion.rc" @ONLY)
    target_sources(MARVESTA_VST3 PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/MarvestaVersion.rc")
endif()
