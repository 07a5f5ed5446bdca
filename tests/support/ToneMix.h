#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace quorvane::test
{

// A steady sum of sines, rendered chunk by chunk at absolute sample positions.
struct Partial
{
    double hz;
    float amplitude;
};

struct ToneMix
{
    std::vector<Partial> partials;

    ToneMix(std::initializer_list<Partial> p) : partials(p) {}
    ToneMix scaled(float factor) const
    {
        ToneMix m = *this;
        for (auto& p : m.partials)
            p.amplitude *= factor;
        return m;
    }

    float at(juce::int64 sample, double rate) const
    {
        double v = 0.0;
        for (const auto& p : partials)
            v += p.amplitude * std::sin(juce::MathConstants<double>::twoPi * p.hz * (double)sample / rate);
        return (float)v;
    }
};

// Mid and side mixes as a stereo chunk: left = mid + side, right = mid - side.
inline void renderStereo(juce::AudioBuffer<float>& buffer, const ToneMix& mid, const ToneMix& side,
                         juce::int64 start, double rate)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float m = mid.at(start + i, rate), s = side.at(start + i, rate);
        buffer.setSample(0, i, m + s);
        if (buffer.getNumChannels() > 1)
            buffer.setSample(1, i, m - s);
    }
}

inline void renderMono(juce::AudioBuffer<float>& buffer, const ToneMix& mix, juce::int64 start, double rate)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float v = mix.at(start + i, rate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample(ch, i, v);
    }
}

// Amplitude of one frequency in a channel by correlation with a sine and a cosine.
inline double toneAmplitude(const juce::AudioBuffer<float>& buffer, int channel, double hz, double rate)
{
    double s = 0.0, c = 0.0;
    const int n = buffer.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        s += buffer.getSample(channel, i) * std::sin(phase);
        c += buffer.getSample(channel, i) * std::cos(phase);
    }
    return 2.0 * std::sqrt(s * s + c * c) / n;
}

// Side channel (L - R) / 2 of a stereo buffer, as a mono buffer.
inline juce::AudioBuffer<float> sideOf(const juce::AudioBuffer<float>& stereo)
{
    juce::AudioBuffer<float> side(1, stereo.getNumSamples());
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        side.setSample(0, i, 0.5f * (stereo.getSample(0, i) - stereo.getSample(1, i)));
    return side;
}

inline juce::AudioBuffer<float> midOf(const juce::AudioBuffer<float>& stereo)
{
    juce::AudioBuffer<float> mid(1, stereo.getNumSamples());
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        mid.setSample(0, i, 0.5f * (stereo.getSample(0, i) + stereo.getSample(1, i)));
    return mid;
}

} // namespace quorvane::test
