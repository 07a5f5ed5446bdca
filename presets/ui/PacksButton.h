#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The preset bar's PACKS button: a face in the theme's accents with a cube icon, a pulsing red glow
// (weaker once the store has been opened) and a band of light crossing it every 3.5 s. Its glow
// reaches a few pixels beyond its bounds.
class PacksButton : public juce::Button, private juce::Timer
{
public:
    PacksButton();
    ~PacksButton() override;

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;
    void timerCallback() override;

    // The animation's clock, about one unit a second.
    float pulsePhase = 0.0f;

    static constexpr juce::uint32 glowRed = 0xFFE3264F;
};

} // namespace quorvane
