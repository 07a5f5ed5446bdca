#pragma once

#include "services/NewsFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The card that offers a newer release over the darkened canvas. It never deletes itself: it calls
// onClose and the editor removes it later. This stand-in closes on any click.
class UpdateNotice : public juce::Component, public juce::Timer
{
public:
    explicit UpdateNotice(const news::Item& item);
    ~UpdateNotice() override;

    // Whether the card is due for the item (a newer version, not snoozed for it).
    static bool isDue(const news::Item& item);

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    std::function<void()> onClose;
    news::Item item;
    double phase = 0.0;
    int ticks = 0;
    bool hoverUpdate = false;
    bool hoverLater = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateNotice)
};

} // namespace quorvane
