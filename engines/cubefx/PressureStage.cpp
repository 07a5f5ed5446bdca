#include "PressureStage.h"

#include <algorithm>

namespace quorvane::cubefx
{

namespace
{
constexpr double roomTailSeconds = 0.6;

// Strength of the compression and make-up; full at high amounts and near full intensity.
double pressureDepth(double amount, double ic) noexcept
{
    return std::min(1.6 * amount + (ic > 0.95 ? 1.0 : 0.0), 1.0);
}
} // namespace

void PressureStage::prepare(double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    juce::ignoreUnused(blockSize);
    comp.prepare(sampleRate);
    comp.setAttack(2.0f);
    comp.setRelease(90.0f);
    roomReverb.prepare(sampleRate, 0.5, 6000.0, 0.114f);
    for (auto* r : {&drive, &makeup, &roomSend, &on, &dry})
        prepareRamp(*r, sampleRate);
    reset();
}

void PressureStage::reset() noexcept
{
    comp.reset();
    roomReverb.clear();
    roomIdle = (int64_t)(roomTailSeconds * sampleRate); // nothing to ring out
    roomCleared = true;
}

void PressureStage::setTargets(double a, double ic, bool immediate) noexcept
{
    const bool active = a > 0.0;
    const double v = pressureDepth(a, ic);
    setRamp(drive, 1.0 + 7.0 * a, immediate);
    setRamp(makeup, ((2.0 * a + 2.0) / (3.0 * a + 1.0) - 1.0) * v + 1.0, immediate);
    setRamp(roomSend, 0.9 * a, immediate);
    setRamp(on, active ? 1.0 : 0.0, immediate);
    setRamp(dry, active ? 0.3 * (1.0 - a) : 1.0, immediate);
    comp.setRatio((float)(18.5 * v + 1.5));
    comp.setThreshold((float)(-8.0 - 40.0 * a));
}

bool PressureStage::restingOff(bool roomRuns) const noexcept
{
    return !roomRuns && !on.isSmoothing() && on.getCurrentValue() == 0.0f && !dry.isSmoothing() &&
           dry.getCurrentValue() == 1.0f;
}

void PressureStage::process(float* const lower[2], float* const driven[2], float* const room[2], int n,
                            double amount) noexcept
{
    roomIdle = amount > 0.0 ? 0 : roomIdle + n;
    const bool roomRuns = roomIdle < (int64_t)(roomTailSeconds * sampleRate);
    if (restingOff(roomRuns))
    {
        // The mix below would add (send x 0 + makeup x driven) x 0, a zero of driven's sign, to 1 x lower;
        // driven has lower's sign, so that is lower + 0 bit for bit. The envelope still follows the drive,
        // as PRESSURE finds it when it comes back.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                comp.follow(ch, driven[ch][i]);
        for (auto* ramp : {&roomSend, &makeup})
            if (ramp->isSmoothing())
                for (int i = 0; i < n; ++i)
                    ramp->getNextValue();
        if (!roomCleared)
            roomReverb.clear();
        roomCleared = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                lower[ch][i] += 0.0f;
        return;
    }

    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            driven[ch][i] = comp.processSample(ch, driven[ch][i]);

    for (int ch = 0; ch < 2; ++ch)
        std::copy(driven[ch], driven[ch] + n, room[ch]);
    if (roomRuns)
    {
        roomReverb.process(room[0], room[1], n);
        roomCleared = false;
    }
    else
    {
        // The tail has run out: silence the room once so an old tail never returns with the effect.
        if (!roomCleared)
            roomReverb.clear();
        roomCleared = true;
        for (int ch = 0; ch < 2; ++ch)
            std::fill(room[ch], room[ch] + n, 0.0f);
    }

    for (int i = 0; i < n; ++i)
    {
        const float send = roomSend.getNextValue();
        const float gain = makeup.getNextValue();
        const float onGain = on.getNextValue();
        const float dryGain = dry.getNextValue();
        for (int ch = 0; ch < 2; ++ch)
            lower[ch][i] = (send * room[ch][i] + gain * driven[ch][i]) * onGain + dryGain * lower[ch][i];
    }
}

} // namespace quorvane::cubefx
