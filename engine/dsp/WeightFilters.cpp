/*
 * Designs the filters of the WEIGHT generator by the bilinear transform with K = 2 * sampleRate.
 * It builds an eighth-order Butterworth band-pass from the four prototype poles and a first-order
 * high-pass.
 */
#include "dsp/WeightFilters.h"

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.141592653589793;
}

std::array<Biquad, 4> designBandPass (double lowHz, double highHz, double sampleRate)
{
    using cd = std::complex<double>;

    const double K = 2.0 * sampleRate;
    // Pre-warping makes the digital band edges fall exactly on lowHz and highHz.
    const double w1 = K * std::tan (pi * lowHz / sampleRate);
    const double w2 = K * std::tan (pi * highHz / sampleRate);
    const double B = w2 - w1;
    const double W0 = w1 * w2;

    // Each pole of the fourth-order Butterworth low-pass prototype turns into a
    // pair of band-pass poles.
    std::array<cd, 8> poles;
    int count = 0;
    for (int i : { -3, -1, 1, 3 })
    {
        const double theta = i * pi * 0.125;
        // These are the prototype poles at angles of ±π/8 and ±3π/8, all in the left half-plane.
        const cd p = -std::exp (cd (0.0, theta));
        const cd a = p * B * 0.5;
        // Solves s^2 - pBs + W0 = 0, the low-pass to band-pass substitution applied to one pole.
        const cd r = std::sqrt (a * a - W0);
        poles[(size_t) count++] = a + r;
        poles[(size_t) count++] = a - r;
    }

    cd P (1.0, 0.0);
    for (const cd& s : poles)
        P *= (K - s);
    const double K2 = K * K;
    const double B2 = B * B;
    // This is the gain of B^4 s^4 over the poles after the transform. P is real up to rounding
    // because the poles come in conjugate pairs.
    const double G = B2 * B2 * std::real (cd (K2 * K2, 0.0) / P);

    std::array<Biquad, 4> sections {};
    int m = 0;
    for (const cd& s : poles)
    {
        const cd z = (K + s) / (K - s);
        // Only the upper-half-plane pole of each conjugate pair becomes a section, with a1 = -2 Re
        // z and a2 = |z|^2.
        if (z.imag() > 0.0 && m < 4)
        {
            Biquad& q = sections[(size_t) m];
            q.a1 = -2.0 * z.real();
            q.a2 = z.real() * z.real() + z.imag() * z.imag();
            // The numerator 1 - z^-2 puts zeros at z = ±1. Only section 0 carries G.
            q.b0 = (m == 0) ? G : 1.0;
            q.b1 = 0.0;
            q.b2 = (m == 0) ? -G : -1.0;
            q.s1 = 0.0;
            q.s2 = 0.0;
            ++m;
        }
    }
    return sections;
}

Biquad designHighPass (double cornerHz, double sampleRate)
{
    const double K = 2.0 * sampleRate;
    // At 10 Hz and 48 kHz, wc is about 62.83, giving b0 ≈ 0.99935 and a1 ≈ -0.99869. The zero at z
    // = 1 blocks DC.
    const double wc = K * std::tan (cornerHz * pi / sampleRate);
    Biquad q;
    q.b0 = K / (wc + K);
    q.b1 = -q.b0;
    q.b2 = 0.0;
    q.a1 = (wc - K) / (wc + K);
    q.a2 = 0.0;
    return q;
}
