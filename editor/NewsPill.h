#pragma once

#include "services/NewsFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The capsule in the editor that shows the current news entry. Hidden while there is none. This
// stand-in takes the item and stays hidden; the pill's drawing and link come with the news feed.
class NewsPill : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    NewsPill();
    ~NewsPill() override;

    void itemArrived(const news::Item& newItem);
    void paint(juce::Graphics& g) override;
    void timerCallback() override {}

    news::Item item;
    double pulsePhase = 0.0;
    double shinePhase = 1.5;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NewsPill)
};

} // namespace quorvane
