#pragma once

// One second-order section in transposed direct form II (a0 = 1 implied).
// The default is a pass-through section with cleared state.
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;

    double process (double u) noexcept
    {
        const double y = b0 * u + s1;
        s1 = b1 * u - a1 * y + s2;
        s2 = b2 * u - a2 * y;
        return y;
    }

    void clearState() noexcept
    {
        s1 = 0.0;
        s2 = 0.0;
    }
};
