#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{

inline constexpr int numParameters = 268;

// Parameter IDs that the processor and the editor reach by name.
namespace paramId
{
inline constexpr const char* intensity = "intensity";
inline constexpr const char* mix = "mix";
inline constexpr const char* out = "out";
inline constexpr const char* dry = "dry";
inline constexpr const char* seqRun = "seqRun";
inline constexpr const char* seqRate = "seqRate";
inline constexpr const char* tempo = "tempo";
inline constexpr const char* loopOn = "loopOn";
inline constexpr const char* fxMode = "fxMode";
inline constexpr const char* hiss = "hiss";
inline constexpr const char* loopLevel = "loopLevel";
inline constexpr const char* transpose = "transpose";
} // namespace paramId

// The ID suffixes of one equaliser band's ten parameters, in order ("b" + band + suffix).
inline constexpr const char* bandIdSuffixes[10] = {"On",    "Type", "Hz",  "Gain",  "Q",
                                                   "Slope", "St",   "Dyn", "Range", "Thr"};

juce::String bandParameterId(int band, int field);

// The 268 host parameters, in the order hosts and saved projects rely on.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace quorvane
