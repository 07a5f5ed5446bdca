/*
 * Turns a stretch of stereo samples into a scaled mono mix and measures loudness and frequency
 * bands from it. update stores the mix and its gain, which the later measures use. bandLevel picks
 * bins from spectrumAt, which runs a windowed FFT per time step and caches the result. Times
 * passed in share the clock of startTime.
 */
#include "AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvane::viz
{

AudioAnalysis::AudioAnalysis() : fftStorage((size_t)(2 * fftSize + 8), 0.0f), window((size_t)fftSize)
{
    auto address = reinterpret_cast<std::uintptr_t>(fftStorage.data());
    // An address 8 bytes past a boundary gives 24, so the buffer starts 6 floats in; the 8 spare
    // floats in fftStorage make room. The outer modulo turns 32 into 0.
    const auto misalignment = (32 - (address % 32)) % 32;
    fftBuffer = fftStorage.data() + misalignment / sizeof(float);

    constexpr float twoPi = 6.2831855f;
    // A Hann window: it falls to zero at both ends, so the cut edges of a block do not smear
    // across the spectrum.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t)i] = 0.5f - 0.5f * std::cos((float)i * twoPi / (float)(fftSize - 1));
}

void AudioAnalysis::update(const float* leftIn, const float* rightIn, int count, double rate, double bpm,
                           double start, double origin, bool computeAverages, bool decayPeak)
{
    // Must run before the fields below are overwritten, as it compares against the previous
    // stretch.
    if (rate != sampleRate || start < startTime - 0.000001 || start > startTime + duration + 1.0)
        spectrumCache.clear();

    sampleRate = rate;
    startTime = start;
    numSamples = std::max(count, 0);
    duration = (double)numSamples / sampleRate;
    beatOrigin = origin;
    // The clamp keeps a beat between 0.2 and 1.5 s, so the averaging loop below always moves
    // forward.
    beatSeconds = 60.0 / juce::jlimit(40.0, 300.0, bpm);

    if (rightIn == nullptr)
        rightIn = leftIn;
    const auto n = (size_t)numSamples;
    left.assign(leftIn, leftIn + n);
    right.assign(rightIn, rightIn + n);
    mono.resize(n);
    float p = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        mono[i] = (left[i] + right[i]) * 0.5f;
        p = std::max(p, std::abs(mono[i]));
    }

    // The held peak drops by at most 1.5 percent per call: after 0.8, a quiet 0.2 gives 0.788.
    if (decayPeak)
        p = std::max(p, peak * 0.985f);
    peak = p;
    // Brings the peak to 0.95; the floor of 0.05 caps the gain at 19, so near-silence is not blown
    // up. bandLevel needs this value below.
    gain = 0.95f / std::max(p, 0.05f);

    if (computeAverages)
    {
        float sumLow = 0.000001f, sumMid = 0.000001f, sumHigh = 0.000001f;
        int steps = 0;
        const double end = startTime + std::min(30.0, duration);
        for (double t = startTime; t < end; t += beatSeconds / 2.0)
        {
            sumLow += bandLevel(t, lowBandLo, lowBandHi);
            sumMid += bandLevel(t, midBandLo, midBandHi);
            sumHigh += bandLevel(t, highBandLo, highBandHi);
            ++steps;
        }
        if (steps > 0)
        {
            avgLow = sumLow / (float)steps;
            avgMid = sumMid / (float)steps;
            avgHigh = sumHigh / (float)steps;
        }
        else
        {
            avgLow = avgMid = avgHigh = 0.000001f;
        }
    }
}

float AudioAnalysis::rmsAt(double t, double windowSeconds) const
{
    const auto first = (std::int64_t)std::floor((t - windowSeconds / 2.0 - startTime) * sampleRate);
    const auto n = (int)(sampleRate * windowSeconds);
    if (n <= 0)
        return 0.0f;

    double sum = 0.0;
    for (int offset = 0; offset < n; offset += 4)
    {
        const auto index = first + offset;
        if (index >= 0 && index < (std::int64_t)numSamples)
        {
            const double x = (double)(mono[(size_t)index] * gain);
            sum += x * x;
        }
    }
    // Divides by the samples visited, (n + 3) / 4: n = 10 visits 0, 4 and 8. Positions outside the
    // stretch count as silence.
    return (float)std::sqrt(sum / (double)((n + 3) / 4));
}

BandLevels AudioAnalysis::bandLevels(double t)
{
    return {bandLevel(t, lowBandLo, lowBandHi), bandLevel(t, midBandLo, midBandHi),
            bandLevel(t, highBandLo, highBandHi)};
}

std::pair<int, int> AudioAnalysis::bandBins(float loHz, float hiHz, double rate)
{
    // Bin 0, the constant offset, is skipped. At 44100 Hz a bin is about 21.5 Hz wide, so 35 to
    // 160 Hz reads bins 1 to 8.
    const int first = std::max(1, (int)std::floor((double)loHz * fftSize / rate));
    const int last = std::min((int)std::ceil((double)hiHz * fftSize / rate), spectrumSize - 1);
    return {first, last};
}

float AudioAnalysis::bandLevel(double t, float loHz, float hiHz)
{
    const auto& s = spectrumAt(t);
    const auto [first, last] = bandBins(loHz, hiHz, sampleRate);
    if (last < first)
        return 0.0f;
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += (double)s[(size_t)k] * (double)s[(size_t)k];
    return (float)std::sqrt(sum / (double)(last - first + 1));
}

const std::vector<float>& AudioAnalysis::spectrumAt(double t)
{
    const int key = (int)std::lround(t * 120.0);
    if (const auto found = spectrumCache.find(key); found != spectrumCache.end())
        return found->second;

    // Centred on the rounded step, not on t, so the cached result does not depend on which time
    // asked first.
    const auto centre = (std::int64_t)std::llround(((double)key / 120.0 - startTime) * sampleRate);
    // The transform works in place, so old results must go; positions outside the stretch stay
    // zero.
    std::fill(fftBuffer, fftBuffer + 2 * fftSize, 0.0f);
    for (int i = 0; i < fftSize; ++i)
    {
        const auto index = centre - fftSize / 2 + i;
        if (index >= 0 && index < (std::int64_t)numSamples)
            fftBuffer[i] = mono[(size_t)index] * gain * window[(size_t)i];
    }
    fft.performFrequencyOnlyForwardTransform(fftBuffer, true);

    std::vector<float> spectrum((size_t)spectrumSize);
    // The window halves a sine's N / 2 peak, so 4 / N returns roughly its amplitude.
    for (int k = 0; k < spectrumSize; ++k)
        spectrum[(size_t)k] = fftBuffer[k] * 4.0f / (float)fftSize;

    // Checked before the insert, so the map can reach 901 entries.
    if (spectrumCache.size() > (size_t)maxCachedSpectra)
        spectrumCache.clear();
    return spectrumCache.emplace(key, std::move(spectrum)).first->second;
}

} // namespace quorvane::viz
