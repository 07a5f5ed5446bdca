#pragma once

#include "RackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace quorvane::mix
{

// The mix rack after the effects. Until its modules are built it passes the audio through
// untouched and adds no latency.
class MixRack
{
public:
    MixRack() = default;
    ~MixRack() { shutdown(); }

    // Sizes the rack for a rate (44100 when not above 0) and a host block size.
    void prepare(double newSampleRate, int samplesPerBlock);
    void reset() noexcept {}
    void setSettings(const RackSettings& newSettings) noexcept { settings = newSettings; }
    void process(juce::AudioBuffer<float>& buffer, int numSamples, bool bypass) noexcept;

    int32_t getLatencySamples() const noexcept { return latencySamples; }
    double getSampleRate() const noexcept { return sampleRate; }
    void setOffline(bool isOffline) noexcept { offline = isOffline; }

private:
    void shutdown() noexcept {}

    double sampleRate = 44100.0;
    bool offline = false;
    int32_t latencySamples = 0;
    RackSettings settings{};

    JUCE_DECLARE_NON_COPYABLE(MixRack)
};

} // namespace quorvane::mix
