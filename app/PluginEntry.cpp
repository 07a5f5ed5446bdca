#include "editor/QuorvaneEditor.h"
#include "processor/QuorvaneProcessor.h"

// Both wrappers set the wrapper type before constructing the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quorvane::QuorvaneProcessor();
}

juce::AudioProcessorEditor* quorvane::QuorvaneProcessor::createEditor()
{
    return new QuorvaneEditor(*this);
}
