#include "LayerTape.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
constexpr double twoPi = 2.0 * 3.141592653589793;
constexpr float q = 0.7071f;
} // namespace

void LayerTape::prepare(double sampleRate)
{
    rate = sampleRate;
    wowStep = 0.55 / rate;
    flutterStep = 6.3 / rate;
    driftStep = 1.7 / rate;
    ring.prepare(2, ringSize);
    index = 0;
    const float nyquistLimit = (float)(0.45 * rate);
    for (int ch = 0; ch < 2; ++ch)
    {
        tone[(size_t)ch].setDesign(*Coefficients::makeLowPass(rate, std::min(nyquistLimit, 9000.0f), q));
        lowBand[(size_t)ch].setDesign(*Coefficients::makeLowPass(rate, std::min(nyquistLimit, 180.0f), q));
        lowCut[(size_t)ch].setDesign(*Coefficients::makeHighPass(rate, 40.0f, q));
        hissFilter[(size_t)ch].setDesign(*Coefficients::makeHighPass(rate, 3000.0f, q));
    }
    toneDesign = Coefficients::makeLowPass(rate, std::min(nyquistLimit, 9000.0f), q);
    toneHz = -1.0f;
    attack = (float)(1.0 - std::exp(-1.0 / (0.005 * rate)));
    release = (float)(1.0 - std::exp(-1.0 / (0.3 * rate)));
    smoothing = (float)(1.0 - std::exp(-1.0 / (0.15 * rate)));
    amount = depth = 0.0f;
    envelope = 0.0f;
    reset();
}

void LayerTape::reset() noexcept
{
    for (auto* bank : {&tone, &lowBand, &lowCut, &hissFilter})
        for (auto& filter : *bank)
            filter.reset();
}

void LayerTape::setTone(float frequency) noexcept
{
    if (frequency == toneHz)
        return;
    toneHz = frequency;
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
        rate, std::min((float)(0.45 * rate), frequency));
    *toneDesign = design;
    for (auto& filter : tone)
        filter.setDesign(*toneDesign);
}

void LayerTape::setBlock(const ModeLayerConfig& config, float lvl, float hiss, bool conditioning) noexcept
{
    amountTarget = config.tapeAmount * lvl;
    drive = config.colourOn ? config.colourDrive : 1.0f;
    if (conditioning)
        drive = std::min(drive, 1.2f);
    flutterDepth = conditioning ? 0.00025f : 0.0007f;
    hissAmount = hiss;
}

void LayerTape::process(float& left, float& right, float level) noexcept
{
    const auto advance = [](double& phase, double step)
    {
        phase += step;
        if (phase > 1.0)
            phase -= 1.0;
    };
    advance(phaseWow, wowStep);
    advance(phaseFlutter, flutterStep);
    advance(phaseDrift, driftStep);

    const std::uint64_t w = index++;
    ring.at(0, w) = left;
    ring.at(1, w) = right;

    const float e = std::max(std::abs(left), std::abs(right));
    envelope += (e - envelope) * (e > envelope ? attack : release);

    if (level <= 1.0e-4f)
        return;

    amount += (amountTarget - amount) * smoothing;
    depth += (amountTarget * drive - depth) * smoothing;

    const double seconds =
        (std::sin(twoPi * phaseFlutter + 1.3) * flutterDepth + std::sin(twoPi * phaseWow) * 0.0026 +
         std::sin(twoPi * phaseDrift + 0.4) * 0.0004) *
            depth +
        0.004;
    // A deep modulation without conditioning could swing the delay below zero, so that the read would pass
    // the write: the delay never drops below one sample.
    const double delaySamples = std::max(seconds * rate, 1.0);

    const float g = amount * 0.6f + 0.6f;
    const float k = 1.6f * g;
    if (k != normK) // the drive settles after a glide; its normalisation is then reused
    {
        normK = k;
        norm = 1.0f / std::tanh(k);
    }
    const float envGate = std::min(30.0f * envelope, 1.0f);

    float* io[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = (size_t)ch;
        const float x = ring.readBack(ch, w, delaySamples) * k;
        const float y = std::tanh(x) * norm;
        const float t = tone[c].processSample(y);
        const float b = lowCut[c].processSample(lowBand[c].processSample(t));
        const float wet = t + b * 0.25f * g;

        const auto n = (float)(2.0 * noise.nextDouble() - 1.0);
        const float h = hissFilter[c].processSample(n);
        const float hissSample = h * 0.0045f * amount * hissAmount * envGate;

        float& sample = *io[ch];
        sample = sample + (wet + hissSample - sample) * level;
    }
}

} // namespace quorvane
