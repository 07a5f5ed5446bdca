#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The preset bar's LIKE button, drawn as a heart: filled red while the preset in force is liked,
// outlined otherwise (filled faintly under the mouse). Its name is never drawn.
class HeartButton : public juce::Button
{
public:
    HeartButton();

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;

    // True while the current preset is in the liked list.
    bool liked = false;

    // The liked red of every theme.
    static constexpr juce::uint32 likedRed = 0xFFE3264F;
};

} // namespace quorvane
