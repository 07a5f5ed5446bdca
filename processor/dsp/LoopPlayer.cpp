#include "LoopPlayer.h"

namespace quorvane
{

void LoopPlayer::process(juce::AudioBuffer<float>& buffer, int numSamples, double ppq, double bpm,
                         bool playing) noexcept
{
    juce::ignoreUnused(buffer, numSamples, ppq, bpm, playing);
}

} // namespace quorvane
