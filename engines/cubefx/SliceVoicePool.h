#pragma once

#include "HistoryRing.h"
#include "engines/cubefx/SliceVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace quorvane::cubefx
{

// The 96 slice voices and their rendering into the voice bus (one stereo pair per voice kind).
class SliceVoicePool
{
public:
    static constexpr int numVoices = 96;
    static constexpr int busChannels = 8;

    void prepare(int blockSize);
    void reset() noexcept;

    // Starts a copy of the voice in the first free slot; with every slot busy the voice is dropped.
    void start(const SliceVoice& voice) noexcept;
    // Renders the chunk of n samples starting at absolute time t0.
    void render(const HistoryRing& history, int64_t t0, int n) noexcept;

    const float* bus(int channel) const noexcept { return voiceBus.getReadPointer(channel); }
    int activeCount() const noexcept;

private:
    std::array<SliceVoice, numVoices> voices;
    juce::AudioBuffer<float> voiceBus;
    int dirtySamples = 0; // leading bus samples that may hold output of an earlier chunk
};

} // namespace quorvane::cubefx
