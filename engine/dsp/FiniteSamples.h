#pragma once

#include <cstdint>
#include <cstring>

// A sample that is not a number, or is infinite, carries nothing that can be
// played or measured, and one such value in a filter's state would stay there
// for good. Wherever audio enters, it counts as silence (0).
//
// The test reads the exponent field alone (all ones for NaN and both
// infinities), with integer operations that loops vectorise and that no
// floating-point setting (fast math, flush-to-zero) changes. Not for the
// kernels of DspKernelsBody.h: an inline function compiled there for a wider
// instruction set could stand in for this one elsewhere.
namespace finitesamples
{
inline float orSilence (float x) noexcept
{
    // A mask on the bits rather than a choice between two floats: compilers
    // then keep all of it in the float lanes, before any conversion.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= (bits & 0x7f800000u) == 0x7f800000u ? 0u : ~0u;
    float y;
    std::memcpy (&y, &bits, sizeof y);
    return y;
}

// In place over n samples.
inline void silenceNonFinite (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = orSilence (samples[i]);
}

// n samples from in to out, non-finite ones as 0.
inline void copySilencingNonFinite (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = orSilence (in[i]);
}
} // namespace finitesamples
