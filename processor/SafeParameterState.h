#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{

// A restored parameter tree made safe for the parameters: one "PARAM" child for each parameter,
// whose value is finite and legal. A value that is no finite number takes the parameter's
// default, a finite one outside the range is clamped to it and snapped to its step; a parameter
// without a child also takes its default. Children naming no parameter are left out (for a
// repeated id the last child counts, as for JUCE); properties and other children are kept.
juce::ValueTree safeParameterState(const juce::ValueTree& restored,
                                   const juce::Array<juce::AudioProcessorParameter*>& parameters);

} // namespace quorvane
