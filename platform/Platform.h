#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The few operating-system services the plug-in needs beyond JUCE. Each has
// the Windows call the product ships with and a POSIX equivalent, so the code
// above this layer never branches on the platform.
namespace marvesta::platform
{
    // The per-user application-data folder (Windows: CSIDL_APPDATA; elsewhere
    // the same folder JUCE uses, ~/.config). Empty when it cannot be found.
    std::string userApplicationDataFolder();

    // True when a file or folder exists at the path.
    bool pathExists (const std::string& path);

    // Whether a file of that name can be made directly in the folder, as
    // far as lengths go. A name holds 255 units of its file system: UTF-16
    // code units on Windows (NTFS), bytes of UTF-8 elsewhere (ext4 and the
    // other POSIX file systems) and under Wine, whose files lie on such a
    // file system. On Windows the whole path also holds no more than a plain
    // path's 259 UTF-16 units (MAX_PATH with its terminator), which is what
    // the file calls below JUCE accept.
    bool fileNameFits (const std::string& utf8Folder, const std::string& utf8Name);

    // Fills the buffer from the system's cryptographic random generator.
    // Returns false when the generator fails.
    bool fillRandomBytes (void* buffer, std::size_t numBytes);

    // Replaces the random generator (tests inject failures through this); an
    // empty function restores the system generator.
    using RandomSource = std::function<bool (void*, std::size_t)>;
    void setRandomSourceForTesting (RandomSource source);

    // A monotonic clock in milliseconds with sub-millisecond resolution.
    double highResolutionMilliseconds();

    // Gives up the rest of the time slice (a zero-length sleep).
    void yieldThread();

    // The user's display language as a tag such as "ja-JP" or "ja_JP.UTF-8"
    // (Windows: the system's display language; elsewhere the first non-empty
    // of LC_ALL, LC_MESSAGES and LANG). Empty when none is set.
    std::string displayLanguage();

    // True in a Windows program that Wine runs (its ntdll exports
    // wine_get_version); false on Windows itself and on every other system.
    bool isRunningUnderWine();

    // Whether this process can make windows at all. Windows: whether a
    // hidden window of the system's own class can be made, which fails where
    // the session has no desktop to put it on, as under Wine without a
    // display (its window driver does not load). Elsewhere: whether a display
    // is named (DISPLAY or WAYLAND_DISPLAY); whether it answers is JUCE's to
    // find out.
    bool canMakeWindows();
}
