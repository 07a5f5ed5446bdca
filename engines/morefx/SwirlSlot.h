/*
 * Keeps a flanger ring and a chorus ring per channel and adds one of three beat-driven effects to
 * the signal. Each call first writes both rings, whichever kind is selected, then either returns
 * at a silent level or computes the phaser, flanger or chorus from the beat position. The feedback
 * value links one sample to the next: the phaser and the flanger store it, and the following call
 * uses it. prepare must size the rings before process writes to them.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// SWIRL: a phaser, flanger or chorus whose sweep follows the beat.
class SwirlSlot
{
public:
    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate;
        // The rings outlast the longest delays read from them: 12 ms against about 6 ms for the
        // flanger, 40 ms against 31 ms for the chorus.
        const int flangerSize = ringSizeFor(8 + (int)std::floor(0.012 * sampleRate));
        const int chorusSize = ringSizeFor(8 + (int)std::floor(0.04 * sampleRate));
        for (int ch = 0; ch < 2; ++ch)
        {
            flanger[ch].assign((size_t)flangerSize, 0.0f);
            chorus[ch].assign((size_t)chorusSize, 0.0f);
        }
        flangerMask = flangerSize - 1;
        chorusMask = chorusSize - 1;
    }
    void reset() noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            clearRing(flanger[ch]);
            clearRing(chorus[ch]);
            feedback[ch] = 0.0f;
            for (auto& s : allPass[ch])
                s = 0.0f;
        }
        flangerWrite = chorusWrite = 0;
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        kind = config.swirlKind;
        periodBeats = std::max(config.swirlPeriodBeats, 1);
        feedbackAmount = config.swirlFeedback;
    }

    void process(float& left, float& right, float lv, double beatPos) noexcept
    {
        float* sides[2] = {&left, &right};
        for (int ch = 0; ch < 2; ++ch)
        {
            // The rings are filled before the silence check, so a rising level finds recent audio
            // behind the write index.
            flanger[ch][(size_t)flangerWrite] = *sides[ch] + feedback[ch];
            chorus[ch][(size_t)chorusWrite] = *sides[ch];
        }
        flangerWrite = (flangerWrite + 1) & flangerMask;
        chorusWrite = (chorusWrite + 1) & chorusMask;

        if (lv <= silentLevel)
        {
            // Drops the stored feedback so that an old value does not return when the level rises
            // again.
            feedback[0] = feedback[1] = 0.0f;
            return;
        }

        const double phi = fractionalPart(beatPos / periodBeats);
        const double shape = 0.5 - 0.5 * cosOfTurns(phi);
        if (kind == 0)
        {
            // The sweep is even in octaves, from 250 to 3000 Hz. One beat into a period of four,
            // phi is 0.25 and shape 0.5, which gives 250 x sqrt(12), about 866 Hz. The cap keeps
            // the tangent below its pole at half the sample rate.
            const double f = std::min(0.45 * sampleRate, 250.0 * std::pow(12.0, shape));
            const double t = std::tan(pi * f / sampleRate);
            const auto a = (float)((1.0 - t) / (1.0 + t));
            for (int ch = 0; ch < 2; ++ch)
            {
                float& x = *sides[ch];
                float z = x + 1.5f * feedbackAmount * lv * feedback[ch];
                // Four first-order all-pass stages in series, each turning the phase by 90 degrees
                // at f. They leave the magnitude alone; the notches appear when z is added to the
                // dry signal.
                for (auto& state : allPass[ch])
                {
                    const float y = state - a * z;
                    state = a * y + z;
                    z = y;
                }
                feedback[ch] = z;
                x += 0.9f * lv * z;
            }
        }
        else if (kind == 1)
        {
            // Sweeps from 0.8 to 6 ms. The extra sample is there because the write index has
            // already moved on, so a delay of 1 is the sample just written.
            const double delay = (0.0052 * shape + 0.0008) * sampleRate + 1.0;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float v = readRing(flanger[ch], flangerMask, flangerWrite - delay);
                feedback[ch] = 1.2f * feedbackAmount * v * lv;
                *sides[ch] += 0.8f * lv * v;
            }
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // The right channel runs a quarter turn ahead of the left, which widens the
                // chorus.
                const double p = phi + 0.25 * ch;
                // The first tap moves between 12 and 24 ms, the second between 21 and 31 ms.
                const double d1 = (0.006 * sinOfTurns(p) + 0.018) * sampleRate;
                const double d2 = (0.005 * sinOfTurns(p + 0.37) + 0.026) * sampleRate;
                const float taps = readRing(chorus[ch], chorusMask, chorusWrite - d1) +
                                   readRing(chorus[ch], chorusMask, chorusWrite - d2);
                float& x = *sides[ch];
                x = taps * 0.5f * 0.8f * lv + (1.0f - 0.35f * lv) * x;
            }
        }
    }

private:
    std::vector<float> flanger[2], chorus[2];
    int flangerMask = 15, chorusMask = 15;
    int flangerWrite = 0, chorusWrite = 0;
    float feedback[2] = {};
    float allPass[2][4] = {};
    double sampleRate = 44100.0;
    int kind = 0;
    int periodBeats = 4;
    float feedbackAmount = 0.3f;
};

} // namespace quorvane::morefx
