#pragma once

#include "services/NewsFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The animated capsule in the editor that shows the current news entry. A click opens its link (only
// a trusted one); the close box hides it for that entry in every later editor ("news_seen"). Hidden
// while there is no entry. It asks the news feed itself when it is made.
class NewsPill : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    NewsPill();
    ~NewsPill() override;

    void itemArrived(const news::Item& newItem);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // The capsule inside the component, right-aligned and centred vertically.
    juce::Rectangle<float> pillBounds() const;
    // The 24 x 24 square that dismisses the entry.
    juce::Rectangle<float> closeBox() const;

    news::Item item;
    double pulsePhase = 0.0;
    double shinePhase = 1.5;

    static constexpr int tickMs = 33;

private:
    void paintSketch(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour base, juce::Colour text,
                     float pulse);
    void paintCapsule(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour base, juce::Colour text,
                      float pulse);
    void paintCloseMark(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NewsPill)
};

} // namespace quorvane
