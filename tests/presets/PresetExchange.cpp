// Seals a preset with known values, or opens one and checks them:
//
//   marvesta-preset-exchange seal FILE
//   marvesta-preset-exchange open FILE
//
// The test stage seals on one system and opens on the other (Linux and
// Windows under Wine): a preset file is the same bytes, the same format,
// wherever it was written. Prints "preset-exchange: ok" only on success.
#include <cmath>
#include <iostream>

#include "MarvestaProcessor.h"
#include "ProcessorTestAccess.h"

namespace
{
    // Values unlike every default and every factory preset.
    const std::pair<const char*, float> exchanged[] = {
        { "mode", 0.0f }, { "targetLufs", -9.5f }, { "targetGr", 4.5f },
        { "ceiling", -0.3f }, { "weight", 73.0f }, { "release", 21.0f },
    };

    int seal (const juce::File& file)
    {
        MarvestaProcessor processor;
        for (const auto& [id, value] : exchanged)
            setParameter (processor, id, value);
        if (! processor.getPresetManager().exportPresetToFile (file))
        {
            std::cerr << "preset-exchange: could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "preset-exchange: sealed " << file.getFullPathName() << " (" << file.getSize() << " bytes)\n";
        return 0;
    }

    int open (const juce::File& file)
    {
        MarvestaProcessor processor;
        if (! processor.getPresetManager().importPresetFromFile (file))
        {
            std::cerr << "preset-exchange: could not open " << file.getFullPathName() << "\n";
            return 1;
        }
        bool same = true;
        for (const auto& [id, value] : exchanged)
        {
            const float got = rawParameter (processor, id);
            std::cout << "preset-exchange: " << id << " = " << got << "\n";
            same = same && std::abs (got - value) < 1.0e-4f;
        }
        if (! same)
        {
            std::cerr << "preset-exchange: the values differ from the sealed ones\n";
            return 1;
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc == 3 ? argv[1] : "";
    if (command != "seal" && command != "open")
    {
        std::cerr << "usage: marvesta-preset-exchange seal|open FILE\n";
        return 2;
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    const int result = command == "seal" ? seal (file) : open (file);
    if (result == 0)
        std::cout << "preset-exchange: ok\n";
    return result;
}
