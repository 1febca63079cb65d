// Seals a preset with known values, or opens one and checks them:
//
//   marvesta-preset-exchange seal FILE
//   marvesta-preset-exchange open FILE
//
// or saves user presets of those values under names that need care (Windows
// device names, a name as long as a file name holds) into a preset folder,
// or lists such a folder and loads each of them by its name:
//
//   marvesta-preset-exchange save-named FOLDER
//   marvesta-preset-exchange open-named FOLDER
//
// The test stage seals on one system and opens on the other (Linux and
// Windows under Wine): a preset file is the same bytes, the same format,
// and a saved preset the same file name, wherever it was written. Prints
// "preset-exchange: ok" only on success.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <iostream>

#include "engine/MarvestaProcessor.h"
#include "tests/support/ProcessorTestAccess.h"

namespace
{
    // Values unlike every default and every factory preset.
    const std::pair<const char*, float> exchanged[] = {
        { "mode", 0.0f }, { "targetLufs", -9.5f }, { "targetGr", 4.5f },
        { "ceiling", -0.3f }, { "weight", 73.0f }, { "release", 21.0f },
    };

    // Device names on Windows, and 81 x U+3042: 243 bytes of UTF-8, which
    // with the extension fill a Linux file name.
    juce::StringArray namesNeedingCare()
    {
        return { "Aux", "con.txt", "COM1", juce::String::fromUTF8 ("lpt\xc2\xb9"), "nul",
                 juce::String::repeatedString (juce::String::fromUTF8 ("\xe3\x81\x82"), 81) };
    }

    bool holdsExchangedValues (MarvestaProcessor& processor)
    {
        bool same = true;
        for (const auto& [id, value] : exchanged)
        {
            const float got = rawParameter (processor, id);
            std::cout << "preset-exchange: " << id << " = " << got << "\n";
            same = same && std::abs (got - value) < 1.0e-4f;
        }
        if (! same)
            std::cerr << "preset-exchange: the values differ from the sealed ones\n";
        return same;
    }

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
        return holdsExchangedValues (processor) ? 0 : 1;
    }

    int saveNamed (const juce::File& folder)
    {
        MarvestaProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.setUserPresetFolderOverride (folder.getFullPathName());
        for (const auto& [id, value] : exchanged)
            setParameter (processor, id, value);
        for (const auto& name : namesNeedingCare())
        {
            if (! manager.saveUserPreset (name) || manager.getCurrentPresetName() != name)
            {
                std::cerr << "preset-exchange: could not save the preset " << name.length() << " characters long: "
                          << name.substring (0, 12) << "\n";
                return 1;
            }
        }
        std::cout << "preset-exchange: saved " << namesNeedingCare().size() << " presets in " << folder.getFullPathName() << "\n";
        return 0;
    }

    int openNamed (const juce::File& folder)
    {
        MarvestaProcessor processor;
        auto& manager = processor.getPresetManager();
        manager.setUserPresetFolderOverride (folder.getFullPathName());
        manager.rescanUserPresets();
        const auto names = namesNeedingCare();
        if (manager.getNumPresets() - manager.getNumFactoryPresets() != names.size())
        {
            std::cerr << "preset-exchange: " << folder.getFullPathName() << " lists "
                      << manager.getNumPresets() - manager.getNumFactoryPresets() << " presets\n";
            return 1;
        }
        for (const auto& name : names)
        {
            int index = -1;
            for (int i = manager.getNumFactoryPresets(); i < manager.getNumPresets(); ++i)
                if (manager.getPresetName (i) == name)
                    index = i;
            processor.parameters.getParameter ("weight")->setValueNotifyingHost (0.0f);
            manager.loadPreset (index);
            if (index < 0 || manager.getCurrentPresetIndex() != index || ! holdsExchangedValues (processor))
            {
                std::cerr << "preset-exchange: no preset listed as the one " << name.length() << " characters long: "
                          << name.substring (0, 12) << "\n";
                return 1;
            }
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc == 3 ? argv[1] : "";
    const std::pair<const char*, int (*) (const juce::File&)> commands[] = {
        { "seal", seal }, { "open", open }, { "save-named", saveNamed }, { "open-named", openNamed },
    };
    const auto found = std::find_if (std::begin (commands), std::end (commands),
                                     [&command] (const auto& c) { return command == c.first; });
    if (found == std::end (commands))
    {
        std::cerr << "usage: marvesta-preset-exchange seal|open FILE, or save-named|open-named FOLDER\n";
        return 2;
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    const int result = found->second (file);
    if (result == 0)
        std::cout << "preset-exchange: ok\n";
    return result;
}
