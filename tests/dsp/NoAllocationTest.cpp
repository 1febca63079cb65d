// The audio thread must never allocate: count every operator new while the
// processing calls run.

#include "tests/dsp/TestSignals.h"

#include "dsp/LimiterChain.h"
#include "dsp/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Every call of the replaced operator new adds one here, and so does array new because it forwards
// to it. Relaxed ordering is enough because the test only compares totals.
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    // A request for zero bytes still asks malloc for one byte, so a null result always means a
    // real failure and becomes bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

// These replace the global operators, whose new takes its memory from malloc;
// GCC's check does not know that and sees a mismatch.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Memory from the replaced new comes from malloc, so each delete form, sized or not, hands it back
// to free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (NoAllocation, ProcessingCallsNeverAllocate)
{
    const double sr = 48000.0;
    auto l = testsig::musicLike (1.0, sr, 20000, 41);
    auto r = testsig::noise (1.0, 20000, 42);
    std::vector<float> dl (l.size()), dr (l.size()), g (l.size());

    LimiterChain chain;
    chain.prepare (sr);
    LoudnessMeter meter;
    meter.prepare (sr);

    // This is a control check: a vector of 16 doubles must raise the count, which proves the
    // replacement is in effect. Without it, a zero count below would prove nothing.
    const long control = allocations.load();
    std::vector<double> probe (16);
    ASSERT_GT (allocations.load(), control) << "the counter sees allocations";

    const long before = allocations.load();
    // Block sizes cycle through 512, 1, 4096 and 77 so that single samples, odd lengths and long
    // blocks all run. The last block is cut to whatever samples remain.
    const int chunks[] = { 512, 1, 4096, 77 };
    size_t pos = 0;
    for (int k = 0; pos < l.size(); ++k)
    {
        const int n = (int) std::min (l.size() - pos, (size_t) chunks[k % 4]);
        // The parameters change on every block, so their updates are counted too. Gain alternates
        // between 6 and 18 dB, and the third argument steps through 0, 50 and 100.
        chain.setParameters (k % 2 ? 18.0f : 6.0f, -1.0f, (float) (k % 3) * 50.0f, 50.0f);
        chain.process (l.data() + pos, r.data() + pos, n, dl.data() + pos, dr.data() + pos, g.data() + pos);
        if (k % 5 == 0)
            meter.requestReset();
        const float* channels[] = { l.data() + pos, r.data() + pos };
        meter.process (channels, n);
        pos += (size_t) n;
    }
    // reset runs inside the counted span as well.
    chain.reset();
    const long during = allocations.load() - before;
    EXPECT_EQ (during, 0);
}
