/*
 * Runs a step-by-step tour: a dimmed canvas, an optional highlighted target and a card that is
 * placed beside it. goToStep drives it by ending the old step, starting the new one, then laying
 * out the card and after it the buttons, which sit inside cardBounds. onStep calls come in pairs,
 * true on entering a step and false on leaving it, also when the tour finishes or is destroyed
 * midway. currentStep is -1 before the first step and after finish, and painting and card layout
 * then do nothing.
 */
#include "TourOverlay.h"

#include "platform/ui/FontOptions.h"
#include "services/SettingsStore.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr float cardWidth = 400.0f;
// Used when a step has no target. The text still wraps at textWidth, which is the narrower card's
// 400 less two margins of 24.
constexpr float centredCardWidth = 460.0f;
constexpr float textWidth = 352.0f;
constexpr float aboveText = 86.0f; // 24 margin + 18 counter + 8 gap + 30 title + 6 gap
constexpr float belowText = 80.0f; // 16 gap + 40 buttons + 24 margin

juce::Colour withAlphaFraction(juce::Colour c, float alpha)
{
    return c.withAlpha((juce::uint8)juce::jlimit(0, 255, juce::roundToInt(alpha * 255.0f)));
}
} // namespace

TourOverlay::TourOverlay(std::vector<Step> s, std::function<void()> finished)
    : steps(std::move(s)), onFinish(std::move(finished))
{
    setWantsKeyboardFocus(false);
    for (auto* b : {&backButton, &nextButton, &skipButton})
    {
        b->setWantsKeyboardFocus(false);
        addAndMakeVisible(*b);
    }
    // currentStep is still -1 here, so the card layout inside this call returns at once.
    styleButtons();
    backButton.onClick = [this] { goToStep(currentStep - 1); };
    nextButton.onClick = [this]
    {
        if (currentStep + 1 < (int)steps.size())
            goToStep(currentStep + 1);
        else
            finish();
    };
    skipButton.onClick = [this] { finish(); };
    startTimer(33);
    // The first step is posted so that its callbacks run after the constructor has returned. The
    // SafePointer covers an overlay deleted before the message arrives.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<TourOverlay>(this)]
        {
            if (safe != nullptr)
                safe->goToStep(0);
        });
}

TourOverlay::~TourOverlay()
{
    stopTimer();
    // A tour destroyed midway still sends onStep(false), so whatever the step callbacks capture
    // must outlive the overlay.
    endStep();
}

void TourOverlay::endStep()
{
    if (validStep() && steps[(size_t)currentStep].onStep)
        steps[(size_t)currentStep].onStep(false);
}

void TourOverlay::goToStep(int i)
{
    if (steps.empty())
        return;
    // Out-of-range requests are clamped, so -1 shows step 0.
    const int index = i < 0 ? 0 : std::min(i, (int)steps.size() - 1);
    // Asking for the current step again repeats the layout but sends no onStep calls.
    if (currentStep >= 0 && index != currentStep)
        endStep();
    const int old = currentStep;
    currentStep = index;
    // Comes before layoutCard asks for the target's area, so a target that this callback shows or
    // moves is measured in its new place.
    if (index != old && steps[(size_t)index].onStep)
        steps[(size_t)index].onStep(true);

    backButton.setVisible(index > 0);
    // The last step is tested first, so a tour with a single step shows DONE.
    const juce::String nextText = index == (int)steps.size() - 1 ? "DONE"
                                  : index == 0                   ? "START THE TOUR"
                                                                 : "NEXT";
    if (nextButton.getButtonText() != nextText)
    {
        nextButton.setButtonText(nextText);
        nextButton.repaint();
    }
    skipButton.setVisible(index < (int)steps.size() - 1);
    // The order matters: the buttons are placed from cardBounds, and layoutButtons also reads the
    // BACK visibility set above.
    layoutCard();
    layoutButtons();
    repaint();
}

void TourOverlay::finish()
{
    endStep();
    // Cleared after endStep, so the destructor does not send a second onStep(false).
    currentStep = -1;
    // Skipping and Escape come through here too, so they also mark the tour as done. The editor
    // holds its update notice back until this is set.
    settings::set("tour_done", "1");
    if (onFinish)
        onFinish();
}

void TourOverlay::styleButtons()
{
    nextButton.setColour(juce::TextButton::buttonColourId, themeColour(0));
    nextButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    for (auto* b : {&backButton, &skipButton})
        b->setColour(juce::TextButton::buttonColourId, uiColour(1));
    backButton.setColour(juce::TextButton::textColourOffId, uiColour(3));
    skipButton.setColour(juce::TextButton::textColourOffId, uiColour(4));
    // The text colour is stored in the text layout, so new colours need a new layout.
    layoutCard();
    repaint();
}

juce::Rectangle<int> TourOverlay::highlightArea() const
{
    if (!validStep() || !steps[(size_t)currentStep].area)
        return {};
    const auto area = steps[(size_t)currentStep].area();
    // An empty area stays empty. Growing it by 8 on each side would turn a missing target into a
    // 16-pixel highlight.
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
        return area.expanded(8);
    return area;
}

void TourOverlay::layoutCard()
{
    if (!validStep())
        return;
    juce::AttributedString text;
    text.append(steps[(size_t)currentStep].text, themeFont(13.5f), uiColour(4));
    text.setJustification(juce::Justification::left);
    text.setWordWrap(juce::AttributedString::byWord);
    // The height limit is large enough not to cut the text; the height it really takes then sets
    // the card's height.
    textLayout.createLayout(text, textWidth, 10000000.0f);
    textHeight = textLayout.getHeight();

    // The usable size inside a margin of 16 on each side.
    const float wPrime = (float)std::max(getWidth() - 32, 0), hPrime = (float)std::max(getHeight() - 32, 0);
    // A text 60 high gives a card of 60 + 86 + 80 = 226.
    const float a = textHeight + aboveText + belowText;
    const auto hl = highlightArea().toFloat();
    if (hl.getWidth() <= 0.0f || hl.getHeight() <= 0.0f)
        cardBounds = {wPrime / 2.0f + 16.0f - centredCardWidth / 2.0f, hPrime / 2.0f + 16.0f - a / 2.0f,
                      centredCardWidth, a};
    else
    {
        float y0 = hl.getY() + hl.getHeight() / 2.0f - a / 2.0f;
        float x0;
        // Tries right, left, below, above and then the centre. The 420 is the card's 400 plus a
        // gap of 20. On a canvas 1000 wide with a target ending at x 500, 968 + 16 - 500 = 484
        // fits, so the card starts at 520.
        if (wPrime + 16.0f - hl.getRight() >= 420.0f)
            x0 = hl.getRight() + 20.0f;
        else if (hl.getX() - 16.0f >= 420.0f)
            x0 = hl.getX() - 20.0f - cardWidth;
        else
        {
            float cx = hl.getX() + hl.getWidth() / 2.0f;
            if (hPrime + 16.0f - hl.getBottom() >= a + 20.0f)
                y0 = hl.getBottom() + 20.0f;
            else if (a + 20.0f <= hl.getY() - 16.0f)
                y0 = hl.getY() - 20.0f - a;
            else
            {
                cx = wPrime / 2.0f + 16.0f;
                y0 = hPrime / 2.0f + 16.0f - a / 2.0f;
            }
            x0 = cx - cardWidth / 2.0f;
        }
        // Keeps the card 16 from the edges. If the canvas is smaller than the card, the inner max
        // gives 0 and the card is pinned at 16.
        const float x = x0 < 16.0f ? 16.0f : std::min(x0, std::max(wPrime - cardWidth, 0.0f) + 16.0f);
        const float y = y0 < 16.0f ? 16.0f : std::min(y0, std::max(hPrime - a, 0.0f) + 16.0f);
        cardBounds = {x, y, std::min(wPrime, cardWidth), std::min(hPrime, a)};
    }
    // Lets paint notice a later theme change and lay the card out once for it.
    layoutThemeCount = themeChangeCount;
}

void TourOverlay::layoutButtons()
{
    if (currentStep < 0)
        return;
    const auto card = cardBounds;
    const int left = juce::roundToInt(card.getX() + 24.0f);
    const int inner = juce::roundToInt(std::max(card.getWidth() - 48.0f, 0.0f));
    const int rowY = juce::roundToInt(card.getY() + 24.0f + std::max(card.getHeight() - 48.0f, 0.0f) - 40.0f);
    // On a 400 wide card inner is 352. NEXT takes 110 at the right and leaves 242; a gap of 8 and
    // BACK's 90 leave 144, of which SKIP TOUR uses 120. The first step needs 190 for its longer
    // label. Every width is capped by what remains, so a narrow card shrinks buttons instead of
    // overlapping them.
    const int n = std::min(inner, currentStep == 0 ? 190 : 110);
    nextButton.setBounds(left + inner - n, rowY, n, 40);
    int rest = inner - n;
    if (backButton.isVisible())
    {
        rest -= std::min(rest, 8);
        const int b = std::min(rest, 90);
        backButton.setBounds(left + rest - b, rowY, b, 40);
        rest -= b;
    }
    skipButton.setBounds(left, rowY, std::min(rest, 120), 40);
}

void TourOverlay::resized()
{
    layoutCard();
    layoutButtons();
}

bool TourOverlay::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false leaves modified keys to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        finish();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        // Goes through the button, so on the last step the right arrow finishes the tour.
        nextButton.triggerClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey && currentStep > 0)
    {
        goToStep(currentStep - 1);
        return true;
    }
    return false;
}

void TourOverlay::timerCallback()
{
    // The ring's sine uses 2.4 times the phase, so a pulse takes about 52 ticks, or 1.7 seconds at
    // 33 ms.
    phase += 0.05f;
    const auto hl = highlightArea();
    // The ring reaches at most 7 outside the target plus half its stroke of 6, so a margin of 14
    // covers it.
    if (!hl.isEmpty())
        repaint(hl.expanded(14));
}

void TourOverlay::paint(juce::Graphics& g)
{
    if (!validStep())
        return;
    if (themeChangeCount != layoutThemeCount)
        layoutCard();
    const auto hl = highlightArea().toFloat();

    juce::Path dim;
    dim.addRectangle(getLocalBounds().toFloat());
    if (!hl.isEmpty())
        dim.addRoundedRectangle(hl, 14.0f);
    // With the even-odd rule the target's rectangle inside the full one becomes a hole, and the
    // canvas shows through undimmed.
    dim.setUsingNonZeroWinding(false);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)189));
    g.fillPath(dim);

    if (!hl.isEmpty())
    {
        const float p = 0.5f * std::sin(2.4f * phase) + 0.5f;
        const float grow = 3.0f * p + 4.0f;
        const juce::Rectangle<float> ring(hl.getX() - grow, hl.getY() - grow,
                                          std::max(hl.getWidth() + 2.0f * grow, 0.0f),
                                          std::max(hl.getHeight() + 2.0f * grow, 0.0f));
        g.setColour(withAlphaFraction(themeColour(0), 0.18f + 0.18f * p));
        g.drawRoundedRectangle(ring, 17.0f, 6.0f);
        g.setColour(themeColour(0));
        g.drawRoundedRectangle(hl, 14.0f, 2.2f);
    }

    g.setColour(uiColour(1));
    g.fillRoundedRectangle(cardBounds, 18.0f);
    g.setColour(uiColour(2));
    g.drawRoundedRectangle(cardBounds, 18.0f, 1.5f);

    auto inner = juce::Rectangle<float>(cardBounds.getX() + 24.0f, cardBounds.getY() + 24.0f,
                                        std::max(cardBounds.getWidth() - 48.0f, 0.0f),
                                        std::max(cardBounds.getHeight() - 48.0f, 0.0f));
    const auto row = [&inner](float height)
    { return inner.removeFromTop(std::min(height, inner.getHeight())); };

    g.setFont(themeFont(12.0f, juce::Font::bold));
    g.setColour(uiColour(4));
    // The opening step is not counted: in a tour of 8 steps, step 3 shows "3 / 7".
    const juce::String counter =
        currentStep == 0 ? juce::String(juce::CharPointer_UTF8("QUICK TOUR \xc2\xb7 ABOUT A MINUTE"))
                         : juce::String(currentStep) + " / " + juce::String((int)steps.size() - 1);
    g.drawText(counter, row(18.0f), juce::Justification::centredLeft, true);
    row(8.0f);

    const auto& title = steps[(size_t)currentStep].title;
    float size = 22.0f;
    // Shrinks the title a point at a time, down to 13; one that is still too wide is cut with an
    // ellipsis by drawText.
    while (size > 13.0f && stringWidth(themeFont(size, juce::Font::bold), title) > inner.getWidth())
        size -= 1.0f;
    g.setFont(themeFont(size, juce::Font::bold));
    g.setColour(uiColour(3));
    g.drawText(title, row(30.0f), juce::Justification::centredLeft, true);
    row(6.0f);

    textLayout.draw(g, inner.withHeight(std::min(inner.getHeight(), textHeight + 2.0f)));
}

} // namespace quorvane
