/*
 * Turns clicks, menu choices and keys into work: a command or parameter write on the processor, or
 * an overlay opened or closed on the canvas. Overlays are held by unique_ptr, where null means
 * closed. They receive a closer from asyncCloser, which posts the matching closing body to a later
 * message. Menus are shown asynchronously and pass their item id to a result method, with 0
 * meaning dismissed. The tour builds its steps here and cycles the themes through demoTheme, which
 * tells a demonstrated theme from one the user picked.
 */
#include "QuorvaneEditor.h"
#include "StepPatterns.h"
#include "processor/FxModes.h"

#include "services/UsageStatistics.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

// getMonth counts from 0, hence the + 1: 5 March 2025 gives 20250000 + 300 + 5 = 20250305.
int QuorvaneEditor::dailySeed(const juce::Time& localTime)
{
    return localTime.getYear() * 10000 + (localTime.getMonth() + 1) * 100 + localTime.getDayOfMonth();
}

// Only type and arg1 are set; the command's other fields keep the values they are constructed
// with. arg1 stays 0 unless the caller has something to pass, as onDailyClicked does with its
// seed.
void QuorvaneEditor::pushSimpleCommand(int type, int arg1)
{
    ProcessorCommand command;
    command.type = type;
    command.arg1 = arg1;
    processor.pushCommand(command);
}

void QuorvaneEditor::onMakeVideoClicked()
{
    toggleVideoPanel(videoPanel == nullptr);
}

void QuorvaneEditor::onMixClicked()
{
    toggleMixPanel(mixPanel == nullptr);
}

void QuorvaneEditor::onTourClicked()
{
    startTour(true);
}

void QuorvaneEditor::onLettersClicked()
{
    toggleMoveLegend();
}

void QuorvaneEditor::onUndoClicked()
{
    pushSimpleCommand(ProcessorCommand::undo);
}

void QuorvaneEditor::onRandomTwistsClicked()
{
    pushSimpleCommand(ProcessorCommand::shuffle);
    usage::track("click", "QUORVANE");
}

void QuorvaneEditor::onSolveClicked()
{
    pushSimpleCommand(ProcessorCommand::solve);
    usage::track("click", "SOLVE");
}

void QuorvaneEditor::onDailyClicked()
{
    usage::track("click", "DAILY");
    // The date comes from the computer's local clock at the moment of the click, so the seed
    // changes at local midnight.
    pushSimpleCommand(ProcessorCommand::daily, dailySeed(juce::Time::getCurrentTime()));
}

void QuorvaneEditor::onBeatFxClicked()
{
    selectFxMode(lastCubeMode);
}

void QuorvaneEditor::onVocalsClicked()
{
    // Two separate steps: the parameter goes to the processor, and setVocalMode then switches the
    // editor.
    processor.setParameterValue("fxMode", vocalChainMode);
    setVocalMode(true);
}

// Closing destroys the panel at once, so the panel's own close button takes the posted route
// through closeVideoPanelAsync instead. The tracking call sits after the closing branch, so only
// openings are counted.
void QuorvaneEditor::toggleVideoPanel(bool open)
{
    if (!open)
    {
        videoPanel.reset();
        repaintCanvas();
        return;
    }
    usage::track("click", "MAKE A VIDEO");
    videoPanel = std::make_unique<VideoPanel>(processor, asyncCloser(&QuorvaneEditor::closeVideoPanelAsync));
    // As a child of the canvas the panel is laid out in canvas units and scales with it.
    // toFront(true) also asks for the keyboard focus, unlike the tour, which passes false.
    content.addAndMakeVisible(*videoPanel);
    videoPanel->setBounds(0, 0, content.getWidth(), content.getHeight());
    videoPanel->toFront(true);
}

void QuorvaneEditor::toggleMixPanel(bool open)
{
    if (!open)
    {
        mixPanel.reset();
        repaintCanvas();
        return;
    }
    usage::track("click", "MIX");
    // If a rack were already open, make_unique would build the second one before the assignment
    // destroyed the first. onMixClicked avoids this by passing true only when mixPanel is null.
    mixPanel = std::make_unique<mix::MixPanel>(processor, asyncCloser(&QuorvaneEditor::closeMixPanelAsync));
    content.addAndMakeVisible(*mixPanel);
    mixPanel->setBounds(0, 0, content.getWidth(), content.getHeight());
    mixPanel->toFront(true);
}

void QuorvaneEditor::toggleMoveLegend()
{
    if (moveLegend != nullptr)
    {
        moveLegend.reset();
        return;
    }
    auto legend = std::make_unique<MoveLegend>();
    // The twist text has to be set before the size, because the legend is 44 taller when there is
    // a twist to show.
    legend->twist = twistLabel.getText();
    legend->setSize(440, legend->twist.isNotEmpty() ? 404 : 360);
    legend->onClose = asyncCloser(&QuorvaneEditor::closeMoveLegendAsync);
    // Must follow setSize, since the corner is worked out from the current size: a 440 x 404
    // legend centred on (310, 330) starts at (90, 128).
    legend->setCentrePosition(cubeView.getBounds().getCentre());
    content.addAndMakeVisible(*legend);
    moveLegend = std::move(legend);
}

juce::PopupMenu QuorvaneEditor::buildThemeMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a menu closed without a choice reports 0; theme 0 is item 1.
    for (int i = 0; i < numThemes; ++i)
        menu.addItem(i + 1, themeTable[(size_t)i].name, true, i == currentThemeIndex);
    menu.addSeparator();
    // 1000 keeps this item clear of the theme ids, which run from 1 to numThemes.
    menu.addItem(1000, "Share anonymous usage stats", true, usage::consent() == 1);
    return menu;
}

juce::PopupMenu QuorvaneEditor::buildSizeMenu() const
{
    juce::PopupMenu menu;
    const float current = (float)getWidth() / (float)canvasWidth;
    // The tick allows just under 0.02 either way, about 21 pixels of width: a window 920 wide is
    // at 0.852 and ticks 85%. Neighbouring factors are at least 0.1 apart, so two items are never
    // ticked together.
    for (int k = 0; k < numWindowSizes; ++k)
        menu.addItem(k + 1, juce::String(juce::roundToInt(windowSizeFactors[k] * 100.0f)) + "%", true,
                     std::abs(windowSizeFactors[k] - current) < 0.02f);
    return menu;
}

void QuorvaneEditor::showThemeMenu()
{
    auto menu = buildThemeMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    // The call returns at once and the choice arrives later, when the host may already have closed
    // the editor. The safe pointer is null by then and the choice is dropped.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&themeButton),
                       [safe = juce::Component::SafePointer<QuorvaneEditor>(this)](int id)
                       {
                           if (safe != nullptr)
                               safe->themeMenuResult(id);
                       });
}

void QuorvaneEditor::showSizeMenu()
{
    auto menu = buildSizeMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&sizeButton),
                       [safe = juce::Component::SafePointer<QuorvaneEditor>(this)](int id)
                       {
                           if (safe != nullptr)
                               safe->sizeMenuResult(id);
                       });
}

void QuorvaneEditor::startTour(bool start)
{
    if (start && tour != nullptr)
        return;
    // Stopped on both paths, so the theme demonstration neither outlives its tour nor carries over
    // into a new one.
    themeDemoTimer.reset();
    if (!start)
    {
        // The listener comes off the component it was added to, even if the editor has since moved
        // to another window. A host component that was destroyed meanwhile reads as null here.
        if (tourKeysHost != nullptr)
            tourKeysHost->removeKeyListener(&tourKeys);
        tourKeysHost = nullptr;
        tour.reset();
        repaintCanvas();
        return;
    }
    // The video panel covers the whole canvas, including the controls the tour points at.
    if (videoPanel != nullptr)
        toggleVideoPanel(false);

    // Recorded before any step is shown, because themesStepChanged goes back to this theme when
    // the demonstration ends.
    tourStartTheme = currentThemeIndex;
    *demoTheme = -1;
    tour = std::make_unique<TourOverlay>(buildTourSteps(), asyncCloser(&QuorvaneEditor::closeTourAsync));
    content.addAndMakeVisible(*tour);
    tour->setBounds(0, 0, content.getWidth(), content.getHeight());
    tour->toFront(false);
    // The overlay never takes the focus, so its keys come from the window's top-level component.
    tourKeysHost = getTopLevelComponent();
    tourKeysHost->addKeyListener(&tourKeys);
}

namespace
{
// Null, hidden and zero-sized controls are left out, so one without a layout at (0, 0) does not
// stretch the area to the corner. Controls spanning x 20 to 90 and 100 to 170 give 20 to 170; with
// none left the result is empty.
juce::Rectangle<int> visibleUnion(std::initializer_list<const juce::Component*> controls)
{
    juce::Rectangle<int> area;
    for (const auto* c : controls)
        if (c != nullptr && c->isVisible() && !c->getBounds().isEmpty())
            area = area.isEmpty() ? c->getBounds() : area.getUnion(c->getBounds());
    return area;
}
} // namespace

// A step's area is a function rather than a rectangle, so it is worked out when it is asked for
// and follows a layout that has changed since, for example when the THEMES step alters the header
// widths. The optional last entry is called with true on entering the step and false on leaving
// it.
std::vector<TourOverlay::Step> QuorvaneEditor::buildTourSteps()
{
    using Area = std::function<juce::Rectangle<int>()>;
    // Keeps a reference to the control, so it suits the editor's own members. presetBar is held by
    // pointer and may be null, which is why its step has a lambda of its own.
    const auto bounds = [](const juce::Component& c) -> Area { return [&c] { return c.getBounds(); }; };
    std::vector<TourOverlay::Step> steps;
    steps.push_back(
        {"WELCOME TO QUORVANE",
         "One cube, 43 quintillion sounds. Every twist rewires the effects on your track. This quick tour "
         "shows you around. Skip it any time, and hit ? to see it again.",
         [] { return juce::Rectangle<int>(); },
         {}});
    steps.push_back(
        {"TWIST THE CUBE",
         "Drag a sticker to turn its layer: every position is a new sound. Drag the empty space around it "
         "to spin the view.",
         [this]
         {
             // Inset by 30 at the sides and 20 at top and bottom: a 584 x 460 cube view gives 524
             // x 420. The max calls keep a very small view from producing a negative size.
             const auto b = cubeView.getBounds();
             return juce::Rectangle<int>(b.getX() + 30, b.getY() + 20, std::max(b.getWidth() - 60, 0),
                                         std::max(b.getHeight() - 40, 0));
         },
         {}});
    steps.push_back(
        {"THE LETTERS",
         juce::String(juce::CharPointer_UTF8(
             "Each twist has a name: R = right side, L = left, U = top, D = bottom, F = front, B = back, M "
             "/ E / S = the middle slices. A \xe2\x80\xb2 (prime) means the other way, so R\xe2\x80\xb2 = "
             "right side back. Tap this button any time for the full list.")),
         bounds(lettersButton),
         {}});
    steps.push_back(
        {juce::String(juce::CharPointer_UTF8("UNDO \xc2\xb7 QUORVANE \xc2\xb7 SOLVE \xc2\xb7 DAILY")),
         "QUORVANE throws 12 random twists. UNDO steps back one. SOLVE takes you home to the dry sound. "
         "DAILY loads today's cube, the same one for everybody.",
         [this] {
             return visibleUnion({&undoButton, &shuffleButton, &solveButton, &dailyButton});
         },
         {}});
    steps.push_back(
        {"A/B DRY",
         "Tap to flip between QUORVANE and your original track. Hold it to hear the original only while "
         "you hold.",
         bounds(abButton),
         {}});
    steps.push_back(
        {"FX MODE",
         "Eight modes: STUDIO polish, CHAOS, AFTER HOURS, VOCAL TEXTURE, DRUMS, BEAT QUORVANE, GLITCH, and "
         "VOCAL CHAIN for the vocal presets.",
         bounds(modeBox),
         {}});
    steps.push_back(
        {"WHAT'S LIT",
         "Which effects this cube position switched on, and how hard. Drag any bar to set it yourself.",
         bounds(litMeters),
         {}});
    steps.push_back(
        {juce::String(juce::CharPointer_UTF8("INTENSITY \xc2\xb7 MIX \xc2\xb7 HISS \xc2\xb7 OUT")),
         "INTENSITY = how far the effects go. MIX = wet against dry. HISS = how much tape hiss you hear (0 "
         "= none). OUT = output level.",
         [this]
         {
             // The knob captions are painted on the canvas, 16 above each slider, and belong to no
             // control's bounds. Raising the top edge by 18 takes them in, while withTop leaves
             // the bottom edge where it was.
             const auto u = visibleUnion({&intensitySlider, &mixSlider, &hissSlider, &outSlider});
             return u.isEmpty() ? u : u.withTop(u.getY() - 18);
         },
         {}});
    steps.push_back(
        {"PRESETS",
         juce::String("2,572 presets") + ". " +
             "The arrows step through them, click the name to browse, SAVE keeps your own cube. FEEDBACK "
             "sends us a note straight from here.",
         [this] { return presetBar != nullptr ? presetBar->getBounds() : juce::Rectangle<int>(); },
         {}});
    steps.push_back(
        {"SEQUENCER",
         "Put twists on the 16 steps and hit RUN: the cube twists itself in time with your DAW. RANDOMIZE "
         "and PATTERN fill it for you.",
         [this] {
             return visibleUnion({&seqRow, &runButton, &rateBox, &patternButton, &randomizeButton});
         },
         {}});
    steps.push_back(
        {"MAKE A VIDEO",
         "Turn what QUORVANE plays into a 9:16 video with your @ on it, then share it to Instagram, TikTok "
         "or YouTube Shorts.",
         bounds(videoButton),
         {}});
    steps.push_back(
        {"THEMES",
         "Pick your look: ARCADE, ULTRAVIOLET, ACID, MONO, VECTOR, RETRO or SKETCH (watch them change). The "
         "% button next to it resizes the window.",
         [this] {
             return visibleUnion({&themeButton, &sizeButton});
         },
         [this](bool entering) { themesStepChanged(entering); }});
    steps.push_back(
        {"YOU'RE SET",
         "Load QUORVANE on any track, twist, and keep what you like. Hit ? any time to see this again.",
         bounds(tourButton),
         {}});
    return steps;
}

void QuorvaneEditor::themesStepChanged(bool entering)
{
    themeDemoTimer.reset();
    if (!entering)
    {
        // A theme the user picked during the demonstration stays.
        if (*demoTheme >= 0 && *demoTheme == currentThemeIndex)
        {
            applyThemePalette(tourStartTheme);
            applyTheme();
        }
        *demoTheme = -1;
        return;
    }
    // The tick adds one before it shows a theme, so the first change, after 1100 ms, is to the
    // theme following the one the tour started with.
    themeDemoCounter = tourStartTheme;
    themeDemoTimer = std::make_unique<FnTimer>();
    themeDemoTimer->callback = [this] { themeDemoTick(); };
    themeDemoTimer->startTimer(1100);
}

void QuorvaneEditor::themeDemoTick()
{
    // A mismatch means the theme was changed by something other than this tick. While demoTheme is
    // -1 no tick has shown a theme yet, so there is nothing to compare.
    if (*demoTheme >= 0 && *demoTheme != currentThemeIndex)
    {
        themeDemoTimer.reset(); // the user chose a theme: it stays, and the demonstration ends
        return;
    }
    // Starting from theme 3 the demonstration shows 4, then 5, and after the last theme it carries
    // on from 0.
    themeDemoCounter = (themeDemoCounter + 1) % numThemes;
    applyThemePalette(themeDemoCounter);
    *demoTheme = themeDemoCounter;
    applyTheme();
}

void QuorvaneEditor::tourAutoStart()
{
    startTour(true);
}

juce::PopupMenu QuorvaneEditor::buildPatternMenu()
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < stepPatterns.size(); ++i)
        menu.addItem((int)i + 1, stepPatterns[i].name);
    return menu;
}

void QuorvaneEditor::showPatternMenu()
{
    auto menu = buildPatternMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&patternButton),
                       [safe = juce::Component::SafePointer<QuorvaneEditor>(this)](int id)
                       {
                           if (safe != nullptr)
                               safe->applyPattern(id);
                       });
}

void QuorvaneEditor::applyPattern(int itemId)
{
    // Rejects 0, which is a dismissed menu, and ids past the table. Item 3 reads stepPatterns[2].
    if (itemId < 1 || itemId > (int)stepPatterns.size())
        return;
    const auto steps = stepsFromPattern(stepPatterns[(size_t)itemId - 1].pattern);
    for (size_t i = 0; i < steps.size(); ++i)
        processor.setStepOnMessageThread(i, steps[i]);
    seqRow.repaint();
}

void QuorvaneEditor::randomizeSequence(juce::Random& random)
{
    usage::track("click", "RANDOMIZE");
    const auto steps = randomSteps(random);
    for (size_t i = 0; i < steps.size(); ++i)
        processor.setStepOnMessageThread(i, steps[i]);
    seqRow.repaint();
}

std::function<void()> QuorvaneEditor::asyncCloser(void (QuorvaneEditor::*closingBody)())
{
    // Calling the returned function only posts a message, so the closing body runs after the
    // overlay's own code has returned. Resetting the pointer directly would destroy the overlay,
    // and the std::function being called, in the middle of the call. The safe pointer is tested
    // when the message is delivered, as the editor may be gone by then.
    return [safe = juce::Component::SafePointer<QuorvaneEditor>(this), closingBody]
    {
        juce::MessageManager::callAsync(
            [safe, closingBody]
            {
                if (auto* editor = safe.getComponent())
                    (editor->*closingBody)();
            });
    };
}

bool QuorvaneEditor::closeTopOverlay()
{
    // The canvas's children from the top down: the first overlay found is the one the user sees.
    for (int i = content.getNumChildComponents(); --i >= 0;)
    {
        auto* c = content.getChildComponent(i);
        if (!c->isVisible())
            continue;
        // False leaves Escape to the tour's key listener, and it also stops the search from
        // closing a panel that lies beneath the tour.
        if (c == tour.get())
            return false;
        // A child is never null, so an overlay that is closed, with a null pointer, cannot match
        // here or below.
        if (c == videoPanel.get())
        {
            videoPanel->closeClicked();
            return true;
        }
        if (c == mixPanel.get())
        {
            mixPanel->closeClicked();
            return true;
        }
        if (c == moveLegend.get())
        {
            if (moveLegend->onClose)
                moveLegend->onClose();
            return true;
        }
        // The browser and the store answer Escape themselves (the store closes its pack detail first).
        if (presetBar != nullptr && (c == presetBar->browser.get() || c == presetBar->packStore.get()))
            return c->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
    return false;
}

// Runs from a posted message. If two close requests were queued, the second resets a null pointer
// and does no more than repaint.
void QuorvaneEditor::closeVideoPanelAsync()
{
    videoPanel.reset();
    repaintCanvas();
}

void QuorvaneEditor::closeMixPanelAsync()
{
    mixPanel.reset();
    repaintCanvas();
}

void QuorvaneEditor::closeMoveLegendAsync()
{
    moveLegend.reset();
}

void QuorvaneEditor::closeTourAsync()
{
    // Resetting the pointer alone would not be enough: the key listener must also come off the
    // top-level component, and startTour(false) does both.
    startTour(false);
}

void QuorvaneEditor::closeConsentBarAsync()
{
    consentBar.reset();
    repaintCanvas();
}

void QuorvaneEditor::closeUpdateNoticeAsync()
{
    updateNotice.reset();
    repaintCanvas();
}

void QuorvaneEditor::HoldAB::mouseDown(const juce::MouseEvent&)
{
    if (holdButton == nullptr)
        return;
    // The state before the press decides what the release does. A press while off switches on
    // immediately, so the comparison starts with the press; a press while on changes nothing yet.
    wasOn = holdButton->getToggleState();
    pressedAtMs = clock();
    if (!wasOn)
        holdButton->setToggleState(true, juce::sendNotification);
}

void QuorvaneEditor::HoldAB::mouseUp(const juce::MouseEvent&)
{
    if (holdButton == nullptr)
        return;
    // Starting from off, a release after 200 ms leaves the button on (a tap latches), and one
    // after 400 ms switches it off (a hold ends). Starting from on, any release switches it off.
    // The unsigned subtraction survives the counter's wrap: pressed at 0xFFFFFFF0 and released at
    // 0x10 gives 32 ms.
    if (wasOn || clock() - pressedAtMs > 350u)
        holdButton->setToggleState(false, juce::sendNotification);
}

} // namespace quorvane
