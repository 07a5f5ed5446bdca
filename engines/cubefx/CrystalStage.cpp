/*
 * Feeds the upper band into a delay line per channel, reads it with two sweeping taps that raise
 * the pitch, and sends the result through a high-pass and a long reverb. The reverb output is the
 * wet signal, and a filtered share of it returns to the delay input in the next chunk. Counters
 * follow how long the stage has been idle and whether its memory holds only zeros, so that process
 * can skip the work at rest.
 */
#include "CrystalStage.h"
#include "PhaseWrap.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr double tailSeconds = 5.0;
constexpr double sweepSeconds = 0.05; // the delay falls 50 ms in every 50 ms: one octave up
constexpr double twoPi = 6.283185307179586;
} // namespace

void CrystalStage::prepare(double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // The taps reach back 55 ms at most, well inside the 200 ms line.
    lineLength = (int)std::floor(0.2 * sampleRate) + 4;
    for (auto& line : lines)
        line.assign((size_t)lineLength, 0.0f);
    // Holds one chunk of returned signal, so process must not be given more samples than
    // blockSize.
    feedback.setSize(2, std::max(blockSize, 1));
    inputHp.setCoefficients(bilinearHighPass(500.0, sampleRate, butterworthQ));
    returnHp.setCoefficients(bilinearHighPass(700.0, sampleRate, butterworthQ));
    reverb.prepare(sampleRate, 10.0, 5200.0, 0.07f);
    prepareRamp(send, sampleRate);
    prepareRamp(feedbackReturn, sampleRate);
    reset();
}

void CrystalStage::reset() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    phase = 0.0;
    inputHp.reset();
    returnHp.reset();
    reverb.clear();
    feedback.clear();
    feedbackLength = 0;
    feedbackSilent = true;
    // The counters start as if the line had been overwritten with zeros and the tail had run out,
    // so a stage that is never switched on can rest from the first chunk.
    zeroWrites = lineLength;
    idle = (int64_t)(tailSeconds * sampleRate);
    cleared = true;
}

void CrystalStage::setTargets(double a, bool immediate) noexcept
{
    setRamp(send, 1.2 * a, immediate);
    setRamp(feedbackReturn, 0.5 * a, immediate);
}

// Every place that could still hold or let in sound must be at zero. zeroWrites reaching
// lineLength means the whole line has been overwritten with zeros since the last sound.
bool CrystalStage::silentAtRest(double amount) const noexcept
{
    const auto tail = (int64_t)(tailSeconds * sampleRate);
    return amount <= 0.0 && cleared && idle >= tail && !send.isSmoothing() &&
           send.getCurrentValue() == 0.0f && !feedbackReturn.isSmoothing() &&
           feedbackReturn.getCurrentValue() == 0.0f && zeroWrites >= lineLength && inputHp.isAtRest() &&
           returnHp.isAtRest() && feedbackSilent;
}

void CrystalStage::process(float* const upper[2], float* const wet[2], int n, double amount) noexcept
{
    // At rest every sample below would write zeros into zeroed lines, filters and reverb: only the clocks
    // move, exactly as they would have.
    if (silentAtRest(amount))
    {
        const double step = 1.0 / (sweepSeconds * sampleRate);
        // Added step by step instead of as n * step, so rounding leaves the same phase as the full
        // path.
        for (int i = 0; i < n; ++i)
            phase = wrapUnit(phase + step);
        writeIndex = (int)(((int64_t)writeIndex + n) % lineLength);
        idle += n;
        for (int ch = 0; ch < 2; ++ch)
            std::fill(wet[ch], wet[ch] + n, 0.0f);
        feedbackLength = 0; // the zeros the return filter would have given
        return;
    }

    const auto length = (double)lineLength;
    for (int i = 0; i < n; ++i)
    {
        const float s = send.getNextValue();
        bool nonZero = false;

        // The two sweeping taps are the same for both channels: place and weigh them once per sample.
        int tapA[2], tapB[2];
        float tapFraction[2], tapGain[2];
        for (int k = 0; k < 2; ++k)
        {
            // The taps sit half a cycle apart and their gains add up to 0.5. At phi 0 a tap has
            // gain 0.5 and a 30 ms delay; at 0.25 it has gain 0.25 and 17.5 ms. At 0.5 the delay
            // jumps from 5 to 55 ms, where the gain is 0, so the jump is not heard.
            const double phi = wrapUnit(k * 0.5 + phase);
            tapGain[k] = (float)((std::cos(twoPi * phi) * 0.5 + 0.5) * 0.5);
            const double rho = wrapUnit(0.5 + phi);
            const double delay = (0.03 - (2.0 * rho - 1.0) * 0.025) * sampleRate;
            double pos = writeIndex - delay;
            while (pos < 0.0)
                pos += length;
            const double whole = std::floor(pos);
            // Adding the length to a tiny negative position can round to the length itself; the
            // modulo brings that back to index 0.
            tapA[k] = (int)whole % lineLength;
            tapB[k] = (tapA[k] + 1) % lineLength;
            tapFraction[k] = (float)(pos - whole);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            // Feedback beyond what the previous (shorter) chunk produced is silence, not stale samples.
            const float fb = i < feedbackLength ? feedback.getSample(ch, i) : 0.0f;
            const float m = s * upper[ch][i] + fb;
            auto& line = lines[(size_t)ch];
            line[(size_t)writeIndex] = m;
            nonZero = nonZero || m != 0.0f;

            float sum = 0.0f;
            for (int k = 0; k < 2; ++k)
            {
                const float a = line[(size_t)tapA[k]];
                const float b = line[(size_t)tapB[k]];
                sum += (a + (b - a) * tapFraction[k]) * tapGain[k];
            }
            wet[ch][i] = inputHp.process(ch, (m + sum) * 0.8f);
        }
        phase = wrapUnit(phase + 1.0 / (sweepSeconds * sampleRate));
        writeIndex = (writeIndex + 1) % lineLength;
        zeroWrites = nonZero ? 0 : zeroWrites + 1;
    }

    // The count restarts while the amount is above 0. After 5 s at 0, which is 240000 samples at
    // 48 kHz, the reverb is cleared once and the wet signal is zero, so the return filter gets
    // zeros and can settle.
    idle = amount > 0.0 ? 0 : idle + n;
    if (idle < (int64_t)(tailSeconds * sampleRate))
    {
        reverb.process(wet[0], wet[1], n);
        cleared = false;
    }
    else
    {
        if (!cleared)
            reverb.clear();
        cleared = true;
        for (int ch = 0; ch < 2; ++ch)
            std::fill(wet[ch], wet[ch] + n, 0.0f);
    }

    feedbackSilent = true;
    for (int i = 0; i < n; ++i)
    {
        const float r = feedbackReturn.getNextValue();
        for (int ch = 0; ch < 2; ++ch)
        {
            // Filtered after the reverb decision, so the next chunk is fed exactly what was heard
            // here, scaled by the ramped return.
            const float f = returnHp.process(ch, r * wet[ch][i]);
            feedback.setSample(ch, i, f);
            feedbackSilent = feedbackSilent && f == 0.0f;
        }
    }
    feedbackLength = n;
}

} // namespace quorvane::cubefx
