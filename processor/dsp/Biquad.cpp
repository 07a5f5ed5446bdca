/*
 * Computes filter coefficients for the chosen type from shared intermediate values, then
 * normalises them and stores them as float. Only the five coefficients are written, so a running
 * filter carries on from its present state.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

// sampleRate and q must not be zero, since both are divisors. gainDb affects only the peak and
// shelf types.
void designBiquad(Biquad& biquad, int type, double sampleRate, double frequency, double q,
                  double gainDb) noexcept
{
    // The divisor is 40 because the gain reached is a squared: 12 dB gives a = 1.995, and a * a =
    // 3.98 is 12 dB.
    const double a = std::pow(10.0, gainDb / 40.0);
    // The cap keeps w below pi, so alpha stays positive for positive frequency and q. At 48000 Hz
    // it lies at 21600 Hz.
    const double w = 2.0 * 3.141592653589793 * std::min(frequency, 0.45 * sampleRate) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double sqrtA = std::sqrt(a);

    double b0, b1, b2, a0, a1, a2;
    switch (type)
    {
    case biquadLowPass:
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case biquadHighPass:
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case biquadPeak:
        // At 0 dB, a is 1 and the numerator equals the denominator, so the signal passes
        // unchanged.
        b0 = 1.0 + alpha * a;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / a;
        break;
    case biquadLowShelf:
        b0 = a * ((a + 1.0) - (a - 1.0) * c + 2.0 * sqrtA * alpha);
        b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
        b2 = a * ((a + 1.0) - (a - 1.0) * c - 2.0 * sqrtA * alpha);
        a0 = (a + 1.0) + (a - 1.0) * c + 2.0 * sqrtA * alpha;
        a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
        a2 = (a + 1.0) + (a - 1.0) * c - 2.0 * sqrtA * alpha;
        break;
    case biquadHighShelf:
        b0 = a * ((a + 1.0) + (a - 1.0) * c + 2.0 * sqrtA * alpha);
        b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
        b2 = a * ((a + 1.0) + (a - 1.0) * c - 2.0 * sqrtA * alpha);
        a0 = (a + 1.0) - (a - 1.0) * c + 2.0 * sqrtA * alpha;
        a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
        a2 = (a + 1.0) - (a - 1.0) * c - 2.0 * sqrtA * alpha;
        break;
    default:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    }

    // Dividing by a0 while still in double leaves one rounding per coefficient and spares
    // process() a division per sample.
    biquad.b0 = (float)(b0 / a0);
    biquad.b1 = (float)(b1 / a0);
    biquad.b2 = (float)(b2 / a0);
    biquad.a1 = (float)(a1 / a0);
    biquad.a2 = (float)(a2 / a0);
}

} // namespace quorvane
