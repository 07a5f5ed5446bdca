/*
 * Restyles the editor when its theme or vocal view changes, and acts on menu choices and arriving
 * news. applyTheme is the hub: picking a theme and switching the vocal view both end there. It
 * takes no arguments and works from shared state (currentThemeIndex, the active palette and
 * vocalMode), so that state must be set before the call. An effect mode travels from selectFxMode
 * through setVocalMode, which settles visibility and then restyles. Window sizing is a separate
 * path that turns a menu entry into a scale of the canvas, held within what the screen can show.
 */
#include "QuorvaneEditor.h"

#include "processor/FxModes.h"
#include "services/ProductInfo.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/FittedText.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
const juce::Colour gold{0xFFFFD500};
const juce::Colour paper{0xFFF2F0EA};

// The nine entries are positional, in the order JUCE's ColourScheme expects: window, widget and
// menu backgrounds, outline, default text, default fill, highlighted text, highlighted fill, menu
// text. Swapping two of them still compiles but recolours unrelated widgets.
juce::LookAndFeel_V4::ColourScheme paletteScheme()
{
    return {uiColour(0),    uiColour(1), uiColour(1),    uiColour(2), uiColour(3),
            themeColour(0), uiColour(3), themeColour(0), uiColour(3)};
}

// An empty text leaves the slider's text colour as it stands, while the outline and background are
// always overwritten.
void setSliderTextBoxColours(juce::Slider& s, juce::Colour outline, juce::Colour background,
                             std::optional<juce::Colour> text)
{
    s.setColour(juce::Slider::textBoxOutlineColourId, outline);
    s.setColour(juce::Slider::textBoxBackgroundColourId, background);
    if (text)
        s.setColour(juce::Slider::textBoxTextColourId, *text);
}
} // namespace

// Works from general to specific: shared colours go on in loops first, then single widgets
// override them, so moving an override above its loop would lose it. Optional parts such as
// presetBar, videoPanel, tour and vocalView are checked for null, so this can run while they do
// not exist.
void QuorvaneEditor::applyTheme()
{
    const int theme = currentThemeIndex;

    // setColourScheme resets the look's colour table from the scheme, so the popup menu colours
    // must be set after it or they would be wiped. The same order holds for the other looks below.
    plainLook.setColourScheme(paletteScheme());
    plainLook.setColour(juce::PopupMenu::highlightedBackgroundColourId, themeColour(0));
    plainLook.setColour(juce::PopupMenu::highlightedTextColourId, uiColour(8));

    mixButton.setButtonText("MIX RACK");
    rackButtonLit = false;

    for (auto* b :
         {&undoButton, &shuffleButton, &solveButton, &dailyButton, &abButton, &runButton, &randomizeButton,
          &patternButton, &themeButton, &sizeButton, &videoButton, &tourButton, &mixButton})
    {
        b->setColour(juce::TextButton::buttonColourId, uiColour(1));
        b->setColour(juce::TextButton::buttonOnColourId, uiColour(3));
        b->setColour(juce::TextButton::textColourOnId, uiColour(8));
        b->setColour(juce::TextButton::textColourOffId, uiColour(3));
    }
    shuffleButton.setColour(juce::TextButton::textColourOffId, themeColour(0));
    // Moves the button colour 22% of the way towards the theme colour: a channel of 100 blended
    // towards 200 ends at 122.
    mixButton.setColour(juce::TextButton::buttonColourId,
                        uiColour(1).interpolatedWith(themeColour(0), 0.22f));
    // The cast picks the withAlpha overload that takes 0 to 255 rather than the float one that
    // takes 0 to 1; 217 is about 85% opaque.
    lettersButton.setColour(juce::TextButton::buttonColourId, uiColour(1).withAlpha((juce::uint8)217));
    lettersButton.setColour(juce::TextButton::textColourOffId, themeColour(2));
    themeButton.setColour(juce::TextButton::textColourOffId, uiColour(4));
    sizeButton.setColour(juce::TextButton::textColourOffId, uiColour(4));

    for (auto* s : {&intensitySlider, &mixSlider, &outSlider, &hissSlider})
    {
        s->setColour(juce::Slider::thumbColourId, uiColour(3));
        s->setColour(juce::Slider::trackColourId, themeColour(0));
        s->setColour(juce::Slider::rotarySliderFillColourId, themeColour(0));
    }

    for (auto* l : {&codeLabel, &statusLabel, &twistLabel})
        l->setColour(juce::Label::textColourId, uiColour(3));
    codeLabel.setColour(juce::Label::textColourId, theme == themeSession ? uiColour(3) : themeColour(2));
    twistLabel.setColour(juce::Label::textColourId, themeColour(0));
    codeLabel.setFont(themeFont(22.0f, juce::Font::bold));
    setFittedFont(statusLabel, themeFont(14.0f, juce::Font::bold));
    twistLabel.setFont(themeFont(40.0f, juce::Font::bold));

    vectorLook.setColourScheme(paletteScheme());
    vectorLook.setColour(juce::PopupMenu::highlightedBackgroundColourId,
                         themeColour(0).withAlpha((juce::uint8)64));
    vectorLook.setColour(juce::PopupMenu::highlightedTextColourId, themeColour(1));
    // All three looks are recoloured whichever theme is active, so the one picked further down
    // already has the current palette. The casts give the list a single pointer type.
    for (juce::LookAndFeel_V4* look : {(juce::LookAndFeel_V4*)&retroLook, (juce::LookAndFeel_V4*)&sketchLook,
                                       (juce::LookAndFeel_V4*)&dawLook})
    {
        look->setColourScheme(paletteScheme());
        const bool sketch = theme == themeSketch;
        look->setColour(juce::PopupMenu::highlightedBackgroundColourId,
                        sketch ? uiColour(2).withAlpha((juce::uint8)89) : themeColour(0));
        look->setColour(juce::PopupMenu::highlightedTextColourId, sketch ? uiColour(3) : uiColour(8));
        look->setColour(juce::PopupMenu::backgroundColourId, sketch ? paper : uiColour(1));
    }

    for (auto* s : {&intensitySlider, &mixSlider, &outSlider, &hissSlider})
    {
        if (theme == themeRetro)
            setSliderTextBoxColours(*s, uiColour(2), uiColour(5), uiColour(3));
        else if (theme == themeSketch)
            setSliderTextBoxColours(*s, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                                    uiColour(3));
        else if (theme == themeSlate || theme == themeSession)
            setSliderTextBoxColours(*s, juce::Colours::transparentBlack, juce::Colours::transparentBlack, {});
        else
        {
            bool removed = false;
            // The remaining themes set no text box colours of their own, so overrides left by an
            // earlier theme are removed and the slider falls back to the colours of its look.
            for (const int id :
                 {(int)juce::Slider::textBoxOutlineColourId, (int)juce::Slider::textBoxBackgroundColourId,
                  (int)juce::Slider::textBoxTextColourId})
                if (s->isColourSpecified(id))
                {
                    s->removeColour(id);
                    removed = true;
                }
            if (removed)
                s->colourChanged();
        }
    }

    // Layout waits until the content has a width and the preset bar exists, which lets the theme
    // be applied before either is ready.
    if (content.getWidth() > 0 && presetBar != nullptr)
        layoutContent();

    juce::LookAndFeel* look = &plainLook;
    if (theme == themeVector)
        look = &vectorLook;
    else if (theme == themeRetro)
        look = &retroLook;
    else if (theme == themeSketch)
        look = &sketchLook;
    else if (theme == themeSlate || theme == themeSession)
        look = &dawLook;
    // Setting the look is skipped when it is already in use, yet the change is still sent, because
    // the colours inside the same look may differ. Going from Slate to Session, for example, keeps
    // dawLook but changes the palette.
    if (&getLookAndFeel() != look)
        setLookAndFeel(look);
    sendLookAndFeelChange();

    for (auto* s : {&intensitySlider, &mixSlider, &outSlider, &hissSlider})
        s->lookAndFeelChanged();

    if (presetBar != nullptr)
        presetBar->applyThemeColours();
    keyBox.applyColours();

    if (theme == themeRetro)
        videoButton.setColour(juce::TextButton::textColourOffId, gold);
    else if (theme == themeSketch)
        videoButton.setColour(juce::TextButton::textColourOffId, uiColour(3));
    else if (theme == themeSlate || theme == themeSession)
        videoButton.setColour(juce::TextButton::textColourOffId, themeColour(0));
    else
        videoButton.setColour(juce::TextButton::textColourOffId, themeColour(1));

    if (videoPanel != nullptr)
        videoPanel->applyThemeColours();
    if (tour != nullptr)
        tour->styleButtons();

    for (auto* tab : {&beatFxTab, &vocalsTab})
    {
        tab->getProperties().set("tab", true);
        // True for exactly one tab. With vocalMode false, vocalsTab gives true == false, so it is
        // off, and beatFxTab gives false == false, so it is on.
        const bool on = (tab == &vocalsTab) == vocalMode;
        // Only the state is updated; sending a notification would make a restyle act like a user's
        // click.
        tab->setToggleState(on, juce::dontSendNotification);
        if (on)
        {
            const auto fill = theme == themeVector ? themeColour(0).withAlpha((juce::uint8)76)
                              : (theme == themeSlate || theme == themeSession) ? themeColour(0)
                                                                               : themeColour(1);
            const auto text = theme == themeVector ? themeColour(1) : uiColour(0);
            tab->setColour(juce::TextButton::buttonColourId, fill);
            tab->setColour(juce::TextButton::buttonOnColourId, fill);
            tab->setColour(juce::TextButton::textColourOffId, text);
            tab->setColour(juce::TextButton::textColourOnId, text);
        }
        else
        {
            const auto text = theme == themeRetro ? gold.withAlpha((juce::uint8)191) : uiColour(4);
            tab->setColour(juce::TextButton::buttonColourId, uiColour(1).withAlpha((juce::uint8)0));
            tab->setColour(juce::TextButton::buttonOnColourId, uiColour(1).withAlpha((juce::uint8)0));
            tab->setColour(juce::TextButton::textColourOffId, text);
            tab->setColour(juce::TextButton::textColourOnId, text);
        }
    }

    if (vocalView != nullptr)
        vocalView->applyThemeColours();

    content.seenThemeChange = themeChangeCount;
    content.repaint();
    for (auto* child : content.getChildren())
        child->repaint();
}

// vocalMode is stored first because setLowerPanel and applyTheme both read it. Entering the vocal
// view also discards moveLegend, and leaving it does not bring it back.
void QuorvaneEditor::setVocalMode(bool vocal)
{
    vocalMode = vocal;
    if (vocal)
        moveLegend.reset();
    if (vocalView != nullptr)
        vocalView->setVisible(vocal);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &cubeView,   &litMeters,       &codeLabel,   &statusLabel,   &twistLabel,
             &undoButton, &shuffleButton,   &solveButton, &dailyButton,   &abButton,
             &modeBox,    &intensitySlider, &mixSlider,   &hissSlider,    &outSlider,
             &tourButton, &videoButton,     &keyBox,      &lettersButton, &mixButton})
        c->setVisible(!vocal);

    // The lower panel has its own method for showing, so only the hiding is done here.
    if (!vocal)
        setLowerPanel();
    else
        for (juce::Component* c : std::initializer_list<juce::Component*>{&seqRow, &runButton, &rateBox,
                                                                          &patternButton, &randomizeButton})
            c->setVisible(false);

    // Comes last so the tabs are coloured for the new mode.
    applyTheme();
}

// Writes the parameter, then matches the view to it; vocalChainMode is the only value that opens
// the vocal view.
void QuorvaneEditor::selectFxMode(int mode)
{
    processor.setParameterValue("fxMode", mode);
    setVocalMode(mode == vocalChainMode);
}

// Does nothing in vocal mode, so a call at that time cannot bring the sequencer controls back over
// the vocal view.
void QuorvaneEditor::setLowerPanel()
{
    if (vocalMode)
        return;
    for (juce::Component* c : std::initializer_list<juce::Component*>{&seqRow, &runButton, &rateBox,
                                                                      &patternButton, &randomizeButton})
        c->setVisible(true);
    repaint();
}

// A due item is kept in updateItem and updateSettled is left untouched; an item that is not due
// sets updateSettled and is not stored.
void QuorvaneEditor::newsArrived(const news::Item& item)
{
    if (UpdateNotice::isDue(item))
    {
        updateItem = item;
        return;
    }
    updateSettled = true;
}

// Id 1000 flips the usage consent, and ids 1 to numThemes choose a theme, so id 3 selects index 2.
// Other ids are ignored, including the 0 that JUCE returns for a dismissed menu.
void QuorvaneEditor::themeMenuResult(int itemId)
{
    if (itemId == 1000)
    {
        // Any consent value other than 1 counts as not given, so choosing the entry then turns it
        // on.
        usage::setConsent(usage::consent() != 1);
        consentBar.reset();
    }
    else if (itemId >= 1 && itemId <= numThemes)
    {
        // The palette has to change before applyTheme, which reads its colours from it.
        applyThemePalette(itemId - 1);
        applyTheme();
        usage::track("theme", themeTable[(size_t)(itemId - 1)].name);
    }
}

void QuorvaneEditor::sizeMenuResult(int itemId)
{
    if (itemId < 1 || itemId > numWindowSizes)
        return;
    // A size larger than the screen would put the close box and the resize corner out of reach.
    const float s =
        juce::jlimit(minScale, maxScale, std::min(windowSizeFactors[itemId - 1], largestScaleOnScreen()));
    setSize(juce::roundToInt(s * (float)canvasWidth), juce::roundToInt(s * (float)canvasHeight));
}

// Returns maxScale, meaning no limit, when no usable area is known. A screenArea callback, if set,
// replaces the display lookup.
float QuorvaneEditor::largestScaleOnScreen() const
{
    auto* top = getTopLevelComponent();
    juce::Rectangle<int> area;
    if (screenArea)
        area = screenArea();
    else if (top->getPeer() != nullptr) // a window not on any screen yet has nothing to fit
        if (const auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds()))
            area = display->userArea;
    if (area.isEmpty())
        return maxScale;

    // What the window adds around the editor: its own title bar and borders, and the window system's frame.
    int extraWidth = top->getWidth() - getWidth();
    int extraHeight = top->getHeight() - getHeight();
    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
        {
            extraWidth += frame->getLeftAndRight();
            extraHeight += frame->getTopAndBottom();
        }
    // The tighter direction decides. If a canvas of 1000 by 700 had 1904 by 1000 pixels free,
    // width would allow 1.904 and height about 1.43, so 1.43 is returned. The result can fall
    // below minScale, which sizeMenuResult corrects.
    const float byWidth = (float)(area.getWidth() - extraWidth) / (float)canvasWidth;
    const float byHeight = (float)(area.getHeight() - extraHeight) / (float)canvasHeight;
    // Rounded down to whole pixels, so the window never ends a pixel past the area.
    return std::min(std::floor(byWidth * canvasWidth) / canvasWidth,
                    std::floor(byHeight * canvasHeight) / canvasHeight);
}

} // namespace quorvane
