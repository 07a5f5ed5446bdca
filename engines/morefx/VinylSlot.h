/*
 * Delays the signal by a slowly wandering time, then saturates and filters it and adds crackle and
 * hiss shared by both channels. The modulation phases, the envelope and the rings advance on each
 * call, even at a silent level, so the effect resumes with current audio and a current envelope.
 * prepare sizes the rings and invalidates the tone design, so beginChunk has to follow it before
 * process.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// VINYL: wow and drift through a short modulated delay, saturation, tone, rumble cut, crackle and hiss.
class VinylSlot
{
public:
    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate;
        // The ring holds at least 20 ms; with the wow setting and the level at 1 the delay peaks
        // at 6 + 1.2 + 2.2 = 9.4 ms.
        const int size = ringSizeFor(8 + (int)std::floor(0.02 * sampleRate));
        for (auto& ring : rings)
            ring.assign((size_t)size, 0.0f);
        mask = size - 1;
        envelope.setTimes(sampleRate, 0.005, 0.300);
        designBiquad(crackleBand, bandPass, sampleRate, std::min(2200.0, 0.45 * sampleRate), 1.2, 0.0);
        for (auto& f : rumbleCut)
            designBiquad(f, highPass, sampleRate, 35.0, 0.7, 0.0);
        // Chance per sample, giving roughly 25 clicks per second when level and crackle are both
        // 1.
        crackleChance = (float)(25.0 / sampleRate);
        wowStep = 0.55 / sampleRate;
        driftStep = 0.09 / sampleRate;
        // Scales the saturator so that an input of 1 still comes out as 1.
        saturationNorm = 1.0f / std::tanh(1.3f);
        designedToneHz = -1.0f;
    }
    void reset() noexcept
    {
        for (auto& ring : rings)
            clearRing(ring);
        writeIndex = 0;
        wowPhase = driftPhase = 0.0;
        envelope.clear();
        crackleCounter = 0;
        crackleAmplitude = 0.0f;
        crackleBand.reset();
        for (auto& f : tone)
            f.reset();
        for (auto& f : rumbleCut)
            f.reset();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        crackle = config.vinylCrackle;
        wow = config.vinylWow;
        if (config.vinylToneHz != designedToneHz)
        {
            designedToneHz = config.vinylToneHz;
            for (auto& f : tone)
                designBiquad(f, lowPass, sampleRate, designedToneHz, 0.6, 0.0);
        }
    }

    void process(float& left, float& right, float monoMagnitude, float lv, Lcg48& random) noexcept
    {
        wowPhase += wowStep;
        if (wowPhase > 1.0)
            wowPhase -= 1.0;
        driftPhase += driftStep;
        if (driftPhase > 1.0)
            driftPhase -= 1.0;
        const float env = envelope.process(monoMagnitude);
        rings[0][(size_t)writeIndex] = left;
        rings[1][(size_t)writeIndex] = right;
        writeIndex = (writeIndex + 1) & mask;

        if (lv <= silentLevel)
        {
            crackleBand.feedZero();
            return;
        }

        // The counter is tested first, so a new click can start only after the last one has ended,
        // and no random number is drawn for the test until then.
        if (crackleCounter <= 0 && random.next() < lv * crackle * crackleChance)
        {
            crackleCounter = (int)(0.0008 * sampleRate);
            const float r1 = random.next();
            const float r2 = random.next();
            // The first number sets sign and size, the second a peak between 0.08 and 0.33.
            crackleAmplitude = (2.0f * r1 - 1.0f) * (0.25f * r2 + 0.08f);
        }
        float impulse = 0.0f;
        if (crackleCounter > 0)
        {
            --crackleCounter;
            // Flips the sign on each sample, with the negative swing at 60 %. At 48 kHz a click
            // lasts 38 samples before the band-pass shapes it.
            impulse = (crackleCounter & 1) != 0 ? crackleAmplitude : -0.6f * crackleAmplitude;
        }
        const float click = crackleBand.process(impulse);
        const float hiss = (2.0f * random.next() - 1.0f) * 0.0025f * crackle;

        // Centred on 6 ms, or 288 samples at 48 kHz. Level scales the modulation depth but not the
        // centre.
        const double delay =
            ((sinOfTurns(driftPhase) * 0.0012 + sinOfTurns(wowPhase) * 0.0022) * wow * lv + 0.006) *
            sampleRate;
        // The noise follows the music: it fades out with the input once the envelope falls below
        // 1/30.
        const float noise = (hiss + click) * std::min(30.0f * env, 1.0f) * lv;
        float* sides[2] = {&left, &right};
        for (int ch = 0; ch < 2; ++ch)
        {
            const float read = readRing(rings[ch], mask, writeIndex - delay);
            const float y = rumbleCut[ch].process(tone[ch].process(std::tanh(1.3f * read) * saturationNorm));
            float& x = *sides[ch];
            // Crossfades from dry to processed; the noise comes on top and already carries the
            // level.
            x = x + (y - x) * lv + noise;
        }
    }

private:
    std::vector<float> rings[2];
    int mask = 15;
    int writeIndex = 0;
    double wowPhase = 0.0, driftPhase = 0.0;
    double wowStep = 0.0, driftStep = 0.0; // per sample, 0.55 and 0.09 Hz
    EnvelopeFollower envelope;
    int crackleCounter = 0;
    float crackleAmplitude = 0.0f;
    float crackleChance = 0.0f;
    float saturationNorm = 1.0f;
    Biquad crackleBand;
    Biquad tone[2], rumbleCut[2];
    double sampleRate = 44100.0;
    float designedToneHz = -1.0f;
    float crackle = 0.5f;
    float wow = 0.5f;
};

} // namespace quorvane::morefx
