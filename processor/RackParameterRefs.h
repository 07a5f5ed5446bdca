#pragma once

#include "mix/dsp/RackSettings.h"
#include "mix/dsp/RackString.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace quorvane
{

// Direct references to the plain values of the rack's 256 parameters, looked up once on the
// message thread, so the audio thread can build the rack settings every chunk without lookups.
class RackParameterRefs
{
public:
    static constexpr int numBandRefs = mix::numEqBands * mix::numBandFields;

    void lookUp(const juce::AudioProcessorValueTreeState& parameters);
    bool isReady() const noexcept { return ready; }

    // Switches are on above 0.5; indices are rounded to the nearest whole number (halves to
    // even); the module order is clamped to 0..23. Audio or message thread.
    mix::RackSettings read(int32_t soloBand) const noexcept;

    static juce::String rackWideId(int field) { return mix::rackWideParameterId(field); }
    static juce::String bandId(int band, int field);

private:
    std::array<std::atomic<float>*, mix::numRackWideFields> rackWide{};
    std::array<std::atomic<float>*, numBandRefs> bands{};
    bool ready = false;
};

} // namespace quorvane
