#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace marvesta
{
    // The identity of the current preset, kept as two properties on the root
    // of the parameter tree so that it travels with the plug-in state:
    // "qsPresetFactory" (index of a factory preset) or "qsPresetFile" (full
    // path of a user preset file). Neither set means no current preset.
    // Always works on the tree the parameters hold at the moment of the call,
    // so a restored state takes effect at once.
    class CurrentPresetStore
    {
    public:
        explicit CurrentPresetStore (juce::AudioProcessorValueTreeState& parameters);

        static const juce::Identifier& presetFactoryKey();
        static const juce::Identifier& presetFileKey();

        // -1 when no factory preset is current.
        int getCurrentFactoryIndex() const;
        // The empty file when no user preset is current.
        juce::File getCurrentPresetFile() const;

        void setCurrentFactoryIndex (int index);
        void setCurrentPresetFile (const juce::File& file);
        void clearCurrentPreset();

    private:
        juce::AudioProcessorValueTreeState& parameters;

        JUCE_DECLARE_NON_COPYABLE (CurrentPresetStore)
    };
}
