#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Delay-line pitch shifter. Until built it passes the audio through, which is exact at 0 semitones.
class PitchShifter
{
public:
    void prepare(double sampleRate, int maxBlockSize);
    void reset() noexcept {}
    void process(juce::AudioBuffer<float>& buffer, int numSamples, int semitones) noexcept;

private:
    double rate = 44100.0;
};

} // namespace quorvane
