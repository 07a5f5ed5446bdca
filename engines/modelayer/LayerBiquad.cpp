/*
 * Computes the coefficients of a second-order low-pass, high-pass, peak or shelving filter.
 * Frequency, Q and gain become a few shared terms, the chosen case builds six raw coefficients
 * from them, and the last step normalises these into the biquad. Only coefficients are written,
 * not the filter's running state.
 */
#include "LayerBiquad.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void designLayerBiquad(LayerBiquad& biquad, int type, double sampleRate, double frequency, double q,
                       double gainDb) noexcept
{
    // The cap keeps the angle below pi; at 44100 Hz it is 19845 Hz.
    const double f = std::min(frequency, 0.45 * sampleRate);
    const double w = 2.0 * 3.141592653589793 * f / sampleRate;
    const double cosW = std::cos(w);
    // q divides here, so it must not be zero.
    const double alpha = std::sin(w) / (2.0 * q);
    // A is the square root of the linear gain, since the peak's centre gain is A squared: 12 dB
    // gives A of about 2 and a gain of about 4.
    const double A = std::pow(10.0, gainDb / 40.0);

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type)
    {
    case layerLowPass:
        b0 = (1.0 - cosW) / 2.0;
        b1 = 1.0 - cosW;
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    case layerHighPass:
        b0 = (1.0 + cosW) / 2.0;
        b1 = -(1.0 + cosW);
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    case layerPeak:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / A;
        break;
    case layerLowShelf:
    {
        const double rootA = 2.0 * std::sqrt(A) * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * cosW + rootA);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosW - rootA);
        a0 = (A + 1.0) + (A - 1.0) * cosW + rootA;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
        a2 = (A + 1.0) + (A - 1.0) * cosW - rootA;
        break;
    }
    // Any type not matched above is designed as a high shelf.
    default: // high shelf
    {
        const double rootA = 2.0 * std::sqrt(A) * alpha;
        b0 = A * ((A + 1.0) + (A - 1.0) * cosW + rootA);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosW - rootA);
        a0 = (A + 1.0) - (A - 1.0) * cosW + rootA;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
        a2 = (A + 1.0) - (A - 1.0) * cosW - rootA;
        break;
    }
    }

    // Dividing by a0 makes it 1, so it need not be stored. The division is done in double and
    // narrowed last.
    biquad.b0 = (float)(b0 / a0);
    biquad.b1 = (float)(b1 / a0);
    biquad.b2 = (float)(b2 / a0);
    biquad.a1 = (float)(a1 / a0);
    biquad.a2 = (float)(a2 / a0);
}

} // namespace quorvane
