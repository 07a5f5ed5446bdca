/*
 * Describes equalizer bands as chains of analog filter sections and computes their response.
 * bandSections turns a band's type, model and settings into first- and second-order sections, and
 * sectionResponse evaluates one of them at a frequency. bandResponseDb multiplies the magnitudes
 * along the chain and converts the product to decibels. Frequencies are passed in radians per
 * sample throughout, and nothing here keeps state between calls.
 */
#include "AnalogSection.h"

#include "RackTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{

namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846264338327950;
constexpr double twoPi = 2.0 * pi;

AnalogSection makeSection(int kind, double w0, double q, double a = 1.0) noexcept
{
    return {kind, w0, q, a, 1.0};
}
} // namespace

Complex sectionResponse(const AnalogSection& section, double w) noexcept
{
    // The frequency is normalised to the section's own, so s = j at w0 and one formula per kind
    // serves any frequency. The floor prevents a division by zero.
    const Complex s(0.0, w / std::max(section.w0, 1e-12));
    const double q = section.q;
    const double A = section.a;
    const double rootA = std::sqrt(std::max(A, 0.0));
    const Complex one(1.0, 0.0);
    const Complex s2 = s * s;
    Complex h = one;
    switch (section.kind)
    {
    case 0:
        h = one / (s2 + s / q + one);
        break;
    case 1:
        h = s2 / (s2 + s / q + one);
        break;
    case 2:
        // At w0 the terms s2 and one cancel, leaving A x A. That is why the callers derive A from
        // db / 40: +12 dB gives A of about 2 and a peak of about 4.
        h = (s2 + s * A / q + one) / (s2 + s / (A * q) + one);
        break;
    case 3:
        // Low shelf: A squared at zero frequency and 1 far above w0. The next case mirrors it.
        h = A * (s2 + s * rootA / q + A) / (A * s2 + s * rootA / q + one);
        break;
    case 4:
        h = A * (A * s2 + s * rootA / q + one) / (s2 + s * rootA / q + A);
        break;
    case 5:
        h = one / (one + s);
        break;
    case 6:
        h = s / (one + s);
        break;
    case 7:
        h = (s2 + one) / (s2 + s / q + one);
        break;
    case 8:
        h = (s / q) / (s2 + s / q + one);
        break;
    case 9:
        h = (s2 - s / q + one) / (s2 + s / q + one);
        break;
    case 10:
        h = (A + s * rootA) / (one + s * rootA);
        break;
    case 11:
        // First-order high shelf: 1 at low frequencies, A at high ones and the square root of A at
        // w0.
        h = (one + s * rootA) / (one + s / rootA);
        break;
    default:
        break;
    }
    return h * section.scale;
}

bool isGainType(int type) noexcept
{
    return type == bell || type == lowShelf || type == highShelf || type == tilt || type == flatTilt;
}

// The scale is a percentage: 6 dB at 50 becomes 3 dB. Types without a gain get 0.
double scaledBandGain(const EqBand& band, double gainScale) noexcept
{
    return isGainType(band.type) ? (double)band.gainDb * gainScale / 100.0 : 0.0;
}

// Builds the chain for one band. An unknown type gives an empty list, which bandResponseDb reads
// as 0 dB.
SectionList bandSections(const EqBand& band, int model, double sampleRate, double freqHz, double q,
                         double gainDb) noexcept
{
    SectionList list;
    if (band.type < 0 || band.type >= numBandTypes)
        return list;
    // The finite test has to come before the clamp, because std::clamp passes NaN through.
    const double F = std::clamp(std::isfinite(freqHz) ? freqHz : 1000.0, 10.0, 30000.0);
    double Q = std::clamp(std::isfinite(q) ? q : 1.0, 0.025, 40.0);
    const double g = std::isfinite(gainDb) ? gainDb : 0.0;
    const auto w = [sampleRate](double hz) { return std::max(hz, 1.0) * twoPi / sampleRate; };
    const auto gainA = [](double db) { return std::pow(10.0, db / 40.0); };

    switch (band.type)
    {
    case bell:
        // The bell narrows as the gain grows: the factor is 0.6 at 0 dB and 1.14 at 6 dB, for
        // boost and cut alike.
        if (model == eqPunch)
            Q *= 0.6 + 0.09 * std::abs(g);
        else if (model == eqConsole)
            Q *= 0.85;
        else if (model == eqTube && g > 0.0)
            Q *= 0.6;
        list.add(makeSection(2, w(F), Q, gainA(g)));
        break;
    case lowShelf:
    case highShelf:
        Q *= 0.7071;
        if (model == eqConsole)
            Q *= 1.6;
        else if (model == eqTube)
            Q *= 0.75;
        else if (model == eqPunch)
            Q *= 0.75 + 0.06 * std::abs(g);
        list.add(makeSection(band.type == lowShelf ? 3 : 4, w(F), Q, gainA(g)));
        // A boosted shelf gets an extra bell: at +6 dB, a dip of 2.52 dB above a low shelf or a
        // lift of 1.5 dB just below the corner of a high shelf.
        if (model == eqTube && g > 0.0)
        {
            if (band.type == lowShelf)
                list.add(makeSection(2, w(2.9 * F), 0.8, gainA(-0.42 * g)));
            else
                list.add(makeSection(2, w(0.8 * F), 0.5, gainA(0.25 * g)));
        }
        break;
    case lowCut:
    case highCut:
    {
        const int order = slopeOrder(band.slope);
        const bool low = band.type == lowCut;
        // An odd order leaves one real pole, which takes a first-order section.
        if (order % 2 == 1)
            list.add(makeSection(low ? 6 : 5, w(F), 0.7071));
        for (int j = 1; j <= order / 2; ++j)
        {
            // Butterworth values: order 4 gives 0.541 and 1.307. The band's own Q scales only the
            // first pair, so a Q of 1 keeps the plain Butterworth curve.
            double qj = 1.0 / (2.0 * std::cos((2 * j - 1) * pi / (2.0 * order)));
            if (j == 1)
                qj *= Q;
            list.add(makeSection(low ? 1 : 0, w(F), qj));
        }
        break;
    }
    case notch:
        list.add(makeSection(7, w(F), Q * 2.0));
        break;
    case bandPass:
        list.add(makeSection(8, w(F), Q));
        break;
    case tilt:
        // Opposite half-gain shelves at the same frequency: +6 dB lowers the bass by 3 dB and
        // raises the treble by 3 dB, and the two cancel at F.
        list.add(makeSection(3, w(F), 0.5, gainA(-g / 2.0)));
        list.add(makeSection(4, w(F), 0.5, gainA(g / 2.0)));
        break;
    case allPass:
        list.add(makeSection(9, w(F), Q));
        break;
    case flatTilt:
    {
        const double A = std::pow(10.0, (g / 5.0) / 20.0);
        // Eleven shelves an octave apart, from 20 to 20480 Hz, each adding g / 5 dB, together
        // approximate a straight slope.
        for (int j = 0; j <= 10; ++j)
            list.add(makeSection(11, w(20.0 * std::pow(2.0, j)), 1.0, A));
        double sumDb = 0.0;
        for (int i = 0; i < list.count; ++i)
            sumDb +=
                20.0 * std::log10(std::max(std::abs(sectionResponse(list.sections[(size_t)i], w(F))), 1e-30));
        // Brings the whole chain to 0 dB at F. One section is enough to carry the correction,
        // because the magnitudes multiply: a sum of 5 dB gives a scale of about 0.562.
        list.sections[0].scale = std::pow(10.0, -sumDb / 20.0);
        break;
    }
    default:
        break;
    }
    return list;
}

double bandResponseDb(const EqBand& band, int model, double gainScale, double sampleRate, double f) noexcept
{
    const auto list =
        bandSections(band, model, sampleRate, band.freqHz, band.q, scaledBandGain(band, gainScale));
    const double w = twoPi * f / sampleRate;
    double product = 1.0;
    for (int i = 0; i < list.count; ++i)
        product *= std::abs(sectionResponse(list.sections[(size_t)i], w));
    // The floor keeps the logarithm finite at the zero of a notch and limits the result to -180
    // dB.
    return 20.0 * std::log10(std::max(product, 1e-9));
}

} // namespace quorvane::mix
