/*
 * Steers the spectrum of a processed signal towards that of its input. For each chunk analyseDry
 * has to run before apply, which measures the wet signal, moves the three corrections in dB and
 * then adds weighted filter outputs to the samples. Smoothing happens twice: the dB values drift
 * over about a second from chunk to chunk, and the linear gains follow them per sample so that
 * chunk edges do not click.
 */
#include "TonalMatch.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr double silentDryMeanSquare = 1e-6;
constexpr double audibleEnergy = 1e-7;
constexpr double shareEpsilon = 1e-14;
constexpr double relaxSeconds = 0.5;
constexpr double followSeconds = 1.2;
constexpr double gainSmoothingSeconds = 0.05;

// The band's share of the total energy, in dB.
double shareDb(double bandEnergy, double fullEnergy) noexcept
{
    // The epsilon keeps the logarithm finite when a band or the whole signal has no energy; with
    // both at zero the share is 0 dB.
    return 10.0 * std::log10((bandEnergy + shareEpsilon) / (fullEnergy + shareEpsilon));
}

float towards(float value, float target, double amount) noexcept
{
    return value + (float)((target - value) * amount);
}

// A correction in dB as a linear gain minus one, the weight of its filter's output.
float correctionWeight(float db) noexcept
{
    // The filter output is added to the unfiltered sample, so 0 dB must weigh 0. For example, -6
    // dB gives about -0.5, and -1 takes the filter's whole output away.
    return db <= -100.0f ? -1.0f : std::pow(10.0f, db / 20.0f) - 1.0f;
}
} // namespace

void TonalMatch::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    dryBank.prepare(sampleRate);
    wetBank.prepare(sampleRate);
    highDb = midDb = lowDb = 0.0f;
    highGain = midGain = lowGain = 0.0f;
    designCorrectionFilters();
}

void TonalMatch::designCorrectionFilters()
{
    for (auto& f : correctionFilters)
    {
        designFilter(f.high,
                     IirCoefficients::makeHighPass(sampleRate, cornerBelowNyquist(4500.0, sampleRate), 0.6f));
        designFilter(f.mid,
                     IirCoefficients::makeBandPass(sampleRate, cornerBelowNyquist(320.0, sampleRate), 0.9f));
        designFilter(f.low,
                     IirCoefficients::makeLowPass(sampleRate, cornerBelowNyquist(90.0, sampleRate), 0.6f));
    }
    // One-pole step per sample: at 48 kHz it is about 1/2400, so a gain covers some 63% of a jump
    // in 50 ms.
    gainSmoothing = (float)(1.0 - std::exp(-1.0 / (gainSmoothingSeconds * sampleRate)));
}

void TonalMatch::analyseDry(const juce::AudioBuffer<float>& buffer, int numSamples, double rate) noexcept
{
    dryBank.analyse(buffer, numSamples, rate);
}

void TonalMatch::updateCorrections(int numSamples) noexcept
{
    if (dryBank.blockMeanSquare < silentDryMeanSquare)
    {
        // Silent input: nothing to match, so every correction relaxes back to flat.
        const double amount = std::min(numSamples / (relaxSeconds * sampleRate), 1.0);
        highDb -= (float)(highDb * amount);
        midDb -= (float)(midDb * amount);
        lowDb -= (float)(lowDb * amount);
        return;
    }
    // Written as a negated comparison so that a NaN energy also returns here. The corrections then
    // hold their last values.
    if (!(dryBank.fullEnergy > audibleEnergy && wetBank.fullEnergy > audibleEnergy))
        return;

    const double dryHigh = shareDb(dryBank.highEnergy, dryBank.fullEnergy);
    const double dryMid = shareDb(dryBank.midEnergy, dryBank.fullEnergy);
    const double dryLow = shareDb(dryBank.lowEnergy, dryBank.fullEnergy);
    const double wetHigh = shareDb(wetBank.highEnergy, wetBank.fullEnergy);
    const double wetMid = shareDb(wetBank.midEnergy, wetBank.fullEnergy);
    const double wetLow = shareDb(wetBank.lowEnergy, wetBank.fullEnergy);
    const double deltaHigh = wetHigh - dryHigh;
    const double deltaMid = wetMid - dryMid;

    // Excess highs up to 4 dB are tolerated and 70% of the rest is cut: a wet share 10 dB above
    // the dry one gives -0.7 * 6 = -4.2 dB. A wet share of -22 dB or less has too few highs to be
    // worth cutting.
    const double highTarget = wetHigh <= -22.0 ? 0.0 : juce::jlimit(-8.0, 0.0, -0.7 * (deltaHigh - 4.0));
    const double midTarget = juce::jlimit(-6.0, 0.0, -0.7 * (deltaMid - 8.0));
    // Lows come back only when the input has real lows and the wet is not simply darker overall.
    const double lowTarget =
        (dryLow > -18.0 && deltaHigh > -6.0) ? juce::jlimit(0.0, 6.0, -0.7 * (wetLow - dryLow + 6.0)) : 0.0;

    // Fraction of the remaining distance covered by this chunk: 480 samples at 48 kHz give 480 /
    // 57600, about 0.008. The cap at 1 stops a very long chunk from overshooting the target.
    const double amount = std::min(numSamples / (followSeconds * sampleRate), 1.0);
    highDb = towards(highDb, (float)highTarget, amount);
    midDb = towards(midDb, (float)midTarget, amount);
    lowDb = towards(lowDb, (float)lowTarget, amount);
}

void TonalMatch::apply(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int n = juce::jlimit(0, buffer.getNumSamples(), numSamples);
    // Measured before the loop overwrites the buffer, so the corrections are derived from the
    // uncorrected wet signal and do not feed back into themselves.
    wetBank.analyse(buffer, n, sampleRate);
    updateCorrections(n);

    const float highTarget = correctionWeight(highDb);
    const float midTarget = correctionWeight(midDb);
    const float lowTarget = correctionWeight(lowDb);
    // Filter state exists for two channels; further ones pass through unchanged.
    const int channels = std::min(buffer.getNumChannels(), 2);
    float* data[2] = {channels > 0 ? buffer.getWritePointer(0) : nullptr,
                      channels > 1 ? buffer.getWritePointer(1) : nullptr};

    for (int i = 0; i < n; ++i)
    {
        highGain += (highTarget - highGain) * gainSmoothing;
        midGain += (midTarget - midGain) * gainSmoothing;
        lowGain += (lowTarget - lowGain) * gainSmoothing;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& f = correctionFilters[(size_t)ch];
            // All three filters read the same unmodified sample, which makes them parallel: their
            // order does not matter.
            const float x = data[ch][i];
            data[ch][i] = x + f.high.processSample(x) * highGain + f.mid.processSample(x) * midGain +
                          f.low.processSample(x) * lowGain;
        }
    }
}

} // namespace quorvane
