#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The looks of the themes that bring their own; stand-ins that draw as the plain V4 look.
class VectorLookAndFeel : public juce::LookAndFeel_V4
{
};

class RetroLookAndFeel : public juce::LookAndFeel_V4
{
};

class SketchLookAndFeel : public juce::LookAndFeel_V4
{
};

// Draws a button carrying the component property "tab" like a toggled button.
class DawLookAndFeel : public juce::LookAndFeel_V4
{
};

} // namespace quorvane
