#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorvane
{

// One preset: a sequence of twists from the solved cube plus a few settings. Built-in, user and
// captured presets all use this record.
struct PresetData
{
    juce::String name;
    juce::String category;
    juce::String moves; // move codes separated by single spaces
    float intensity = 35.0f;
    float mix = 100.0f;
    int32_t fxMode = 0;
    bool seqRun = false;
    int32_t seqRate = 1;
    juce::String seq;  // 16-step pattern; empty keeps the steps the user has
    juce::String vox;  // vocal-chain string, used in VOCAL CHAIN mode
    int32_t pack = 0;  // pack number, 0 when not from a pack
    juce::String rack; // rack string; empty leaves the rack alone
};

} // namespace quorvane
