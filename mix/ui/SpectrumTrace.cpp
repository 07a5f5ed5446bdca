/*
 * Turns an analyser's dB levels into the curve's level at a given x. update stores each bin's
 * linear power once; both levelAt forms share levelOfBand and differ only in whether a bin's power
 * comes from that store or is worked out on the spot.
 */
#include "SpectrumTrace.h"

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{
namespace
{
double binPower(float level) noexcept
{
    return std::pow(10.0, level / 10.0);
}

template <typename Power> float levelOfBand(float x, double sampleRate, Power power) noexcept
{
    constexpr int points = SpectrumTrace::fftPoints, bins = SpectrumTrace::numBins;
    const double f = 20.0 * std::pow(1000.0, (double)x);
    // At x = 0.5 and 48000 Hz, f is 632 Hz and the band covers bins 50 to 58. Bin 0 is left out,
    // and a band wholly above the last bin keeps -120 dB before the tilt.
    const int lo = std::max((int)std::floor(f / 1.06 / sampleRate * points), 1);
    const int hi = std::min((int)std::ceil(f * 1.06 / sampleRate * points), bins - 1);
    double level = -120.0;
    if (lo <= hi)
    {
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i)
            sum += power(i);
        level = 10.0 * std::log10(std::max(sum / (hi - lo + 1), 1e-14));
    }
    return (float)(level + 3.0 * std::log2(f / 1000.0));
}
} // namespace

void SpectrumTrace::update(const std::array<float, numBins>& levels) noexcept
{
    for (size_t i = 0; i < levels.size(); ++i)
        power[i] = binPower(levels[i]);
}

float SpectrumTrace::levelAt(float x, double sampleRate) const noexcept
{
    return levelOfBand(x, sampleRate, [this](int i) { return power[(size_t)i]; });
}

float SpectrumTrace::levelAt(const std::array<float, numBins>& levels, float x, double sampleRate) noexcept
{
    return levelOfBand(x, sampleRate, [&levels](int i) { return binPower(levels[(size_t)i]); });
}

} // namespace quorvane::mix
