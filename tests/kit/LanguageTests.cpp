/*
 * Checks how the interface language is chosen in three ways: the tag test on its own, separate
 * probe processes started with controlled locale variables, and one process that must keep its
 * first answer after its environment changes.
 */
#include "kit/theme/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
TEST (InterfaceLanguage, JapaneseTagsAreRecognisedAndOthersAreNot)
{
    struct Case { const char* tag; bool japanese; };
    // A tag counts only when its language part is exactly ja, in any case, either alone or
    // followed by '-' or '_'. Surrounding whitespace is ignored, and jav and jp are rejected.
    const Case cases[] = {
        { "ja", true }, { "ja-JP", true }, { "JA_jp", true }, { "  ja \t", true }, { "ja_JP.UTF-8", true },
        { "jav", false }, { "jp", false }, { "en-US", false }, { "", false }, { "C", false },
        { "Japanese-Japan", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (quillsong::isJapaneseDisplayLanguage (c.tag), c.japanese) << "tag \"" << c.tag << "\"";
}

// Starts the probe with exactly the given environment and returns its answer.
std::string languageChosenWith (const std::string& environment)
{
    // env -i starts the probe with an empty environment plus only the listed assignments.
    const std::string command = "env -i " + environment + " '" MARVESTA_LANGUAGE_PROBE "'";
    std::string output;
    if (auto* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[64];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            output += buffer;
        // A nonzero exit status gives "failed". If popen itself fails, the empty output is
        // returned, and that matches no expected value.
        if (::pclose (pipe) != 0)
            return "failed";
    }
    // Strips the newline that puts adds.
    while (! output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

TEST (InterfaceLanguage, AProcessFollowsTheLocaleItStartsWith)
{
    struct Case { const char* environment; const char* expected; };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. With nothing set, or with LANG=C, the
    // answer is English.
    const Case cases[] = {
        { "LANG=ja_JP.UTF-8", "japanese" },
        { "LANG=en_US.UTF-8", "english" },
        { "", "english" },
        { "LC_ALL=ja_JP.UTF-8 LANG=en_US.UTF-8", "japanese" },
        { "LC_MESSAGES=en_US.UTF-8 LANG=ja_JP.UTF-8", "english" },
        { "LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8", "japanese" },   // empty variables are skipped
        { "LANG=C", "english" },
    };
    for (auto& c : cases)
        EXPECT_EQ (languageChosenWith (c.environment), c.expected) << "environment: " << c.environment;
}

TEST (InterfaceLanguage, TheAnswerIsKeptForTheLifeOfTheProcess)
{
    const bool first = quillsong::useEnglishText();

    struct SavedVariable
    {
        explicit SavedVariable (const char* n) : name (n)
        {
            if (const char* v = std::getenv (n))
                value = v;
        }
        ~SavedVariable()
        {
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }
        const char* name;
        std::optional<std::string> value;
    };
    // The destructors restore or unset each variable, so later tests in this process see the
    // environment they started with.
    const SavedVariable saved[] = { SavedVariable ("LC_ALL"), SavedVariable ("LC_MESSAGES"), SavedVariable ("LANG") };

    ::unsetenv ("LC_ALL");
    ::unsetenv ("LC_MESSAGES");
    ::setenv ("LANG", first ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);

    // The environment now points at the other language, yet the answer must match the one read
    // first.
    EXPECT_EQ (quillsong::useEnglishText(), first);
}
}
