/*
 * At the end of every cycle the audio is read from the reel's ring at a falling speed, saturated,
 * low-passed and faded, and a short envelope crossfades it over the input. setBlock turns the
 * settings into beats, and process then runs once per sample. The ring must already hold the
 * current sample when process is called, since it takes the reel's counter as its position and
 * only then advances it.
 */
#include "LayerTapeStop.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerTapeStop::prepare(double sampleRate)
{
    rate = sampleRate;
    for (auto& filter : lowPass)
        filter.setDesign(*juce::dsp::IIR::Coefficients<float>::makeLowPass(
            rate, std::min((float)(0.45 * rate), 7000.0f), 0.7071f));
    reset();
}

void LayerTapeStop::reset() noexcept
{
    for (auto& filter : lowPass)
        filter.reset();
    latched = false;
    cyclePosition = 0.0;
    readBase = 0;
    readAdvance = 0.0;
    envelope = 0.0f;
    outputs[0] = outputs[1] = 0.0f;
    // Uses rate, so prepare has to set it before it calls reset. The crossfade has a time constant
    // of 1.5 ms.
    envelopeCoefficient = (float)(1.0 - std::exp(-1.0 / (0.0015 * rate)));
}

void LayerTapeStop::setBlock(const ModeLayerConfig& config) noexcept
{
    cycle = 4.0 * config.cycleBars;
    // Capped at the cycle so that stopStart is never negative. With a cycle of 4 beats and a stop
    // of 1, the stop runs from beat 3 to beat 4.
    stopLength = std::min(cycle, config.cycleBeats);
    stopStart = cycle - stopLength;
}

void LayerTapeStop::process(float& left, float& right, float level, double beat, ReelRing& reel) noexcept
{
    const std::uint64_t p = reel.written++;

    // fmod keeps the sign of the beat: before the song start, beat -1 in a 4-beat cycle gives -1
    // and is moved to 3.
    double c = std::fmod(beat, cycle);
    if (c < 0.0)
        c += cycle;

    float target = 0.0f;
    const double lastPosition = cyclePosition;
    cyclePosition = c;
    if (level > 1.0e-4f && c >= stopStart)
    {
        // A stop that covers the whole cycle never leaves it, so a new cycle latches afresh; otherwise the
        // read would fall further behind with every cycle.
        if (!latched || c < lastPosition)
        {
            latched = true;
            // The read starts 3 samples behind the write. For p below 3 the unsigned value wraps,
            // but p - readBase still comes out as 3.
            readBase = p - 3;
            readAdvance = 0.0;
        }
        const double progress = (c - stopStart) / stopLength;
        // Halfway through the stop E is 0.5: the amplitude is 0.71 and the read moves 0.33 samples
        // per sample. The floor at 0 keeps a negative value out of sqrt and pow.
        const double E = std::max(0.0, 1.0 - progress);
        const auto amplitude = (float)std::sqrt(E);
        const float norm = 1.0f / std::tanh(1.3f);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The read trails the write: measured back from p, it never comes closer than the latch point.
            const double back = (double)(p - readBase) - readAdvance;
            const float x = reel.ring.readBack(ch, p, back);
            const float y = lowPass[(size_t)ch].processSample(std::tanh(1.3f * x) * norm);
            outputs[ch] = y * amplitude;
        }
        // Moved on after both channels have read, so they share one position. Over a whole stop
        // the read covers 1/2.6 of its length: for 0.5 s it plays about 0.19 s of audio.
        readAdvance += std::pow(E, 1.6);
        target = 1.0f;
    }
    else
    {
        // The next stop latches at a new position. The envelope is still falling, so the dry
        // signal fades in from silence over a few milliseconds.
        latched = false;
        outputs[0] = outputs[1] = 0.0f;
    }

    envelope += (target - envelope) * envelopeCoefficient;
    if (envelope > 1.0e-5f)
    {
        const float gain = level * envelope;
        left = left + (outputs[0] - left) * gain;
        right = right + (outputs[1] - right) * gain;
    }
}

} // namespace quorvane
