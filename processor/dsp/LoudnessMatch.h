#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Keeps the wet signal's loudness near the dry input's. The ceiling turns a wet signal more than 3 dB
// above the dry's recent peak loudness down, whether or not the match is enabled. When enabled, a wet
// signal far below the dry is lifted (at most x2.8) and a stereo guard keeps the side from overwhelming
// the mid while making the lows under about 120 Hz mono. Audio thread only after prepare.
class LoudnessMatch
{
public:
    // Clears the followers and gains and computes the coefficients for the rate.
    void prepare(double newSampleRate) noexcept;

    // Follows the dry input of a chunk, before the effects run; returns the held dry mean square.
    double trackDry(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Applies the loudness gain, and when enabled the stereo guard, to the wet chunk in place.
    // outputGain is the linear output level already in the wet; bypass lets the gain glide back to 1.
    void apply(juce::AudioBuffer<float>& buffer, int numSamples, float outputGain, bool bypass) noexcept;

    double currentGain() const noexcept { return gain; }

    // Conditioning on; written by the render before every chunk.
    bool enabled = true;

private:
    double targetGain(double wetRms, float outputGain, bool bypass) const noexcept;
    void guardStereo(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    // The followers' decays over a chunk, kept for the last chunk length.
    void updateDecays(int numSamples) noexcept;

    double sampleRate = 44100.0;
    double dryFollower = 0.0;
    double dryBlock = 0.0;
    double wetFollower = 0.0;
    double dryHeld = 0.0;
    double gain = 1.0;
    double attackStep = 0.0, releaseStep = 0.0;
    double followerDecay = 0.0, holdDecay = 0.0;
    int decaysLength = -1;
    float sideLowCoeff = 0.0f;
    float energyCoeff = 0.0f;
    float sideLow = 0.0f;
    float midPower = 0.0f;
    float sidePower = 0.0f;
    float sideGain = 1.0f;
};

} // namespace quorvane
