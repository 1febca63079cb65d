#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testsupport
{
    // Sets or (with null) removes an environment variable of this process.
    void setEnvironmentVariable (const char* name, const char* value);

    // A fresh, empty folder in the system's temporary folder that HOME (and
    // so the per-user configuration folder) points at for the life of the
    // object, so that nothing a test does reaches a real user folder or
    // another test's folder. CTest starts many test processes at once, so
    // the name carries the process ID and a random number.
    //
    // On Windows the application-data folder cannot be moved: the product's
    // folders in it are emptied instead, at the start and the end, and only
    // inside a private Wine prefix (MARVESTA_TEST_APPDATA_IS_PRIVATE).
    class TemporaryHome
    {
    public:
        TemporaryHome();
        ~TemporaryHome();

        const juce::File& getFolder() const noexcept { return folder; }

        // Where the window keeps its scale under this HOME (on Windows, in
        // %APPDATA%).
        juce::File settingsFile() const;
        // Where the preset manager keeps user presets under this HOME (on
        // Windows, in %APPDATA%).
        juce::File presetFolder() const;

    private:
        struct SavedVariable
        {
            explicit SavedVariable (const char* name);
            void restore() const;

            const char* name;
            bool had = false;
            std::string value;
        };

        juce::File folder;
        SavedVariable home { "HOME" }, config { "XDG_CONFIG_HOME" };

        JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
    };
}
