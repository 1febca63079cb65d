#include "engine/presets/CurrentPresetStore.h"

#include <algorithm>
#include <limits>

namespace marvesta
{
namespace
{
    // A restored state holds the index as text. Read it as
    // juce::String::getIntValue does (leading white space, a sign, decimal
    // digits up to the first other character), but saturating where that
    // wraps around or overflows, so that no text names a preset by accident.
    int readIndex (const juce::var& value)
    {
        if (value.isInt())
            return static_cast<int> (value);

        const auto text = value.toString();
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;

        juce::int64 magnitude = 0;
        while (p.isDigit())
            magnitude = std::min<juce::int64> (magnitude * 10 + (p.getAndAdvance() - '0'),
                                               std::numeric_limits<int>::max());

        return static_cast<int> (negative ? -magnitude : magnitude);
    }
}

CurrentPresetStore::CurrentPresetStore (juce::AudioProcessorValueTreeState& p)
    : parameters (p)
{
}

const juce::Identifier& CurrentPresetStore::presetFactoryKey()
{
    static const juce::Identifier key ("qsPresetFactory");
    return key;
}

const juce::Identifier& CurrentPresetStore::presetFileKey()
{
    static const juce::Identifier key ("qsPresetFile");
    return key;
}

int CurrentPresetStore::getCurrentFactoryIndex() const
{
    const auto& value = parameters.state.getProperty (presetFactoryKey());
    return value.isVoid() ? -1 : readIndex (value);
}

juce::File CurrentPresetStore::getCurrentPresetFile() const
{
    const auto path = parameters.state.getProperty (presetFileKey()).toString();
    // The path comes from a saved state and may be anything; only a full
    // path names a file (juce::File would resolve anything else against the
    // working folder).
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path);
}

void CurrentPresetStore::setCurrentFactoryIndex (int index)
{
    parameters.state.setProperty (presetFactoryKey(), index, nullptr);
    parameters.state.removeProperty (presetFileKey(), nullptr);
}

void CurrentPresetStore::setCurrentPresetFile (const juce::File& file)
{
    parameters.state.setProperty (presetFileKey(), file.getFullPathName(), nullptr);
    parameters.state.removeProperty (presetFactoryKey(), nullptr);
}

void CurrentPresetStore::clearCurrentPreset()
{
    parameters.state.removeProperty (presetFactoryKey(), nullptr);
    parameters.state.removeProperty (presetFileKey(), nullptr);
}
}
