/*
 * Adds a damped, tempo-following echo to a stereo signal. Block settings give targets for echo
 * time, mix, tone and feedback; the per-sample step then reads both lines, darkens what it read,
 * adds the filtered mono input, and writes the result back at the shared index. Preparation must
 * come first, as it sizes the lines and sets the rate used throughout.
 */
#include "LayerDelay.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double twoPi = 2.0 * 3.141592653589793;
}

void LayerDelay::prepare(double sampleRate)
{
    rate = sampleRate;
    lines.prepare(2, lineSize);
    index = 0;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    highPass250.setDesign(*Coefficients::makeHighPass(rate, 250.0f, 0.7071f));
    lowPass3500.setDesign(*Coefficients::makeLowPass(rate, std::min((float)(0.45 * rate), 3500.0f), 0.7071f));

    const int ramp = (int)std::floor(0.05 * rate);
    echoTime.reset(ramp);
    echoTime.setCurrentAndTargetValue((float)(0.32142857 * rate)); // 0.75 beat at 140 BPM
    echoMix.reset(ramp);
    damping = (float)std::exp(-twoPi * 3000.0 / rate);
    dampingHz = -1.0f;
    reset();
}

void LayerDelay::reset() noexcept
{
    highPass250.reset();
    lowPass3500.reset();
    dampedL = dampedR = 0.0f;
    hold = 1.0f;
    quiet = 0;
}

void LayerDelay::setBlock(const ModeLayerConfig& config, double samplesPerBeat) noexcept
{
    // While the stage is off, mix, feedback cap and mode keep their last values, but the echo time
    // below still follows the tempo.
    const bool on = config.stages[stageDelay];
    if (on)
    {
        echoMix.setTargetValue(config.delayMix);
        feedbackCap = config.delayFeedback;
        mode = config.colourOn ? config.delayCentred : 0;
    }

    // At 120 BPM and 44100 Hz a beat is 22050 samples, so 0.75 beat gives 16537.5. The upper limit
    // stays 8 samples short of the line size.
    const double target = std::clamp(samplesPerBeat * config.delayBeats, 64.0, maxEchoSamples);
    echoTime.setTargetValue((float)target);
    // An echo of 0.45 s gives 10 to the power -0.3, about 0.5 per repeat, and ten repeats fill the
    // 4.5 s.
    feedbackBase = (float)std::pow(10.0, -3.0 * target / (4.5 * rate)); // 60 dB in 4.5 s

    float hz = dampingHz < 0.0f ? 3000.0f : dampingHz;
    if (!config.colourOn)
        hz = 3000.0f;
    else if (on)
        hz = config.delayToneHz;
    if (hz != dampingHz)
    {
        dampingHz = hz;
        damping = (float)std::exp(-twoPi * hz / rate);
    }
}

void LayerDelay::process(float& left, float& right, float level, float lvl) noexcept
{
    const std::uint64_t w = index++;
    const double t = echoTime.getNextValue();
    const float yL = lines.readBack(0, w, t);
    const float yR = lines.readBack(1, w, t);

    dampedL = damping * dampedL + (1.0f - damping) * yL;
    dampedR = damping * dampedR + (1.0f - damping) * yR;

    const float x = lowPass3500.processSample(highPass250.processSample((left + right) * 0.5f)) * level;

    if (std::abs(x) > 0.0003f)
    {
        // The feedback recovers from 0 to 1 in about 500 loud samples.
        hold = std::min(hold + 0.002f, 1.0f);
        quiet = 0;
    }
    else
    {
        // The cap stops the counter from growing without end in long silence.
        quiet = std::min<std::int64_t>(quiet + 1, std::int64_t(1) << 40);
        if ((double)quiet > 4.0 * rate)
            hold = std::max(hold - (float)(1.0 / (2.0 * rate)), 0.0f);
    }

    const float fb = std::min(feedbackBase, feedbackCap) * hold;
    if (mode == 1)
    {
        const float v = ((dampedL + dampedR) * 0.5f + x) * fb;
        lines.at(0, w) = v;
        lines.at(1, w) = v;
    }
    else
    {
        // The input enters the right line only and the left is fed from the right, so echoes
        // alternate, starting on the right. Both lines were read above, so the order of these
        // writes does not matter.
        lines.at(1, w) = (dampedL + x) * fb;
        lines.at(0, w) = dampedR * fb;
    }

    const float m = echoMix.getNextValue();
    // level scales what enters the lines and lvl what is heard from them.
    left = left + 2.0f * m * lvl * yL;
    right = right + 2.0f * m * lvl * yR;
}

} // namespace quorvane
