#pragma once

#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/PitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::morefx
{

// HARMONY: one or two pitch-shifted copies of the first pass's output in an interval that follows the key.
class HarmonySlot
{
public:
    void prepare(double sampleRate)
    {
        for (auto& s : shifters)
            s.prepare(sampleRate);
    }

    // Semitones of the voices for a mode and key; returns the number of voices (1 or 2).
    static int voicing(int mode, int key, int (&semitones)[2]) noexcept;

    // Runs once per chunk between the two passes. stage holds the first pass's output; voiceA and voiceB
    // are work buffers of the same size. While inactive the shifters only record and nothing is added.
    void process(const juce::AudioBuffer<float>& stage, juce::AudioBuffer<float>& voiceA,
                 juce::AudioBuffer<float>& voiceB, float* left, float* right, int n,
                 juce::SmoothedValue<float>& level, bool active, const MoreFxConfig& config,
                 int key) noexcept;

private:
    PitchShifter shifters[2];
};

} // namespace quorvane::morefx
