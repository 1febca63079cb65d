#include "platform/Platform.h"
#include "platform/WakeSemaphore.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <vector>

namespace platform = marvesta::platform;

namespace
{
    // A folder of its own under the system's temporary folder, removed again.
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("marvesta-platform-test", "", false);
    };

    std::string utf8 (const juce::File& f) { return f.getFullPathName().toStdString(); }
}

TEST (Platform, ApplicationDataFolderIsTheUsersOwn)
{
    const auto folder = platform::userApplicationDataFolder();
    ASSERT_FALSE (folder.empty());
    const juce::File asFile (juce::String::fromUTF8 (folder.c_str()));
    EXPECT_TRUE (juce::File::isAbsolutePath (asFile.getFullPathName())) << folder;
   #if defined(_WIN32)
    EXPECT_TRUE (asFile.isDirectory()) << folder;
    // CSIDL_APPDATA: the roaming folder, which is also where JUCE keeps a
    // user's application data.
    EXPECT_TRUE (asFile.getFullPathName().endsWithIgnoreCase ("\\AppData\\Roaming")) << folder;
    EXPECT_EQ (asFile, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
   #else
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    // The folder itself may not exist yet: its users create what they need.
    EXPECT_EQ (asFile, juce::File (juce::String (home)).getChildFile (".config"));
   #endif
}

TEST (Platform, PathExistsForFoldersAndFilesWhateverTheirNames)
{
    ScratchFolder scratch;
    // Non-ASCII names reach the system's wide-character calls intact.
    const auto folder = scratch.folder.getChildFile (juce::CharPointer_UTF8 ("Pr\xc3\xa9r\xc3\xa9glages \xe2\x82\xac"));
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (juce::CharPointer_UTF8 ("\xe3\x83\x97\xe3\x83\xaa\xe3\x82\xbb\xe3\x83\x83\xe3\x83\x88.mvp"));
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (platform::pathExists (utf8 (scratch.folder)));
    EXPECT_TRUE (platform::pathExists (utf8 (folder)));
    EXPECT_TRUE (platform::pathExists (utf8 (file)));
    EXPECT_FALSE (platform::pathExists (utf8 (folder.getChildFile ("missing.mvp"))));
    EXPECT_FALSE (platform::pathExists (utf8 (scratch.folder.getChildFile ("no/such/folder"))));
    EXPECT_FALSE (platform::pathExists (""));
}

TEST (Platform, FileNamesFitAsTheirFileSystemCountsThem)
{
    const auto times = [] (int n, const char* utf8)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += utf8;
        return text;
    };
    // ü, あ and U+20000 take 2, 3 and 4 bytes of UTF-8, and 1, 1 and 2 units
    // of UTF-16. A name holds 255 units, counted in bytes on Linux and under
    // Wine (whose files lie on the host's file system).
    const char* const u = "\xc3\xbc";
    const char* const a = "\xe3\x81\x82";
    const char* const kanji = "\xf0\xa0\x80\x80";
   #if defined(_WIN32)
    const bool bytes = platform::isRunningUnderWine();
    const std::string folder = "C:\\";
   #else
    const bool bytes = true;
    const std::string folder = "/presets";
   #endif
    struct Case { std::string folder, name; bool fits; };
    std::vector<Case> cases = {
        { folder, times (255, "a"), true },
        { folder, times (256, "a"), false },
        { folder, times (127, u), true },
        { folder, times (128, u), ! bytes },
        { folder, times (85, a), true },
        { folder, times (86, a), ! bytes },
        { folder, times (63, kanji), true },
        { folder, times (64, kanji), ! bytes },
        { folder, times (200, a), ! bytes },
    };
   #if defined(_WIN32)
    // A plain path holds 259 UTF-16 units, under Wine too.
    const std::string deep = "C:\\" + std::string (200, 'x');
    cases.push_back ({ deep, times (55, "a"), true });
    cases.push_back ({ deep, times (56, "a"), false });
    cases.push_back ({ deep + "\\", times (55, "a"), true });
    cases.push_back ({ deep + "\\", times (56, "a"), false });
    cases.push_back ({ deep, times (55, a), true });
    cases.push_back ({ deep, times (56, a), false });
   #else
    cases.push_back ({ "/" + std::string (1000, 'x'), times (255, "a"), true });
   #endif
    for (const auto& c : cases)
        EXPECT_EQ (platform::fileNameFits (c.folder, c.name), c.fits)
            << c.name.size() << " bytes in a folder of " << c.folder.size();

    // The file system agrees: the longest name of "a"s that fits here is
    // created, and 256 of them are refused.
    ScratchFolder scratch;
    const auto path = utf8 (scratch.folder);
    int longest = 255;
    while (longest > 0 && ! platform::fileNameFits (path, times (longest, "a")))
        --longest;
    EXPECT_TRUE (scratch.folder.getChildFile (juce::String (times (longest, "a"))).create()) << longest;
    EXPECT_FALSE (scratch.folder.getChildFile (juce::String (times (256, "a"))).create());
}

TEST (Platform, RandomBytesComeFromTheSystemAndFailuresAreReported)
{
    std::vector<unsigned char> first (64), second (64);
    ASSERT_TRUE (platform::fillRandomBytes (first.data(), first.size()));
    ASSERT_TRUE (platform::fillRandomBytes (second.data(), second.size()));
    EXPECT_NE (first, second);
    const auto allZero = [] (const std::vector<unsigned char>& v)
    { return std::all_of (v.begin(), v.end(), [] (unsigned char b) { return b == 0; }); };
    EXPECT_FALSE (allZero (first));
    EXPECT_FALSE (allZero (second));

    // A large draw is filled to its last byte.
    std::vector<unsigned char> large (1 << 20, 0);
    ASSERT_TRUE (platform::fillRandomBytes (large.data(), large.size()));
    EXPECT_FALSE (std::all_of (large.end() - 32, large.end(), [] (unsigned char b) { return b == 0; }));
    EXPECT_TRUE (platform::fillRandomBytes (nullptr, 0));

    // A failing generator is reported as a failure, and the system's comes back.
    platform::setRandomSourceForTesting ([] (void*, std::size_t) { return false; });
    EXPECT_FALSE (platform::fillRandomBytes (first.data(), first.size()));
    platform::setRandomSourceForTesting ({});
    EXPECT_TRUE (platform::fillRandomBytes (first.data(), first.size()));
    EXPECT_NE (first, second);
}

TEST (Platform, ClockIsMonotonicAndCountsMilliseconds)
{
    double previous = platform::highResolutionMilliseconds();
    EXPECT_GT (previous, 0.0);
    for (int i = 0; i < 10000; ++i)
    {
        const double now = platform::highResolutionMilliseconds();
        ASSERT_GE (now, previous);
        previous = now;
    }

    // Milliseconds, not ticks or seconds: a 50 ms sleep shows as at least
    // about 50 and well under a second's worth of the other units.
    const double before = platform::highResolutionMilliseconds();
    juce::Thread::sleep (50);
    const double elapsed = platform::highResolutionMilliseconds() - before;
    EXPECT_GE (elapsed, 45.0);
    EXPECT_LT (elapsed, 50000.0);
}

TEST (Platform, ZeroLengthSleepReturns)
{
    const double before = platform::highResolutionMilliseconds();
    for (int i = 0; i < 1000; ++i)
        platform::yieldThread();
    EXPECT_GE (platform::highResolutionMilliseconds(), before);
}

// A post counts even when nobody waits yet; a wait with nothing posted ends
// at its limit; a post from another thread wakes a waiter long before that.
TEST (Platform, WakeSemaphoreCountsPostsAndWakesAWaiter)
{
    using namespace std::chrono;
    platform::WakeSemaphore semaphore;
    semaphore.post();
    semaphore.post();
    EXPECT_TRUE (semaphore.waitFor (milliseconds (0)));
    EXPECT_TRUE (semaphore.waitFor (milliseconds (0)));

    auto started = steady_clock::now();
    EXPECT_FALSE (semaphore.waitFor (milliseconds (30)));
    EXPECT_GE (steady_clock::now() - started, milliseconds (25));

    std::thread poster ([&] { std::this_thread::sleep_for (milliseconds (20)); semaphore.post(); });
    started = steady_clock::now();
    EXPECT_TRUE (semaphore.waitFor (seconds (20)));
    EXPECT_LT (steady_clock::now() - started, seconds (10));
    poster.join();
}

#if defined(_WIN32)
TEST (Platform, DisplayLanguageIsTheSystemsTag)
{
    const auto language = platform::displayLanguage();
    EXPECT_FALSE (language.empty());
    EXPECT_EQ (juce::String (language), juce::SystemStats::getDisplayLanguage());
}
#endif

// Wine is told apart from Windows by a mark that only Wine's own installation
// leaves: its registry branch. Neither Windows nor Linux has one.
TEST (Platform, WineIsRecognisedWhereItRunsTheProgram)
{
   #if defined(_WIN32)
    const bool wineInstalled = juce::WindowsRegistry::keyExists ("HKEY_LOCAL_MACHINE\\Software\\Wine\\");
    EXPECT_EQ (platform::isRunningUnderWine(), wineInstalled);
   #else
    EXPECT_FALSE (platform::isRunningUnderWine());
   #endif
}
