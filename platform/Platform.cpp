/*
 * Supplies the program's few operating-system services, each with a Windows branch and a POSIX
 * branch chosen at compile time. Paths travel as UTF-8 std::string and are turned into UTF-16 only
 * inside the Windows calls. Random bytes go through a replaceable source held under a mutex and
 * fall back to the system generator. fileNameFits depends on isRunningUnderWine to choose how a
 * name's length is counted.
 */
#include "platform/Platform.h"

#include <memory>
#include <mutex>

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <juce_core/juce_core.h>
 #include <windows.h>
 #include <bcrypt.h>
 #include <shlobj.h>
#else
 #include <cerrno>
 #include <cstdlib>
 #include <ctime>
 #include <pwd.h>
 #include <sched.h>
 #include <sys/random.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace marvesta::platform
{
namespace
{
    // The limit on one name, counted in UTF-16 units on Windows and in bytes elsewhere.
    constexpr std::size_t longestFileName = 255;
   #if defined(_WIN32)
    // MAX_PATH includes the terminator, so a path's text may hold one unit less.
    constexpr std::size_t longestPlainPath = MAX_PATH - 1;
   #endif

    std::mutex randomSourceLock;
    // A shared_ptr lets fillRandomBytes copy the source under the lock and call it after releasing
    // the lock. A concurrent replacement then cannot destroy the function while it runs.
    std::shared_ptr<RandomSource> testRandomSource;

    bool systemRandomBytes (void* buffer, std::size_t numBytes)
    {
       #if defined(_WIN32)
        auto* out = static_cast<unsigned char*> (buffer);
        while (numBytes > 0)
        {
            // Each call is capped at 0x7fffffff bytes so its size fits the ULONG argument; larger
            // requests take several rounds.
            const auto chunk = static_cast<ULONG> (numBytes > 0x7fffffffu ? 0x7fffffffu : numBytes);
            if (! BCRYPT_SUCCESS (BCryptGenRandom (nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
                return false;
            out += chunk;
            numBytes -= chunk;
        }
        return true;
       #else
        auto* out = static_cast<unsigned char*> (buffer);
        while (numBytes > 0)
        {
            // getrandom may return fewer bytes than asked, so the loop moves ahead by the count it
            // did get.
            const auto got = getrandom (out, numBytes, 0);
            if (got < 0)
            {
                // A signal that interrupts the call is not a failure, so the same request is
                // retried.
                if (errno == EINTR)
                    continue;
                return false;
            }
            out += got;
            numBytes -= static_cast<std::size_t> (got);
        }
        return true;
       #endif
    }
}

std::string userApplicationDataFolder()
{
   #if defined(_WIN32)
    // The call needs a buffer of at least MAX_PATH characters; the extra room is spare.
    wchar_t path[MAX_PATH + 256] = {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};
    // With a length of -1 the measured size includes the terminator. A size of 1 is an empty path,
    // and the string is made one shorter than the size.
    const int size = WideCharToMultiByte (CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result (static_cast<std::size_t> (size - 1), '\0');
    WideCharToMultiByte (CP_UTF8, 0, path, -1, result.data(), size, nullptr, nullptr);
    return result;
   #else
    std::string home;
    // HOME comes first; only when it is unset or empty does the password entry of the real user
    // give the folder.
    if (const char* env = std::getenv ("HOME"); env != nullptr && *env != '\0')
        home = env;
    else if (const passwd* pw = getpwuid (getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;

    if (home.empty())
        return {};
    // Trailing slashes are dropped but a lone "/" is kept, so "/home/user//" gives
    // "/home/user/.config".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/.config";
   #endif
}

bool pathExists (const std::string& path)
{
    if (path.empty())
        return false;
   #if defined(_WIN32)
    // The measured size includes the terminator, which the wide string keeps.
    const int size = MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return false;
    std::wstring wide (static_cast<std::size_t> (size), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
    return GetFileAttributesW (wide.c_str()) != INVALID_FILE_ATTRIBUTES;
   #else
    struct stat info {};
    // stat follows symbolic links, so a link whose target is missing counts as absent.
    return ::stat (path.c_str(), &info) == 0;
   #endif
}

bool fileNameFits (const std::string& utf8Folder, const std::string& utf8Name)
{
   #if defined(_WIN32)
    const auto utf16Length = [] (const std::string& text) -> std::size_t
    {
        if (text.empty())
            return 0;
        // The text is measured with its explicit length, so no terminator is counted. If the
        // conversion fails, the byte count is used instead.
        const int units = MultiByteToWideChar (CP_UTF8, 0, text.data(), static_cast<int> (text.size()), nullptr, 0);
        return units > 0 ? static_cast<std::size_t> (units) : text.size();
    };
    // Wine keeps the files on the host's file system, which counts bytes.
    const auto nameLength = isRunningUnderWine() ? utf8Name.size() : utf16Length (utf8Name);
    // A separator is counted only when the folder does not already end in one. Folder "C:\Data" (7
    // units) and name "a.txt" (5 units) give 7 + 1 + 5 = 13.
    const bool needsSeparator = ! utf8Folder.empty() && utf8Folder.back() != '\\' && utf8Folder.back() != '/';
    const auto pathLength = utf16Length (utf8Folder) + (needsSeparator ? 1 : 0) + utf16Length (utf8Name);
    return nameLength <= longestFileName && pathLength <= longestPlainPath;
   #else
    (void) utf8Folder;
    // Only the name is limited here, because the folder's length is not checked on POSIX.
    return utf8Name.size() <= longestFileName;
   #endif
}

bool fillRandomBytes (void* buffer, std::size_t numBytes)
{
    std::shared_ptr<RandomSource> source;
    {
        std::lock_guard<std::mutex> guard (randomSourceLock);
        source = testRandomSource;
    }
    // The test source is used only when it is set and holds a callable; otherwise the system
    // generator serves.
    if (source != nullptr && *source)
        return (*source) (buffer, numBytes);
    return systemRandomBytes (buffer, numBytes);
}

void setRandomSourceForTesting (RandomSource source)
{
    std::lock_guard<std::mutex> guard (randomSourceLock);
    // An empty function is stored as null, which sends fillRandomBytes back to the system
    // generator.
    testRandomSource = source ? std::make_shared<RandomSource> (std::move (source)) : nullptr;
}

double highResolutionMilliseconds()
{
   #if defined(_WIN32)
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter (&counter);
    QueryPerformanceFrequency (&frequency);
    // The counter ticks are scaled by the frequency: 3,000,000 ticks at 10,000,000 per second give
    // 300 ms.
    return 1000.0 * static_cast<double> (counter.QuadPart) / static_cast<double> (frequency.QuadPart);
   #else
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are combined, so 2 s and 500,000 ns give 2000.5 ms.
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) * 1.0e-6;
   #endif
}

void yieldThread()
{
   #if defined(_WIN32)
    Sleep (0);
   #else
    sched_yield();
   #endif
}

std::string displayLanguage()
{
   #if defined(_WIN32)
    return juce::SystemStats::getDisplayLanguage().toStdString();
   #else
    // JUCE reports language names here ("Japanese-Japan"); the locale
    // variables carry the tag that callers compare.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv (name); value != nullptr && *value != '\0')
            return value;
    return {};
   #endif
}

bool isRunningUnderWine()
{
   #if defined(_WIN32)
    // The function-local static runs the check once, and its initialisation is thread-safe.
    static const bool underWine = []
    {
        const auto ntdll = GetModuleHandleW (L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
   #else
    return false;
   #endif
}

bool canMakeWindows()
{
   #if defined(_WIN32)
    // With no style bits the zero-size window is never shown, and it is destroyed at once.
    const auto window = CreateWindowExW (0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (window == nullptr)
        return false;
    DestroyWindow (window);
    return true;
   #else
    // Only the environment is read; no connection to the display is tried.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" })
        if (const char* value = std::getenv (name); value != nullptr && *value != '\0')
            return true;
    return false;
   #endif
}
}
