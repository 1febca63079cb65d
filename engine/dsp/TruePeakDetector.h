#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct DspKernels;

// sin(pi x) / (pi x), with the removable singularity at 0 filled in.
double normalizedSinc (double x);

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x);

// Four-times oversampling peak estimator for a stereo signal. Every frame pushed
// returns the largest magnitude among the four interpolated points of both
// channels. The interpolator is centred 10 input samples back, so a returned
// peak belongs to the audio of 10 frames earlier.
class TruePeakDetector
{
public:
    static constexpr int oversampling = 4;
    static constexpr int numTaps = 81;
    static constexpr int historyLength = 21;
    static constexpr int centreDelay = 10;

    // Runs on the widest kernels the CPU has until told otherwise.
    TruePeakDetector();

    // The kernels processBlock() uses (they must outlive the detector).
    void useKernels (const DspKernels& k) noexcept;

    // Computes the Kaiser-windowed sinc interpolator and clears the history.
    void design();

    // Clears both history rings; the taps stay.
    void reset();

    // Pushes one frame and returns the interpolated peak (never negative).
    double process (double left, double right);

    // What calling process() once per frame gives (up to rounding), writing
    // each frame's peak to peaks[i]. Runs the filter across time, so that
    // neighbouring frames share vector registers.
    void processBlock (const double* left, const double* right, int numFrames, double* peaks);

    std::array<double, numTaps> taps {};
    std::array<std::array<double, historyLength>, 2> history {};
    int32_t writeIndex = 0;

private:
    const DspKernels* kernels;
};
