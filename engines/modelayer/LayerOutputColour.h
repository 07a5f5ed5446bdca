#pragma once

#include "LayerBiquad.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace quorvane
{

// The final tilt (opposed shelves at 250 Hz and 2.5 kHz), low cut and stereo width of the mode layer.
class LayerOutputColour
{
public:
    LayerOutputColour() { width.setCurrentAndTargetValue(1.0f); }

    void prepare(double sampleRate);
    void reset() noexcept;
    // Redesigns the filters in place when tilt or cut changed, and sets the width target.
    void setBlock(const ModeLayerConfig& config, float lvl) noexcept;
    void process(juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

private:
    struct Channel
    {
        LayerBiquad lowShelf, highShelf, highPass;
    };

    double rate = 44100.0;
    std::array<Channel, 2> channels;
    juce::LinearSmoothedValue<float> width;
    float tiltDb = -100.0f;
    float cutHz = -1.0f;
};

} // namespace quorvane
