#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// ROBOT: a 12-band vocoder whose carrier sits on the detected key's root (A without a key).
class RobotSlot
{
public:
    static constexpr int numBands = 12;

    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        for (int i = 0; i < numBands; ++i)
        {
            const double hz = 150.0 * std::pow(40.0, i / 11.0);
            designBiquad(analysis[i], bandPass, sampleRate, hz, 4.5, 0.0);
            designBiquad(carrierBands[i], bandPass, sampleRate, hz, 4.5, 0.0);
            envelopes[i].setTimes(sampleRate, 0.004, 0.030);
        }
        designBiquad(outputHighPass[0], highPass, sampleRate, 150.0, 0.7, 0.0);
        designBiquad(outputHighPass[1], highPass, sampleRate, 150.0, 0.7, 0.0);
        designBiquad(airHighPass, highPass, sampleRate, 5000.0, 0.7, 0.0);
    }
    void reset() noexcept
    {
        phase = 0.0;
        for (int i = 0; i < numBands; ++i)
        {
            analysis[i].reset();
            carrierBands[i].reset();
            envelopes[i].clear();
        }
        outputHighPass[0].reset();
        outputHighPass[1].reset();
        airHighPass.reset();
    }
    // root: pitch class 0..11 of the key, or -1 without one.
    void beginChunk(const MoreFxConfig& config, int root) noexcept
    {
        const int note = (root < 0 ? 9 : root) + 36 + 12 * config.robotOctave;
        phaseStep = noteToHz(note) / sampleRate;
        carrierKind = config.robotCarrier;
    }

    void process(float& left, float& right, float mono, float lv, Lcg48& random) noexcept
    {
        if (lv <= silentLevel)
        {
            // The analysis keeps listening so the bands are ready when the slot comes in.
            for (int i = 0; i < numBands; ++i)
                envelopes[i].process(std::abs(analysis[i].process(mono)));
            airHighPass.process(mono);
            return;
        }

        phase += phaseStep;
        if (phase >= 1.0)
            phase -= std::floor(phase);
        float carrier;
        if (carrierKind == 1)
            carrier = phase < 0.5 ? 0.8f : -0.8f;
        else
        {
            carrier = (float)(2.0 * phase - 1.0);
            if (carrierKind == 2)
                carrier = 0.75f * carrier + 0.35f * (2.0f * random.next() - 1.0f);
        }

        float sum = 0.0f;
        for (int i = 0; i < numBands; ++i)
        {
            const float env = envelopes[i].process(std::abs(analysis[i].process(mono)));
            sum += carrierBands[i].process(carrier) * env;
        }
        const float y = outputHighPass[1].process(outputHighPass[0].process(1.3f * std::tanh(5.0f * sum))) +
                        0.3f * airHighPass.process(mono);
        left += (y - left) * lv;
        right += (y - right) * lv;
    }

private:
    Biquad analysis[numBands], carrierBands[numBands];
    EnvelopeFollower envelopes[numBands];
    Biquad outputHighPass[2], airHighPass;
    double sampleRate = 44100.0;
    double phase = 0.0;
    double phaseStep = 0.0;
    int carrierKind = 0;
};

} // namespace quorvane::morefx
