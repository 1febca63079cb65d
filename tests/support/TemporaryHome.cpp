/*
 * Gives a test a private home. On POSIX it points HOME and XDG_CONFIG_HOME at a new temporary
 * folder and restores both afterwards; on Windows it empties the product's folders in the
 * application-data folder instead. The saved copies of the two variables are members built before
 * the constructor body runs, so they capture the values the body then overwrites. The destructor
 * restores the variables before deleting the folder, and settingsFile and presetFolder give the
 * product's paths under whichever scheme applies.
 */
#include "tests/support/TemporaryHome.h"

#include <cstdlib>

#if defined(_WIN32)
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace testsupport
{
namespace
{
    int processId()
    {
       #if defined(_WIN32)
        return _getpid();
       #else
        return (int) getpid();
       #endif
    }

   #if defined(_WIN32)
    // Windows gives every program the same application-data folder, whatever
    // the environment says. The tests run in a Wine prefix of their own,
    // which the test stage marks; anywhere else they would empty a real
    // user's folders, so they stop instead.
    juce::File applicationDataFolder()
    {
        if (std::getenv ("MARVESTA_TEST_APPDATA_IS_PRIVATE") == nullptr)
        {
            std::fputs ("MARVESTA_TEST_APPDATA_IS_PRIVATE is not set: these tests empty the user's "
                        "MARVESTA folders and run only in a private Wine prefix\n", stderr);
            std::abort();
        }
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    void clearProductFolders()
    {
        applicationDataFolder().getChildFile ("Quillsong").getChildFile ("MARVESTA").deleteRecursively();
        applicationDataFolder().getChildFile ("Marvesta").deleteRecursively();
    }
   #endif
}

void setEnvironmentVariable (const char* name, const char* value)
{
   #if defined(_WIN32)
    // _putenv_s with an empty value removes the variable, so null means removal here as it does
    // with unsetenv below.
    _putenv_s (name, value != nullptr ? value : "");
   #else
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
   #endif
}

TemporaryHome::SavedVariable::SavedVariable (const char* variableName) : name (variableName)
{
    const char* current = std::getenv (name);
    had = current != nullptr;
    // The value is copied because the pointer getenv returns can be invalidated by a later change
    // to the environment.
    value = had ? current : "";
}

void TemporaryHome::SavedVariable::restore() const
{
    setEnvironmentVariable (name, had ? value.c_str() : nullptr);
}

// Passing false makes getNonexistentChildFile append a plain number, not one in brackets, if the
// name is already taken.
TemporaryHome::TemporaryHome()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("marvesta-test-home-" + juce::String (processId()) + "-"
                                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                                            "", false))
{
    folder.createDirectory();
   #if defined(_WIN32)
    // Clearing at the start as well removes settings or presets that an earlier run left behind.
    clearProductFolders();
   #else
    setEnvironmentVariable ("HOME", folder.getFullPathName().toRawUTF8());
    setEnvironmentVariable ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8());
   #endif
}

TemporaryHome::~TemporaryHome()
{
   #if defined(_WIN32)
    clearProductFolders();
   #endif
    home.restore();
    config.restore();
    folder.deleteRecursively();
}

juce::File TemporaryHome::settingsFile() const
{
   #if defined(_WIN32)
    return applicationDataFolder().getChildFile ("Marvesta\\ui.settings");
   #else
    return folder.getChildFile (".config/Marvesta/ui.settings");
   #endif
}

juce::File TemporaryHome::presetFolder() const
{
   #if defined(_WIN32)
    return applicationDataFolder().getChildFile ("Quillsong\\MARVESTA\\Presets");
   #else
    return folder.getChildFile (".config/Quillsong/MARVESTA/Presets");
   #endif
}
}
