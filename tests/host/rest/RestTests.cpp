// An instance of the bundle sitting in a host with its window closed, as it
// spends most of a session: the module's threads together wake only a few
// times a second, and its message thread still runs what is posted to it.
// Each case runs in a fresh process (marvesta-rest-host) that measures for a
// few seconds. Wake-ups are counted, not timed: a thread that sleeps a fixed
// millisecond wakes hundreds of times a second however loaded the machine,
// and one that sleeps until it has work does not wake at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
struct Case
{
    const char* name;
    std::string flags;
};

std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.name; }

struct Measured
{
    std::string output;
    double moduleWakeUpsPerSecond = -1.0;
    int restartsSinceSwitchOn = -1;
};

Measured measure (const std::string& flags)
{
    Measured measured;
    const std::string command = std::string ("timeout 60 " MARVESTA_REST_HOST " " MARVESTA_MODULE_PATH " --seconds 4 ")
                                + flags + " 2>&1";
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return measured;
    char buffer[512];
    while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
    {
        measured.output += buffer;
        std::istringstream line (buffer);
        std::string word;
        line >> word;
        if (word == "module")
        {
            // module threads N cpu S percent P wakeups W per-second R
            std::string key;
            double value = 0.0;
            while (line >> key >> value)
                if (key == "per-second")
                    measured.moduleWakeUpsPerSecond = value;
        }
        else if (word == "restarts")
        {
            // restarts N since-switch-on M
            int all = 0;
            std::string key;
            line >> all >> key >> measured.restartsSinceSwitchOn;
        }
    }
    pclose (pipe);
    return measured;
}

struct ModuleAtRest : public ::testing::TestWithParam<Case>
{
    void SetUp() override
    {
        if (GetParam().flags.find ("--window") != std::string::npos && std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
    }
};
}

TEST_P (ModuleAtRest, WakesSeldomAndStillRunsItsMessages)
{
    const auto measured = measure (GetParam().flags);
    ASSERT_GE (measured.moduleWakeUpsPerSecond, 0.0) << measured.output;

    // While no window joins the host's run loop (and again once the last one
    // closed), the plug-in's own message thread runs its messages: the
    // latency restart that switching on posts came through it.
    EXPECT_GE (measured.restartsSinceSwitchOn, 1) << measured.output;
    EXPECT_LT (measured.moduleWakeUpsPerSecond, 20.0) << measured.output;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ModuleAtRest,
    ::testing::Values (Case { "NoWindow", "" },
                       Case { "AfterWindowClosed", "--window-first" }),
    [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
