/*
 * The input runs through a high-pass, a body peak, a tanh drive and four low-passes in a row,
 * while a mono copy is delayed, darkened and added with opposite signs to the two sides. prepare
 * comes first, then setBlock for each block, then process. As the drive works on a whole span at
 * once, runChunk filters up to it in one pass and finishes in a second, handing over through
 * driven, chorus and levels. The chorus ring takes every sample, even at rest, so its delay has
 * recent audio when the stage opens.
 */
#include "LayerVox.h"

#include "processor/dsp/TanhFloat.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double twoPi = 2.0 * 3.141592653589793;
}

void LayerVox::prepare(double sampleRate, int blockSize)
{
    rate = sampleRate;
    chorusStep = 0.31 / rate;
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)std::max(blockSize, 1), 2};
    const float resonances[4] = {1.1f, 0.55f, 0.9f, 0.6f};
    for (size_t i = 0; i < lowPass.size(); ++i)
    {
        lowPass[i].setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        lowPass[i].prepare(spec);
        lowPass[i].setResonance(resonances[i]);
    }
    highPass.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.prepare(spec);
    highPass.setResonance(0.7071f);

    // The peak designs are all made here, since making one allocates; setBlock only picks among
    // them.
    for (int i = 0; i < numPeakDesigns; ++i)
        peakDesigns[(size_t)i] =
            juce::dsp::IIR::Coefficients<float>::makePeakFilter(rate, 220.0f, 0.8f, 1.0f + 0.1f * (float)i);
    for (auto& filter : peak)
        filter.setDesign(*peakDesigns[3]);

    ring.prepare(1, ringSize);
    index = 0;
    // No valid setting equals -1, so the next setBlock with the stage on applies all three values
    // to the filters.
    cachedToneHz = cachedLowHz = cachedDrive = -1.0f;
    reset();
}

void LayerVox::reset() noexcept
{
    highPass.reset();
    for (auto& filter : lowPass)
        filter.reset();
    for (auto& filter : peak)
        filter.reset();
}

int LayerVox::peakDesignFor(float drive) noexcept
{
    // Tenths above 1.0, halves rounded down so that a tie takes the lower factor.
    const double tenths = ((double)drive - 1.0) * 10.0;
    // A drive of 1.25 gives 2.5 tenths, and ceil(2.0) picks design 2, gain 1.2; 1.26 picks design
    // 3. Drives outside 1.0 to 1.7 take the nearest end.
    return std::clamp((int)std::ceil(tenths - 0.5), 0, numPeakDesigns - 1);
}

void LayerVox::setBlock(const ModeLayerConfig& config) noexcept
{
    darkening = (float)std::exp(-twoPi * config.voxToneHz / rate);
    // An amount from 0 to 1 gives a gain from 1 to 4. The norm maps a full-scale input back to
    // full scale: 1 / tanh(1) is about 1.31.
    driveGain = 3.0f * config.voxAmount + 1.0f;
    driveNorm = 1.0f / std::tanh(driveGain);
    chorusSend = 0.35f * config.voxMix;
    // With the stage off, the filters and the cached values both stay as they are, so a change
    // made meanwhile is applied in the first block with the stage on.
    if (!config.stages[stageVox])
        return;

    if (config.voxToneHz != cachedToneHz)
    {
        cachedToneHz = config.voxToneHz;
        // The cache holds the requested value and only the cutoff is limited, to stay below
        // Nyquist.
        const float cutoff = std::min(cachedToneHz, (float)(0.45 * rate));
        for (auto& filter : lowPass)
            filter.setCutoffFrequency(cutoff);
    }
    if (config.voxLowHz != cachedLowHz)
    {
        cachedLowHz = config.voxLowHz;
        highPass.setCutoffFrequency(std::min(cachedLowHz, (float)(0.45 * rate)));
    }
    if (config.voxDrive != cachedDrive)
    {
        cachedDrive = config.voxDrive;
        for (auto& filter : peak)
            filter.setDesign(*peakDesigns[(size_t)peakDesignFor(cachedDrive)]);
    }
}

void LayerVox::process(float* left, float* right, juce::LinearSmoothedValue<float>& level, int n) noexcept
{
    if (!level.isSmoothing() && level.getTargetValue() <= 1.0e-4f)
    {
        // Resting: the chorus ring still takes every sample.
        for (int k = 0; k < n; ++k)
            ring.at(0, index++) = (left[k] + right[k]) * 0.5f;
        level.skip(n);
        return;
    }
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min(chunk, n - start);
        runChunk(left + start, right + start, level, m);
    }
}

// The filters before the drive and the chorus first, then the drive of the whole chunk at once, then the
// filters after it: each state sees its samples in the order the per-sample form gave them.
void LayerVox::runChunk(float* left, float* right, juce::LinearSmoothedValue<float>& level, int m) noexcept
{
    // Marks the span of heard samples. It starts out empty, and endActive still at 0 after the
    // loop means nothing was heard.
    int firstActive = m, endActive = 0;
    for (int j = 0; j < m; ++j)
    {
        const std::uint64_t r = index++;
        ring.at(0, r) = (left[j] + right[j]) * 0.5f;

        levels[(size_t)j] = level.getNextValue();
        if (levels[(size_t)j] <= 1.0e-4f)
        {
            // Keeps an old chunk's values out of the tanh when an unheard sample lies inside the
            // span.
            driven[0][(size_t)j] = driven[1][(size_t)j] = 0.0f;
            continue;
        }
        firstActive = std::min(firstActive, j);
        endActive = j + 1;

        const float in[2] = {left[j], right[j]};
        for (int ch = 0; ch < 2; ++ch)
        {
            // The high-pass keeps both channels' states in one object and needs the channel
            // number; the peak filters are one object per channel.
            const float x = peak[(size_t)ch].processSample(highPass.processSample(ch, in[ch]));
            driven[(size_t)ch][(size_t)j] = driveGain * x;
        }

        chorusPhase += chorusStep;
        if (chorusPhase > 1.0)
            chorusPhase -= 1.0;
        // The delay swings between 9 and 15 ms. At 192 kHz 15 ms is 2880 samples, still within the
        // ring's 4096; a longer delay or a higher rate needs a larger ring.
        const float c = ring.readBack(0, r, (0.003 * std::sin(twoPi * chorusPhase) + 0.012) * rate);
        // Two one-pole low-passes in a row. The second takes the value s1 has just received, so
        // the order of these lines matters. A tone of 3 kHz at 44.1 kHz gives a darkening of about
        // 0.65.
        s1 = c * (1.0f - darkening) + darkening * s1;
        s2 = darkening * s2 + (1.0f - darkening) * s1;
        chorus[(size_t)j] = chorusSend * s2;
    }
    if (endActive == 0)
        return;

    tanhInPlace(driven[0].data() + firstActive, endActive - firstActive);
    tanhInPlace(driven[1].data() + firstActive, endActive - firstActive);

    const float norm = driveNorm;
    for (int j = firstActive; j < endActive; ++j)
    {
        const float lv = levels[(size_t)j];
        // The test must match the first pass: chorus was not written for such a sample, and the
        // low-pass states wait with it.
        if (lv <= 1.0e-4f)
            continue;
        float wet[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = driven[(size_t)ch][(size_t)j] * norm;
            // y1 has passed two of the low-passes and y2 all four. The small share of y1, about
            // -38 dB, leaves a trace of the highs that the full cascade removes.
            const float y1 = lowPass[1].processSample(ch, lowPass[0].processSample(ch, x));
            const float y2 = lowPass[3].processSample(ch, lowPass[2].processSample(ch, y1));
            wet[ch] = 0.012f * y1 + y2;
        }
        const float d = chorus[(size_t)j];
        // The chorus is added on the left and subtracted on the right, so it widens the stereo
        // image and cancels in the wet signal's mono sum.
        left[j] = left[j] + ((wet[0] + d) * 1.25f - left[j]) * lv;
        right[j] = right[j] + ((wet[1] - d) * 1.25f - right[j]) * lv;
    }
}

} // namespace quorvane
