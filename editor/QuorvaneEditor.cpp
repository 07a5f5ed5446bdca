#include "QuorvaneEditor.h"

namespace quorvane
{

QuorvaneEditor::QuorvaneEditor(QuorvaneProcessor& p) : juce::AudioProcessorEditor(p), processor(p)
{
    setSize(canvasWidth, canvasHeight);
}

void QuorvaneEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

} // namespace quorvane
