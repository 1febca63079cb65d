#pragma once

#include <cstdint>
#include <cstring>

// The input rule of the audio path, the one statement of it. Every class that
// takes audio takes any float; a sample that is not playable counts as
// silence (0) there, before any state can keep it. Not playable are NaN,
// both infinities and every value of magnitude 2^20 (1048576, +120.4 dBFS) or
// more. Such values carry nothing that can be played or measured: float audio
// may well run hotter than 0 dBFS, but not a million times hotter, and an
// unstable filter upstream passes through these values on its way to infinity.
// The bound also keeps the limiter's arithmetic in range: below it, at any
// GAIN and WEIGHT the parameters allow, no sample needs more gain reduction
// than the limiter has.
//
// Who applies it: LimiterChain::process, LoudnessMeter::process and LEARN's
// capture, as each reads a sample; and MarvestaProcessor once, in place, on
// the host's buffer, for the paths that no class of their own guards (the
// dry delay of BYPASS). Applied twice, it changes nothing.
//
// The test reads the bits alone: the magnitude's bit pattern orders like the
// magnitude, and NaN and the infinities lie above every finite bound. Integer
// operations that loops vectorise and that no floating-point setting (fast
// math, flush-to-zero) changes.
namespace finitesamples
{
// The smallest magnitude that is not playable, and its bit pattern.
constexpr float firstUnplayable = 1048576.0f; // 2^20
constexpr std::uint32_t firstUnplayableBits = 0x49800000u;

// x, or 0 when x is not playable. The kernels of DspKernelsBody.h give their
// own lane type as Lanes, so that each instruction set compiles a copy of its
// own and none stands in for another elsewhere; other code keeps the default.
template <class Lanes = void>
inline float orSilence (float x) noexcept
{
    // A mask on the bits rather than a choice between two floats: compilers
    // then keep all of it in the float lanes, before any conversion.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= (bits & 0x7fffffffu) >= firstUnplayableBits ? 0u : ~0u;
    float y;
    std::memcpy (&y, &bits, sizeof y);
    return y;
}

// In place over n samples.
inline void silenceUnplayable (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = orSilence (samples[i]);
}

// n samples from in to out, those that are not playable as 0.
inline void copySilencingUnplayable (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = orSilence (in[i]);
}
} // namespace finitesamples
