// The bundle's module unloaded at once after ModuleExit, as the VST3 SDK's own
// hosting does it, in each order a host may release the instance and the
// factory in, with and without the window, and with a LEARN search still
// running: nothing that the module started may still run when ModuleExit
// returns, and nothing may start afterwards, or dlclose unmaps code that a
// thread of the module is about to run. Each cycle runs in a fresh process
// (marvesta-unload-host, which holds back the last steps of every thread a
// little, as a busy machine does), many times over, in a home folder of its
// own. And a host that rescans its plug-ins lives through many such cycles in
// one process: the module must give back what each load took.
#include "tests/support/SpawnArray.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct Cycle
{
    const char* name;
    std::vector<std::string> flags;
    int runs;
};

std::ostream& operator<< (std::ostream& out, const Cycle& cycle) { return out << cycle.name; }

struct Outcome
{
    int status = -1;   // the exit status, or -1 when the process did not exit by itself
    int signal = 0;    // the signal that ended it
    std::string output;
};

// Runs the program to its end (killed after the time limit) with HOME and the
// configuration folder in home; its standard output and error together.
Outcome runProgram (const std::vector<std::string>& arguments, const std::string& home, int limitSeconds)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "HOME=", 5) != 0 && std::strncmp (*variable, "XDG_CONFIG_HOME=", 16) != 0)
            environment.emplace_back (*variable);
    environment.push_back ("HOME=" + home);
    environment.push_back ("XDG_CONFIG_HOME=" + home + "/.config");

    auto argv = spawnArray (arguments);
    auto envp = spawnArray (environment);

    Outcome outcome;
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);
    if (spawned != 0)
    {
        close (pipeEnds[0]);
        outcome.output = "cannot start " + arguments[0];
        return outcome;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (limitSeconds);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        pollfd readable { pipeEnds[0], POLLIN, 0 };
        if (left.count() <= 0 || poll (&readable, 1, (int) left.count()) <= 0)
        {
            kill (child, SIGKILL);
            outcome.output += "\n(killed after " + std::to_string (limitSeconds) + " s)";
            break;
        }
        char buffer[4096];
        const auto got = read (pipeEnds[0], buffer, sizeof (buffer));
        if (got <= 0)
            break;
        outcome.output.append (buffer, (size_t) got);
    }
    close (pipeEnds[0]);

    int status = 0;
    waitpid (child, &status, 0);
    if (WIFEXITED (status))
        outcome.status = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        outcome.signal = WTERMSIG (status);
    return outcome;
}

// A home folder of the test's own, gone with it.
struct ScratchHome
{
    std::string path;

    ScratchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "marvesta-unload-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }

    ~ScratchHome()
    {
        std::error_code ignored;
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }
};

struct ModuleUnload : public ::testing::TestWithParam<Cycle>
{
    std::unique_ptr<ScratchHome> home;

    void SetUp() override
    {
        const bool window = std::find (GetParam().flags.begin(), GetParam().flags.end(), "--window") != GetParam().flags.end()
                            || std::find (GetParam().flags.begin(), GetParam().flags.end(), "--learn") != GetParam().flags.end();
        if (window && std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";

        home = std::make_unique<ScratchHome>();
        ASSERT_FALSE (home->path.empty());
    }
};
}

TEST_P (ModuleUnload, LeavesNoThreadRunning)
{
    std::vector<std::string> arguments { MARVESTA_UNLOAD_HOST, MARVESTA_MODULE_PATH };
    arguments.insert (arguments.end(), GetParam().flags.begin(), GetParam().flags.end());

    for (int run = 1; run <= GetParam().runs; ++run)
    {
        const auto outcome = runProgram (arguments, home->path, 60);
        // The first failing run tells all; the others would repeat it.
        ASSERT_TRUE (outcome.status == 0 && outcome.signal == 0)
            << "run " << run << " of " << GetParam().runs << ": "
            << (outcome.signal != 0 ? "killed by " + std::string (strsignal (outcome.signal))
                                    : "exit status " + std::to_string (outcome.status))
            << "\n" << outcome.output;
    }
}

// The plain orders run many times: a cycle takes some 50 ms. With the window a
// cycle takes about half a second, and a few seconds with LEARN.
INSTANTIATE_TEST_SUITE_P (
    Orders, ModuleUnload,
    ::testing::Values (Cycle { "ComponentFirst", {}, 100 },
                       Cycle { "ControllerFirst", { "--controller-first" }, 100 },
                       Cycle { "FactoryFirst", { "--factory-first" }, 100 },
                       Cycle { "FactoryFirstControllerFirst", { "--factory-first", "--controller-first" }, 100 },
                       Cycle { "WindowComponentFirst", { "--window" }, 10 },
                       Cycle { "WindowFactoryFirstControllerFirst", { "--window", "--factory-first", "--controller-first" }, 10 },
                       Cycle { "LearnComponentFirst", { "--learn" }, 3 },
                       Cycle { "LearnControllerFirst", { "--learn", "--controller-first" }, 3 }),
    [] (const ::testing::TestParamInfo<Cycle>& info) { return std::string (info.param.name); });

// Many loads and unloads in one process, after a warm-up: the warm-up brings
// in what stays for the life of the process whatever the module does (pages
// of the C and C++ libraries that the host links too, the heap's high-water
// mark, which with the window takes a second cycle to reach, as freed memory
// is reused and cleared). Every later cycle must give back what it took: 200
// of them (100 with the window, at half a second a cycle) may not grow the
// process by a megabyte. Before the module gave back its C++ runtime's
// exception pool, each one kept some 70 KB.
namespace
{
struct Reload
{
    const char* name;
    std::vector<std::string> flags;
    int warmUp;
    int measured;
};

std::ostream& operator<< (std::ostream& out, const Reload& reload) { return out << reload.name; }

struct ModuleReload : public ::testing::TestWithParam<Reload>
{
};
}

TEST_P (ModuleReload, GivesBackWhatEachLoadTook)
{
    const auto& reload = GetParam();
    if (std::find (reload.flags.begin(), reload.flags.end(), "--window") != reload.flags.end() && std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    const ScratchHome home;
    ASSERT_FALSE (home.path.empty());

    std::vector<std::string> arguments { MARVESTA_UNLOAD_HOST, MARVESTA_MODULE_PATH, "--warm-up", std::to_string (reload.warmUp),
                                         "--cycles", std::to_string (reload.warmUp + reload.measured) };
    arguments.insert (arguments.end(), reload.flags.begin(), reload.flags.end());
    const auto outcome = runProgram (arguments, home.path, 900);
    ASSERT_TRUE (outcome.status == 0 && outcome.signal == 0) << outcome.output;

    long before = 0, afterWarmUp = 0, atEnd = 0;
    int warmUp = 0, cycles = 0;
    const auto line = outcome.output.find ("resident: ");
    ASSERT_NE (line, std::string::npos) << outcome.output;
    ASSERT_EQ (std::sscanf (outcome.output.c_str() + line, "resident: %ld KB before the first cycle, %ld KB after cycle %d, %ld KB after cycle %d",
                            &before, &afterWarmUp, &warmUp, &atEnd, &cycles),
               5)
        << outcome.output;
    ASSERT_EQ (warmUp, reload.warmUp);
    ASSERT_EQ (cycles, reload.warmUp + reload.measured);
    EXPECT_LT (atEnd - afterWarmUp, 1024) << "the resident size grew from " << afterWarmUp << " KB after cycle " << warmUp
                                          << " to " << atEnd << " KB after cycle " << cycles;
}

INSTANTIATE_TEST_SUITE_P (
    Cycles, ModuleReload,
    ::testing::Values (Reload { "Instance", {}, 1, 200 },
                       Reload { "InstanceAndWindow", { "--window" }, 3, 100 }),
    [] (const ::testing::TestParamInfo<Reload>& info) { return std::string (info.param.name); });
