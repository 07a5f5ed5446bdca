/*
 * Runs the upper path, joined by half of freezeWet, through a circular line whose read point
 * sways, then low-passes it and dips its level inside the scheduled windows. prepare sizes the
 * line for the sample rate and comes first; setTargets glides depths and gains and redesigns the
 * filter, and process takes one ramp value per sample. Line, phases, filter and dip gain carry
 * over between chunks. They keep moving at amount zero, so the effect fades in on a line already
 * filled.
 */
#include "DriftStage.h"
#include "PhaseWrap.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr double wowHz = 0.45;
constexpr double flutterHz = 7.5;
constexpr double baseDelaySeconds = 0.03;
constexpr double conditionedDepth = 0.45; // the conditioning after the engine exaggerates pitch drift
constexpr float lowPassQ = 0.8f;
constexpr double twoPi = 6.283185307179586;
} // namespace

void DriftStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    lineLength = (int)std::floor(0.3 * sampleRate) + 4;
    for (auto& line : lines)
        line.assign((size_t)lineLength, 0.0f);
    lowPass.setCoefficients({});
    // Matches no corner that amounts from 0 to 1 give (9000 down to 3500 Hz), so the next
    // setTargets must design the filter for the new sample rate.
    designedLpHz = -1.0;
    for (auto* r : {&wowDepth, &flutterDepth, &wet, &dry})
        prepareRamp(*r, sampleRate);
    reset();
}

void DriftStage::reset() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    wowPhase = flutterPhase = 0.0;
    lowPass.reset();
    dipGain = 1.0f;
}

void DriftStage::setTargets(double a, bool immediate) noexcept
{
    const bool on = a > 0.0;
    setRamp(wowDepth, 0.014 * a, immediate);
    setRamp(flutterDepth, 0.0018 * a, immediate);
    setRamp(wet, on ? 1.0 : 0.0, immediate);
    setRamp(dry, on ? 0.0 : 1.0, immediate);

    const double corner = 9000.0 - 5500.0 * a;
    if (corner != designedLpHz)
    {
        lowPass.setCoefficients(bilinearLowPass(corner, sampleRate, lowPassQ));
        designedLpHz = corner;
    }
}

void DriftStage::process(float* const upper[2], const float* const freezeWet[2], int n, int64_t t0,
                         const ScheduledWindow& dip, bool conditioningOn) noexcept
{
    const double depthScale = conditioningOn ? conditionedDepth : 1.0;
    // One-pole steps with time constants of 6 ms into a dip and 20 ms out of it, so the window's
    // hard edges do not click.
    const auto inDip = (float)(1.0 - std::exp(-1.0 / (0.006 * sampleRate)));
    const auto outOfDip = (float)(1.0 - std::exp(-1.0 / (0.02 * sampleRate)));
    const auto length = (double)lineLength;

    for (int i = 0; i < n; ++i)
    {
        const double wow = wowDepth.getNextValue();
        const double flutter = flutterDepth.getNextValue();
        const float wetGain = wet.getNextValue();
        const float dryGain = dry.getNextValue();

        // At zero depths the modulation is a signed zero, which leaves the base delay exactly as it is.
        const double modulation =
            wow == 0.0 && flutter == 0.0
                ? 0.0
                : (std::sin(twoPi * wowPhase) * wow + flutter * (1.0 - 4.0 * std::abs(flutterPhase - 0.5))) *
                      depthScale;
        const double delay = (modulation + baseDelaySeconds) * sampleRate;
        wowPhase = wrapUnit(wowPhase + wowHz / sampleRate);
        flutterPhase = wrapUnit(flutterPhase + flutterHz / sampleRate);

        const int64_t t = t0 + i;
        const auto& window = dip.at(t);
        const bool dipping = window.contains(t);
        dipGain += (dipping ? inDip : outOfDip) * ((dipping ? window.level : 1.0f) - dipGain);

        // At 44.1 kHz the resting delay is 1323 samples in a line of 13234, so writeIndex 0 gives
        // -1323, wrapped to 11911. Amounts up to 1 keep the delay between about 14 and 46 ms,
        // behind the write point and well within the line.
        double pos = writeIndex - delay;
        while (pos < 0.0)
            pos += length;
        const double whole = std::floor(pos);
        const int a = (int)whole % lineLength;
        const int b = (a + 1) % lineLength;
        const auto f = (float)(pos - whole);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[(size_t)ch];
            // This sum is also the dry signal, so half of freezeWet reaches upper even with the
            // effect off.
            const float y = 0.5f * freezeWet[ch][i] + upper[ch][i];
            line[(size_t)writeIndex] = y;
            const float read = line[(size_t)a] + (line[(size_t)b] - line[(size_t)a]) * f;
            upper[ch][i] = lowPass.process(ch, read) * dipGain * wetGain + y * dryGain;
        }
        writeIndex = (writeIndex + 1) % lineLength;
    }
}

} // namespace quorvane::cubefx
