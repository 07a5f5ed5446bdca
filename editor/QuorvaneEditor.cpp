/*
 * Builds the plugin window and keeps it in step with its size, its parent window and the
 * processor. The controls sit on a canvas of fixed logical size, and a resize changes one scale
 * transform instead of the layout units. The constructor creates the controls, binds them to
 * parameters, sets the size, and then starts the timer and the delayed tour. The scale goes both
 * to the processor and to the settings, from where a new window picks it up. The destructor stops
 * the callbacks first and then takes the panels down.
 */
#include "QuorvaneEditor.h"

#include "processor/FxModes.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr int tourStartDelayMs = 600;

// The mode menu's labels, by mode number (the first two name the FX, unlike the modes' own names).
const char* const modeBoxItems[fxModeCount] = {"STUDIO FX",     "CHAOS FX",    "AFTER HOURS",
                                               "VOCAL TEXTURE", "DRUMS",       "BEAT QUORVANE",
                                               "GLITCH",        "VOCAL CHAIN", "MORE FX"};

const char* const modeBoxTooltip =
    "STUDIO: tape, delay and reverb lead, wild effects are rare. CHAOS: every effect, all the time. AFTER "
    "HOURS: underwater filter, pitched-down layers, late-night space. VOCAL TEXTURE: the dark, warm "
    "sampled-vocal sound. DRUMS: brighter, thicker, clipped, distorted, wider or morphed drums. BEAT "
    "QUORVANE: the cube rearranges your drum hits. GLITCH: octave-jumping, buzzing, reversed guitar chops. "
    "VOCAL CHAIN: a full artist-style vocal chain (tune, EQ, compression, delays, reverbs, adlib layers) "
    "from "
    "the vocal presets; INTENSITY sets how much space and width. MORE FX: 16 new effects (pump, swirl, "
    "sweeps, pan, vinyl, radio, dirt, gated / reverse / shimmer reverbs, sub, punch, resonate, harmony, "
    "robot, blur): each position lights one main effect and a couple of lighter ones.";

float clampScale(float s)
{
    return juce::jlimit(QuorvaneEditor::minScale, QuorvaneEditor::maxScale, s);
}

// The scale of a new window: the processor's own, else the last stored one, else fitted to the display.
float initialScale(const QuorvaneProcessor& processor)
{
    // Zero or less means that the processor has no scale yet.
    if (const float scale = processor.getUiScale(); scale > 0.0f)
        return scale;
    // setUiScaleFromWindow writes this value as text; the cast to double turns it back into a
    // number, and a missing entry reads as 0.
    const float stored = (float)(double)settings::get("winScale2", 0.0);
    if (stored > 0.0f)
        return stored;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return QuorvaneEditor::fittedScale(display->userArea.getWidth(), display->userArea.getHeight());
    return 1.0f;
}
} // namespace

QuorvaneEditor::QuorvaneEditor(QuorvaneProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p), cubeView(p), keyBox(p), litMeters(p), seqRow(p)
{
    // With a nonzero count a palette is already in use, so opening another editor does not reset
    // the theme.
    if (themeChangeCount == 0)
        applyThemePalette(0);

    hostKeys = std::make_unique<HostKeys>(*this);
    juce::Desktop::getInstance().addFocusChangeListener(hostKeys.get());
    juce::Desktop::getInstance().addGlobalMouseListener(hostKeys.get());

    setLookAndFeel(&plainLook);
    addAndMakeVisible(content);
    overlayKeys.attachTo(this);

    content.addAndMakeVisible(themeButton);
    content.addAndMakeVisible(sizeButton);
    content.addAndMakeVisible(videoButton);
    // Added hidden, because the pill shows itself when an unseen item arrives.
    content.addChildComponent(newsPill);

    // The queue is restored before the first event is tracked. The destructor mirrors this: it
    // tracks the close event and then saves.
    usage::restoreQueue();
    usage::track("open", juce::PluginHostType().getHostDescription());
    openedAtMs = juce::Time::getMillisecondCounter();

    videoButton.setTooltip("Turn what QUORVANE plays into a Reel / TikTok video");
    videoButton.onClick = [this] { onMakeVideoClicked(); };
    mixButton.setTooltip("MIX RACK: analog-style EQ, compressors, tape + drift");
    mixButton.onClick = [this] { onMixClicked(); };
    content.addAndMakeVisible(mixButton);
    tourButton.setTooltip("Take the quick tour");
    tourButton.onClick = [this] { onTourClicked(); };
    content.addAndMakeVisible(tourButton);
    lettersButton.setTooltip(juce::String::fromUTF8(
        "R, L, U, D, F, B = the side that turns. A \xe2\x80\xb2 (prime) = the other way."));
    lettersButton.onClick = [this] { onLettersClicked(); };
    content.addAndMakeVisible(lettersButton);
    themeButton.setTooltip("Colour theme");
    sizeButton.setTooltip("Window size (you can also drag the bottom-right corner)");
    themeButton.onClick = [this] { showThemeMenu(); };
    sizeButton.onClick = [this] { showSizeMenu(); };

    content.addAndMakeVisible(cubeView);
    content.addAndMakeVisible(litMeters);
    content.addAndMakeVisible(seqRow);
    content.addAndMakeVisible(keyBox);

    presetBar = std::make_unique<PresetBar>(processor);
    content.addAndMakeVisible(*presetBar);

    vocalView = std::make_unique<VocalView>(processor);
    vocalView->onMixRack = [this] { onMixClicked(); };
    content.addChildComponent(*vocalView);

    for (auto* tab : {&beatFxTab, &vocalsTab})
    {
        content.addAndMakeVisible(*tab);
        // A click runs the handler without flipping the button, so the tab's look has to be set by
        // code.
        tab->setClickingTogglesState(false);
    }
    beatFxTab.setTooltip("The cube: beat and sample FX");
    vocalsTab.setTooltip("The vocal chain: tune, key, compression, saturation, delay, reverb");
    beatFxTab.onClick = [this] { onBeatFxClicked(); };
    vocalsTab.onClick = [this] { onVocalsClicked(); };
    seenStateSerial = processor.getStateSerial();

    for (auto* b : {&undoButton, &shuffleButton, &solveButton, &dailyButton, &abButton, &runButton,
                    &randomizeButton, &patternButton})
        content.addAndMakeVisible(*b);
    // This button does not toggle by itself on a click; holdAB listens to its mouse events
    // instead. The run button below is an ordinary toggle.
    abButton.setClickingTogglesState(false);
    holdAB.holdButton = &abButton;
    abButton.addMouseListener(&holdAB, false);
    runButton.setClickingTogglesState(true);
    undoButton.onClick = [this] { onUndoClicked(); };
    solveButton.onClick = [this] { onSolveClicked(); };
    shuffleButton.onClick = [this] { onRandomTwistsClicked(); };
    dailyButton.onClick = [this] { onDailyClicked(); };
    randomizeButton.onClick = [this]
    {
        juce::Random random;
        randomizeSequence(random);
    };
    patternButton.onClick = [this] { showPatternMenu(); };

    rateBox.addItemList({"1/4", "1/8", "1/16"}, 1);
    // Item ids are the mode number plus one, since JUCE reserves id 0 for no selection.
    for (int i = 0; i < fxModeCount; ++i)
        modeBox.addItem(modeBoxItems[i], i + 1);
    content.addAndMakeVisible(rateBox);
    content.addAndMakeVisible(modeBox);
    modeBox.setTooltip(modeBoxTooltip);

    for (auto* s : {&intensitySlider, &mixSlider, &hissSlider, &outSlider})
        content.addAndMakeVisible(*s);
    intensitySlider.setSliderStyle(juce::Slider::LinearHorizontal);
    for (auto* s : {&mixSlider, &outSlider, &hissSlider})
        s->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    for (auto* s : {&intensitySlider, &mixSlider, &outSlider, &hissSlider})
        s->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 18);

    // The attachments come after the menus are filled: they set their control to the parameter's
    // value at once, and a combo box needs its items to have something to select.
    auto& tree = processor.getParameterTree();
    intensityAttachment = std::make_unique<SliderAttachment>(tree, "intensity", intensitySlider);
    mixAttachment = std::make_unique<SliderAttachment>(tree, "mix", mixSlider);
    outAttachment = std::make_unique<SliderAttachment>(tree, "out", outSlider);
    hissAttachment = std::make_unique<SliderAttachment>(tree, "hiss", hissSlider);
    hissSlider.setTooltip("HISS: how much tape hiss the TAPE effect adds. Turn it to 0 for no hiss.");
    dryAttachment = std::make_unique<ButtonAttachment>(tree, "dry", abButton);
    seqRunAttachment = std::make_unique<ButtonAttachment>(tree, "seqRun", runButton);
    seqRateAttachment = std::make_unique<ComboBoxAttachment>(tree, "seqRate", rateBox);
    fxModeAttachment = std::make_unique<ComboBoxAttachment>(tree, "fxMode", modeBox);

    for (auto* l : {&codeLabel, &statusLabel, &twistLabel})
        content.addAndMakeVisible(*l);
    codeLabel.setFont(juce::Font(22.0f, juce::Font::bold));
    statusLabel.setFont(juce::Font(14.0f, juce::Font::bold));
    twistLabel.setFont(juce::Font(40.0f, juce::Font::bold));
    twistLabel.setJustificationType(juce::Justification::centred);
    // The big twist name lies over the cube's top band: drags there go to the cube.
    twistLabel.setInterceptsMouseClicks(false, false);

    applyTheme();

    setResizable(true, true);
    setResizeLimits(648, 516, 1728, 1376);
    // With a fixed ratio, resized can take the scale from the width alone.
    getConstrainer()->setFixedAspectRatio((double)canvasWidth / (double)canvasHeight);
    const float s = clampScale(initialScale(processor));
    // Calls resized at once, while constructed is still false, so opening a window does not
    // overwrite the stored scale.
    setSize(juce::roundToInt(s * (float)canvasWidth), juce::roundToInt(s * (float)canvasHeight));
    // Stores the scale that the whole-pixel width really gives, so the comparison in resized
    // starts from no difference.
    processor.setUiScale((float)getWidth() / (float)canvasWidth);
    constructed = true;

    setLowerPanel();
    const int mode = fxMode();
    // Remembers the last mode other than the vocal chain, so opening in the vocal chain leaves the
    // earlier value alone.
    if (mode != vocalChainMode)
        lastCubeMode = mode;
    setVocalMode(mode == vocalChainMode);

    // Runs once by hand, so the window need not wait a full period for its first update.
    timerCallback();
    startTimer(timerPeriodMs);

    // The editor may be gone when the feed answers; the safe pointer is null then.
    news::fetch(
        [safe = juce::Component::SafePointer<QuorvaneEditor>(this)](const news::Item& item)
        {
            if (safe != nullptr)
                safe->newsArrived(item);
        });

    // The tour starts by itself until the setting says it is done, after a short delay that begins
    // here.
    if ((int)settings::get("tour_done", 0) == 0)
    {
        tourStartTimer = std::make_unique<FnTimer>();
        tourStartTimer->callback = [this]
        {
            tourStartTimer->stopTimer(); // once; the timer is freed with the editor
            tourAutoStart();
        };
        tourStartTimer->startTimer(tourStartDelayMs);
    }
}

QuorvaneEditor::~QuorvaneEditor()
{
    // No tick may reach the panels while they are being freed below.
    stopTimer();
    tourStartTimer.reset();
    // Integer division gives whole seconds: 59999 ms is reported as 59.
    usage::track("close", juce::String((juce::Time::getMillisecondCounter() - openedAtMs) / 1000u));
    usage::saveQueue();

    hostKeys.reset();
    // Unhooked before the overlays go, because an Escape would otherwise ask for one of them to
    // close.
    overlayKeys.attachTo(nullptr);
    updateNotice.reset();
    consentBar.reset();
    themeDemoTimer.reset();
    if (tourKeysHost != nullptr)
        tourKeysHost->removeKeyListener(&tourKeys);
    tour.reset();
    mixPanel.reset();
    videoPanel.reset();
    vocalView.reset();
    presetBar.reset();

    // The button holds a bare pointer to this listener, so it is removed while both still exist.
    abButton.removeMouseListener(&holdAB);
    tooltipWindow.reset();
    // JUCE requires that a look-and-feel is no longer in use when it is destroyed, and plainLook
    // is used by this editor.
    setLookAndFeel(nullptr);
}

// The tooltip window exists while the pointer is over the editor or one of its descendants, and is
// freed when the pointer leaves. Calling this again without a change does nothing.
void QuorvaneEditor::updateTooltipWindow()
{
    // The component the last mouse event found, without asking the window system where the pointer is.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const bool over = under != nullptr && (under == this || isParentOf(under));
    if (over && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMs);
        tooltipWindow->setLookAndFeel(&tooltipLook);
    }
    else if (!over && tooltipWindow != nullptr)
    {
        tooltipWindow.reset();
    }
}

// Without a parent, getTopLevelComponent returns the editor itself, so the listener keeps a valid
// place when the editor is taken out of a window.
void QuorvaneEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    // Keys nobody focused takes reach the window's top-level component, in a host's window or our own.
    overlayKeys.attachTo(getTopLevelComponent());
}

// Fits the canvas into 92 percent of the display area, the tighter side deciding, then rounds down
// to steps of 0.05 so that it still fits: 1.13 * 20 = 22.6 becomes 22, which gives 1.10. The
// limits are applied last.
float QuorvaneEditor::fittedScale(int userAreaWidth, int userAreaHeight)
{
    const double fit = std::min(userAreaWidth * 0.92 / canvasWidth, userAreaHeight * 0.92 / canvasHeight);
    return clampScale((float)(std::floor(fit * 20.0) / 20.0));
}

// Parameter values are stored as floats, so the mode is rounded rather than truncated. A missing
// parameter reads as mode 0.
int QuorvaneEditor::fxMode() const
{
    const auto* raw = processor.getRawParameter("fxMode");
    return raw != nullptr ? juce::roundToInt(raw->load()) : 0;
}

void QuorvaneEditor::paint(juce::Graphics& g)
{
    // Every look starts the canvas with the background colour over all of it: where that is opaque, the
    // editor's own fill only shows beside the canvas, and under it would cost a whole window of pixels.
    if (uiColour(0).isOpaque() && !fillUnderCanvas)
    {
        const auto c = getLocalArea(&content, content.getLocalBounds().toFloat());
        // Rounds inwards to whole pixels. A canvas that ends at 1000.4 is excluded up to 1000, so
        // the partly covered column still gets the editor's fill beneath it.
        g.excludeClipRegion(juce::Rectangle<int>::leftTopRightBottom(
            (int)std::ceil(c.getX()), (int)std::ceil(c.getY()), (int)std::floor(c.getRight()),
            (int)std::floor(c.getBottom())));
    }
    g.fillAll(uiColour(0));
}

void QuorvaneEditor::resized()
{
    const float s = (float)getWidth() / (float)canvasWidth;
    // The logical size stays the same at any window size; the transform below does the scaling,
    // for painting and for mouse positions alike.
    content.setBounds(0, 0, canvasWidth, canvasHeight);
    content.setTransform(juce::AffineTransform::scale(s));
    sizeButton.setButtonText(juce::String(juce::roundToInt(s * 100.0f)) + "%");

    // Differences up to half a percent are taken as rounding: from 1.000, a change to 1.004 is not
    // stored, one to 1.006 is.
    if (constructed && std::abs(s - processor.getUiScale()) > 0.005f)
        setUiScaleFromWindow(s);

    layoutContent();

    const juce::Rectangle<int> canvas(0, 0, canvasWidth, canvasHeight);
    // These overlays may not exist at this moment. Their bounds are in canvas units, so they do
    // not depend on the scale.
    if (videoPanel != nullptr)
        videoPanel->setBounds(canvas);
    if (tour != nullptr)
        tour->setBounds(canvas);
    if (updateNotice != nullptr)
        updateNotice->setBounds(canvas);
    if (consentBar != nullptr)
        consentBar->setBounds((canvasWidth - 820) / 2, 792, 820, 54);
}

// The processor's value wins when a window opens; the setting serves a processor that has none
// yet.
void QuorvaneEditor::setUiScaleFromWindow(float scale)
{
    processor.setUiScale(scale);
    settings::set("winScale2", juce::String(scale, 3));
}

void QuorvaneEditor::repaintCanvas()
{
    content.repaint();
}

} // namespace quorvane
