#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

namespace quorvane::test
{

// FNV-1a over the float bits of rendered audio: any change of any sample changes it, so a recorded value
// holds a render to the last bit.
struct BitHash
{
    uint64_t value = 14695981039346656037ull;

    void add(const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                uint32_t bits;
                const float x = buffer.getSample(ch, i);
                std::memcpy(&bits, &x, sizeof bits);
                for (int b = 0; b < 4; ++b)
                {
                    value ^= (bits >> (8 * b)) & 0xffu;
                    value *= 1099511628211ull;
                }
            }
    }
};

} // namespace quorvane::test
