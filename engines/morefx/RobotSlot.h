/*
 * Imposes the spectrum of the input on a synthetic carrier. One filter bank splits the input and
 * listen follows the loudness of each band; a second, identically tuned bank splits the carrier,
 * and each of its bands is scaled by the matching envelope before they are summed. prepare designs
 * all filters, beginChunk sets only the carrier's pitch and kind, and process advances the phase
 * and mixes the mono result into both sides.
 */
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

    // Twelve band-passes on one input, stored band by band per coefficient so a step runs all bands
    // side by side; each band computes exactly what a Biquad would.
    struct BandBank
    {
        float b0[numBands] = {}, b1[numBands] = {}, b2[numBands] = {}, a1[numBands] = {}, a2[numBands] = {};
        float s1[numBands] = {}, s2[numBands] = {};

        // Takes over only the coefficients of a temporary Biquad; the running state of the band is
        // left alone.
        void design(int band, double sampleRate, double hz) noexcept
        {
            Biquad f;
            designBiquad(f, bandPass, sampleRate, hz, 4.5, 0.0);
            b0[band] = f.b0;
            b1[band] = f.b1;
            b2[band] = f.b2;
            a1[band] = f.a1;
            a2[band] = f.a2;
        }
        void reset() noexcept
        {
            std::fill(std::begin(s1), std::end(s1), 0.0f);
            std::fill(std::begin(s2), std::end(s2), 0.0f);
        }
        void process(float x, float (&y)[numBands]) noexcept
        {
            for (int i = 0; i < numBands; ++i)
            {
                y[i] = b0[i] * x + s1[i];
                // s1 has to be updated before s2, because it needs the s2 of the previous sample.
                s1[i] = b1[i] * x - a1[i] * y[i] + s2[i];
                s2[i] = b2[i] * x - a2[i] * y[i];
            }
        }
    };

    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        for (int i = 0; i < numBands; ++i)
        {
            // Spaces the bands evenly in pitch, from 150 Hz for band 0 to 6000 Hz for band 11.
            const double hz = 150.0 * std::pow(40.0, i / 11.0);
            analysis.design(i, sampleRate, hz);
            carrierBands.design(i, sampleRate, hz);
        }
        // A throwaway follower supplies the two coefficients, which all bands share.
        EnvelopeFollower times;
        times.setTimes(sampleRate, 0.004, 0.030);
        attack = times.attack;
        release = times.release;
        designBiquad(outputHighPass[0], highPass, sampleRate, 150.0, 0.7, 0.0);
        designBiquad(outputHighPass[1], highPass, sampleRate, 150.0, 0.7, 0.0);
        designBiquad(airHighPass, highPass, sampleRate, 5000.0, 0.7, 0.0);
    }
    void reset() noexcept
    {
        phase = 0.0;
        analysis.reset();
        carrierBands.reset();
        std::fill(std::begin(envelopes), std::end(envelopes), 0.0f);
        outputHighPass[0].reset();
        outputHighPass[1].reset();
        airHighPass.reset();
    }
    // root: pitch class 0..11 of the key, or -1 without one.
    void beginChunk(const MoreFxConfig& config, int root) noexcept
    {
        // Without a key the root is 9, so octave 0 gives note 45, which is 110 Hz; each octave
        // step doubles that.
        const int note = (root < 0 ? 9 : root) + 36 + 12 * config.robotOctave;
        phaseStep = noteToHz(note) / sampleRate;
        carrierKind = config.robotCarrier;
    }

    void process(float& left, float& right, float mono, float lv, Lcg48& random) noexcept
    {
        if (lv <= silentLevel)
        {
            // The analysis keeps listening so the bands are ready when the slot comes in.
            listen(mono);
            // The result is dropped; the call only keeps the filter's state current. The carrier's
            // phase, its bank and the output filters pause meanwhile.
            airHighPass.process(mono);
            return;
        }

        phase += phaseStep;
        if (phase >= 1.0)
            phase -= std::floor(phase);
        float carrier;
        // Kind 1 is a square wave and kind 2 a sawtooth with noise mixed in; other values give the
        // plain sawtooth.
        if (carrierKind == 1)
            carrier = phase < 0.5 ? 0.8f : -0.8f;
        else
        {
            carrier = (float)(2.0 * phase - 1.0);
            if (carrierKind == 2)
                carrier = 0.75f * carrier + 0.35f * (2.0f * random.next() - 1.0f);
        }

        // The envelopes must be updated before the sum, so that it uses the current input sample.
        listen(mono);
        float bands[numBands];
        carrierBands.process(carrier, bands);
        float sum = 0.0f;
        for (int i = 0; i < numBands; ++i)
            sum += bands[i] * envelopes[i];
        // The tanh limits the band sum to 1.3 before filtering. The input above about 5 kHz is
        // added directly, since the highest band is centred at 6000 Hz and would carry little of
        // the hiss in speech.
        const float y = outputHighPass[1].process(outputHighPass[0].process(1.3f * std::tanh(5.0f * sum))) +
                        0.3f * airHighPass.process(mono);
        left += (y - left) * lv;
        right += (y - right) * lv;
    }

private:
    // Each band's follower, as an EnvelopeFollower computes it.
    void listen(float mono) noexcept
    {
        // These are the bands of the input; only their envelopes outlive the call.
        float bands[numBands];
        analysis.process(mono, bands);
        for (int i = 0; i < numBands; ++i)
        {
            const float x = std::abs(bands[i]);
            const float v = envelopes[i];
            envelopes[i] = v + (x - v) * (x > v ? attack : release);
        }
    }

    BandBank analysis, carrierBands;
    float envelopes[numBands] = {};
    float attack = 1.0f, release = 1.0f;
    Biquad outputHighPass[2], airHighPass;
    double sampleRate = 44100.0;
    double phase = 0.0;
    double phaseStep = 0.0;
    int carrierKind = 0;
};

} // namespace quorvane::morefx
