#include "TemporaryHome.h"

#include <cstdlib>

#include <unistd.h>

namespace testsupport
{
TemporaryHome::SavedVariable::SavedVariable (const char* variableName) : name (variableName)
{
    const char* current = std::getenv (name);
    had = current != nullptr;
    value = had ? current : "";
}

void TemporaryHome::SavedVariable::restore() const
{
    if (had)
        setenv (name, value.c_str(), 1);
    else
        unsetenv (name);
}

TemporaryHome::TemporaryHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("marvesta-test-home-" + juce::String (getpid()) + "-"
                                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                            "", false))
{
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    home.restore();
    config.restore();
    folder.deleteRecursively();
}

juce::File TemporaryHome::settingsFile() const
{
    return folder.getChildFile (".config/Marvesta/ui.settings");
}

juce::File TemporaryHome::presetFolder() const
{
    return folder.getChildFile (".config/Quillsong/MARVESTA/Presets");
}
}
