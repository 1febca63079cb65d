/*
 * Chooses the table of vector kernels the audio path runs. cpuid and savedRegisterState ask the
 * processor and the operating system what they run, and cpuRunsAvx2Fma combines their answers.
 * dspPathSupported accepts avx2Fma only when its table was built and the CPU runs it.
 * selectedDspPath prefers a path stored in forcedPath, else the widest supported one, and
 * dspKernels falls back to sse2 for any path the CPU lacks.
 */
#include "dsp/DspKernels.h"

#include <atomic>
#include <cstdint>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <immintrin.h>
#include <intrin.h>
#define MARVESTA_CPUID_MSVC 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define MARVESTA_CPUID_GNU 1
#endif

// Defined by each instruction set's translation unit.
const DspKernels& sse2DspKernels() noexcept;
const DspKernels* avx2FmaDspKernels() noexcept; // null where not built

namespace
{
struct CpuidRegisters
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// CPUID leaf and subleaf; all zero where there is no such leaf or no CPUID.
CpuidRegisters cpuid (uint32_t leaf, uint32_t subleaf) noexcept
{
    CpuidRegisters r;
#if defined(MARVESTA_CPUID_MSVC)
    int info[4] = {};
    __cpuid (info, 0);
    // Leaf 0 reports the highest leaf, so a leaf above it leaves r all zero.
    if ((uint32_t) info[0] >= leaf)
    {
        __cpuidex (info, (int) leaf, (int) subleaf);
        r = { (uint32_t) info[0], (uint32_t) info[1], (uint32_t) info[2], (uint32_t) info[3] };
    }
#elif defined(MARVESTA_CPUID_GNU)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // This returns false for a leaf above the maximum, and r stays zero.
    if (__get_cpuid_count (leaf, subleaf, &a, &b, &c, &d))
        r = { a, b, c, d };
#else
    (void) leaf;
    (void) subleaf;
#endif
    return r;
}

// The register state the operating system saves on a task switch (XCR0).
uint64_t savedRegisterState() noexcept
{
#if defined(MARVESTA_CPUID_MSVC)
    return (uint64_t) _xgetbv (0);
#elif defined(MARVESTA_CPUID_GNU)
    uint32_t lo = 0, hi = 0;
    __asm__ volatile ("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return ((uint64_t) hi << 32) | lo;
#else
    return 0;
#endif
}

bool cpuRunsAvx2Fma() noexcept
{
    const CpuidRegisters one = cpuid (1, 0);
    // OSXSAVE has to be seen before xgetbv runs, since that instruction faults where the system
    // has not enabled it.
    const bool fma = (one.ecx >> 12) & 1u, osxsave = (one.ecx >> 27) & 1u, avx = (one.ecx >> 28) & 1u;
    if (! (fma && osxsave && avx))
        return false;
    if ((savedRegisterState() & 0x6u) != 0x6u) // the SSE and AVX halves of the registers
        return false;
    // Leaf 7, subleaf 0, EBX bit 5 is AVX2.
    return (cpuid (7, 0).ebx >> 5) & 1u;
}

constexpr int notForced = -1;
// Relaxed order is enough: each reader checks the stored path against support again, and -1
// matches no DspPath.
std::atomic<int> forcedPath { notForced };
} // namespace

bool dspPathSupported (DspPath path) noexcept
{
    switch (path)
    {
        case DspPath::sse2:
            return true;
        case DspPath::avx2Fma:
            return avx2FmaDspKernels() != nullptr && cpuRunsAvx2Fma();
    }
    // Reached only by a value outside the enum.
    return false;
}

const DspKernels& dspKernels (DspPath path) noexcept
{
    // This checks support itself, so asking for avx2Fma on a CPU without it yields sse2 instead of
    // dereferencing null.
    if (path == DspPath::avx2Fma && dspPathSupported (path))
        return *avx2FmaDspKernels();
    return sse2DspKernels();
}

DspPath selectedDspPath() noexcept
{
    const int forced = forcedPath.load (std::memory_order_relaxed);
    // Forcing avx2Fma on a machine with only SSE2 falls through to the widest path, which is sse2.
    if (forced != notForced && dspPathSupported ((DspPath) forced))
        return (DspPath) forced;
    return dspPathSupported (DspPath::avx2Fma) ? DspPath::avx2Fma : DspPath::sse2;
}

void forceDspPath (DspPath path) noexcept
{
    forcedPath.store ((int) path, std::memory_order_relaxed);
}

void clearDspPathForcing() noexcept
{
    forcedPath.store (notForced, std::memory_order_relaxed);
}
