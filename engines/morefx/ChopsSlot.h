/*
 * Replaces the incoming sound with reordered slices read back from a HistoryRing, more of them as
 * the level rises. Once per chunk beginChunk turns the config into slice length, order, pitch
 * ratios and lo-fi settings. process then runs per sample: it turns the beat position into a read
 * delay, then fades, filters and mixes what it reads. prepare has to come before beginChunk,
 * because the filter design uses its sample rate.
 */
#pragma once

#include "BeatClock.h"
#include "HistoryRing.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// CHOPS: plays the sixteenths of the previous bar in a new order and pitch, lo-fi, with a reverb send.
class ChopsSlot
{
public:
    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        follower.setTimes(sampleRate, 0.005, 1.2);
        edgeRamp = 0.004 * sampleRate;
        designedLofi = -99.0f;
    }
    void reset() noexcept
    {
        follower.clear();
        lofi[0].reset();
        lofi[1].reset();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        grid = std::clamp(config.chopsGrid, 1, 4);
        std::copy(std::begin(config.chopsOrder), std::end(config.chopsOrder), std::begin(order));
        for (int i = 0; i < 16; ++i)
            ratios[i] = std::pow(2.0, config.chopsPitch[i] / 12.0);
        reverbSend = config.chopsReverbSend;
        crush = config.chopsLofi > 0.3f;
        // The rounding step grows from 2^-15 at a setting of 0.3, where crushing starts, to 2^-9
        // at 1.
        quantum = (float)std::pow(2.0, -(15.0 - (config.chopsLofi - 0.3) * 6.0 / 0.7));
        if (config.chopsLofi != designedLofi)
        {
            designedLofi = config.chopsLofi;
            const double hz = 12000.0 * std::pow(3500.0 / 12000.0, (double)designedLofi);
            for (auto& f : lofi)
                designBiquad(f, lowPass, sampleRate, hz, 0.7, 0.0);
        }
    }

    void process(float& left, float& right, float lv, const SampleBeat& beat, const BeatClock& clock,
                 const HistoryRing& history, float& sendLeft, float& sendRight) noexcept
    {
        const float env = follower.process(0.5f * (std::abs(left) + std::abs(right)));
        if (lv <= silentLevel)
        {
            sendLeft = sendRight = 0.0f;
            lofi[0].feedZero();
            lofi[1].feedZero();
            return;
        }

        const double s = clock.sixteenth;
        // Rounds down to the first step of the slice: with a grid of 4, step 7 uses entry 4 of
        // order and ratios.
        const int m = beat.step - beat.step % grid;
        const int source = order[m];
        float sources[2] = {0.0f, 0.0f};
        // 255 marks a rest: the sources stay zero while the dry signal is still turned down below.
        if (source != 255)
        {
            const double ratio = ratios[m];
            const double u = std::max((beat.p16 - m) * s, 0.0);
            const double fade = std::min({1.0, u / edgeRamp, (grid * s - u) / edgeRamp});
            // At ratio 1 the advancing bar position and u cancel out, so the delay holds still:
            // the slice at step 4 playing source 2 reads 18 sixteenths back. Above 1 the read
            // gains on the write position, so it starts one bar further back.
            const double delay = (ratio > 1.0 ? 2.0 : 1.0) * 16.0 * s +
                                 (beat.beatPos - 4.0 * (double)beat.bar) * clock.samplesPerBeat - source * s -
                                 ratio * u;
            // Until enough has been recorded, the live input stands in for the slice.
            if (delay > history.recordedCount())
            {
                sources[0] = left;
                sources[1] = right;
            }
            else if (delay >= 1.0 && delay < history.getMask() - 2)
            {
                const float g = (float)std::max(fade, 0.0) * std::min(40.0f * env, 1.0f);
                sources[0] = history.read(0, delay) * g;
                sources[1] = history.read(1, delay) * g;
            }
        }

        // The slices replace the input completely from a level of 2/3 up.
        const float mixIn = std::min(1.5f * lv, 1.0f);
        float* sides[2] = {&left, &right};
        float* sends[2] = {&sendLeft, &sendRight};
        for (int ch = 0; ch < 2; ++ch)
        {
            float y = lofi[ch].process(sources[ch]);
            if (crush)
                y = std::floor(y / quantum + 0.5f) * quantum;
            y = std::clamp(y, -1.2f, 1.2f) * mixIn;
            *sends[ch] = y * reverbSend * 0.9f;
            float& x = *sides[ch];
            x = (1.0f - mixIn) * x + y;
        }
    }

private:
    EnvelopeFollower follower;
    Biquad lofi[2];
    uint8_t order[16] = {};
    double ratios[16] = {};
    int grid = 2;
    float reverbSend = 0.5f;
    bool crush = false;
    float quantum = 1.0f;
    float designedLofi = -99.0f;
    double sampleRate = 44100.0;
    double edgeRamp = 176.4;
};

} // namespace quorvane::morefx
