#pragma once

#include "editor/CachedShadow.h"
#include "services/NewsFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The card that offers a newer release over the darkened canvas. GET THE UPDATE opens the release
// link (only a trusted one); LATER, or a click on the backdrop, snoozes the card for three days for
// that version. It never deletes itself: it calls onClose and the editor removes it later.
class UpdateNotice : public juce::Component, public juce::Timer
{
public:
    explicit UpdateNotice(const news::Item& item);
    ~UpdateNotice() override;

    // Whether the card is due for the item: a version newer than the running one that is not snoozed
    // ("update_later" = version@seconds) for less than three days.
    static bool isDue(const news::Item& item);
    static bool isDue(const news::Item& item, juce::int64 nowSeconds);

    static constexpr juce::int64 snoozeSeconds = 259200;
    static constexpr int tickMs = 33;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    juce::Rectangle<float> cardBounds() const;
    juce::Rectangle<float> updateButtonBounds() const;
    juce::Rectangle<float> laterButtonBounds() const;
    // What a tick repaints once the card has faded in: only the glows, the pulsing outline and the
    // button move; the backdrop and the card's inside stay as they are.
    juce::RectangleList<int> pulseRegion() const;

    static constexpr int fadeTicks = 8;

    std::function<void()> onClose;
    news::Item item;
    double phase = 0.0;
    int ticks = 0;
    bool hoverUpdate = false;
    bool hoverLater = false;
    // Off only in tests: the scrim and the card's shadow and glow are then also drawn under its opaque
    // inside.
    bool skipCoveredPixels = true;

private:
    void close();
    // The rectangles where the card's opaque fill covers everything drawn before it.
    static juce::RectangleList<int> opaqueInside(juce::Rectangle<float> card);
    void paintCardUnderlay(juce::Graphics& g, juce::Rectangle<float> card, float fade, float pulse);
    void paintCard(juce::Graphics& g, juce::Rectangle<float> card, float pulse);
    void paintContent(juce::Graphics& g, juce::Rectangle<float> card);
    void paintUpdateButton(juce::Graphics& g, float fade, float pulse);
    void paintLaterButton(juce::Graphics& g);

    CachedShadow cardShadow, cardGlow, buttonGlow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateNotice)
};

} // namespace quorvane
