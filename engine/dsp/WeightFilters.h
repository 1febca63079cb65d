#pragma once

#include "dsp/Biquad.h"
#include "dsp/FastMath.h"

#include <array>

// Constants of the WEIGHT harmonics generator.
namespace weight
{
constexpr double bandLowHz = 80.0;
constexpr double bandHighHz = 400.0;
constexpr double highPassHz = 10.0;
constexpr double threshold = 0.251188643150958; // -12 dBFS
constexpr double drive = 1.5;
constexpr double squareFactor = 0.15;
// The harmonics of a band beyond +-largestBand (+60 dBFS) are those of
// +-largestBand: far above any music, even at GAIN +24 dB, and low enough that
// the square term (0.3 y^2 at most, +110 dBFS) stays within what the limiter
// takes away. Unbounded, it squares the band: a band at +120 dBFS would add
// harmonics near +230 dBFS, beyond the limiter's deepest reduction.
constexpr double largestBand = 1024.0;
} // namespace weight

// Eighth-order Butterworth band-pass as four sections (bilinear transform with
// pre-warped edges). Section 0 carries the overall gain; all states are zero.
std::array<Biquad, 4> designBandPass (double lowHz, double highHz, double sampleRate);

// First-order bilinear high-pass held in a Biquad, with zero state.
Biquad designHighPass (double cornerHz, double sampleRate);

// The harmonics added for a band sample y, before the DC-blocking high-pass:
// a soft clipper of unit slope minus its input (odd orders), plus a square term
// (even orders), scaled by WEIGHT / 100 = 2 * amount; y limited to
// +-largestBand first.
inline double weightHarmonics (double y, double amount)
{
    using namespace weight;
    y = y < -largestBand ? -largestBand : (y > largestBand ? largestBand : y);
    constexpr double inputScale = drive / threshold;
    constexpr double outputScale = threshold / drive;
    const double e = fastmath::tanh (y * inputScale) * outputScale
                   + y * y * (amount * squareFactor / threshold) - y;
    return e * (amount + amount);
}
