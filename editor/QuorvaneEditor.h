#pragma once

#include "editor/ConsentBar.h"
#include "editor/FnTimer.h"
#include "editor/HostKeys.h"
#include "editor/KeyBox.h"
#include "editor/LitMeters.h"
#include "editor/MoveLegend.h"
#include "editor/NewsPill.h"
#include "editor/OverlayKeys.h"
#include "editor/SeqRow.h"
#include "editor/TourOverlay.h"
#include "editor/UpdateNotice.h"
#include "mix/ui/MixPanel.h"
#include "presets/ui/PresetBar.h"
#include "processor/QuorvaneProcessor.h"
#include "services/NewsFeed.h"
#include "visuals/CubeView.h"
#include "visuals/ThemeLookAndFeels.h"
#include "visuals/ThemeTooltipLook.h"
#include "viz/ui/VideoPanel.h"
#include "vox/ui/VocalView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorvane
{

// The plug-in's editor window. Every control sits on one fixed 1080 x 860 canvas that is scaled
// uniformly to the window. A 16 ms timer pulls the processor's state into the controls. Message
// thread only.
class QuorvaneEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int canvasWidth = 1080;
    static constexpr int canvasHeight = 860;
    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 1.6f;
    // The size menu's window sizes, as factors of the canvas; the menu item k + 1 chooses factor k.
    static constexpr int numWindowSizes = 7;
    static constexpr float windowSizeFactors[numWindowSizes] = {0.65f, 0.75f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f};
    static constexpr int timerPeriodMs = 16;
    static constexpr int tooltipDelayMs = 700;

    explicit QuorvaneEditor(QuorvaneProcessor& p);
    ~QuorvaneEditor() override;

    void paint(juce::Graphics& g) override;
    // Tests only: the editor's fill also under the canvas.
    bool fillUnderCanvas = false;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    // The canvas: every control is its child; it paints through the editor.
    class Content : public juce::Component
    {
    public:
        explicit Content(QuorvaneEditor& e) : editor(&e) { setOpaque(true); }
        void paint(juce::Graphics& g) override { editor->paintCanvas(g); }

        QuorvaneEditor* editor;
        int seenThemeChange = 0;
    };

    // Gives the A/B DRY button its tap-to-latch, hold-to-compare behaviour.
    class HoldAB : public juce::MouseListener
    {
    public:
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

        juce::TextButton* holdButton = nullptr;
        bool wasOn = false;
        juce::uint32 pressedAtMs = 0;
        // The millisecond counter; tests replace it.
        std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };
    };

    // Layout and canvas painting.
    void layoutContent();
    void paintCanvas(juce::Graphics& g);
    void paintCanvasChrome(juce::Graphics& g);
    uint64_t canvasLayoutKey() const;
    // Tests only: the canvas glow drawn afresh on every paint instead of from its picture, and the picture's
    // key (0 before the first).
    static void paintCanvasGlowAfreshForTesting(bool afresh);
    static uint64_t canvasGlowKeyForTesting();

    // Theme, FX mode and lower panel.
    void applyTheme();
    void setVocalMode(bool vocal);
    void selectFxMode(int mode);
    void setLowerPanel();
    void newsArrived(const news::Item& item);
    void themeMenuResult(int itemId);
    void sizeMenuResult(int itemId);

    // Actions.
    void onMakeVideoClicked();
    void onMixClicked();
    void onTourClicked();
    void onLettersClicked();
    void onUndoClicked();
    void onRandomTwistsClicked();
    void onSolveClicked();
    void onDailyClicked();
    void onBeatFxClicked();
    void onVocalsClicked();
    void toggleVideoPanel(bool open);
    void toggleMixPanel(bool open);
    void toggleMoveLegend();
    void showThemeMenu();
    void showSizeMenu();
    juce::PopupMenu buildThemeMenu() const;
    juce::PopupMenu buildSizeMenu() const;
    void startTour(bool start);
    void tourAutoStart();
    std::vector<TourOverlay::Step> buildTourSteps();
    void themesStepChanged(bool entering);
    void themeDemoTick();
    void showPatternMenu();
    static juce::PopupMenu buildPatternMenu();
    void applyPattern(int itemId);
    // Draws a new pattern from the generator (the button passes a randomly seeded one).
    void randomizeSequence(juce::Random& random);

    // Closing bodies of the overlays, posted to a later turn of the message loop.
    void closeVideoPanelAsync();
    void closeMixPanelAsync();
    void closeMoveLegendAsync();
    void closeTourAsync();
    void closeConsentBarAsync();
    void closeUpdateNoticeAsync();
    // Escape: closes the video panel, mix rack, LETTERS legend, browser or store, whichever is on top;
    // false when none is (the tour's own keys take it when it is on top).
    bool closeTopOverlay();

    // Makes the tooltip window while the pointer is over the editor and removes it once it is not.
    void updateTooltipWindow();

    // The largest window scale whose window fits the usable area of the screen the window is on.
    float largestScaleOnScreen() const;
    // The usable area of the editor's screen; tests replace it.
    std::function<juce::Rectangle<int>()> screenArea;

    // The daily puzzle's seed for a local date: year * 10000 + month * 100 + day.
    static int dailySeed(const juce::Time& localTime);
    // The first window scale on a display whose user area is w x h.
    static float fittedScale(int userAreaWidth, int userAreaHeight);

    // Members in construction order; destruction runs in reverse.
    bool constructed = false;
    Content content{*this};
    // One tooltip window for the editor, over the canvas and every overlay on it. It exists only while the
    // pointer is over the editor: its timers ask the window system for the pointer several times a second,
    // which costs a busy message thread between paints even with the pointer elsewhere.
    ThemeTooltipLook tooltipLook;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::TextButton themeButton{"THEME"};
    juce::TextButton sizeButton{"100%"};
    juce::TextButton videoButton{"MAKE A VIDEO"};
    std::unique_ptr<VideoPanel> videoPanel;
    juce::TextButton mixButton{"MIX"};
    std::unique_ptr<mix::MixPanel> mixPanel;
    juce::TextButton tourButton{"?"};
    juce::TextButton lettersButton{"LETTERS?"};
    std::unique_ptr<MoveLegend> moveLegend;
    NewsPill newsPill;
    std::unique_ptr<TourOverlay> tour;
    std::unique_ptr<HostKeys> hostKeys;
    std::unique_ptr<FnTimer> themeDemoTimer;
    std::unique_ptr<FnTimer> tourStartTimer; // owned, so closing the editor first stops it
    // The THEMES step's demonstration: the theme in force when the tour started, and the theme the
    // demonstration put on screen last (-1: none yet, or it ended).
    int tourStartTheme = 0;
    std::shared_ptr<int> demoTheme = std::make_shared<int>(-1);
    int themeDemoCounter = 0;
    TourKeys tourKeys{[this] { return tour.get(); }};
    OverlayKeys overlayKeys{[this] { return closeTopOverlay(); }};
    juce::Component::SafePointer<juce::Component> tourKeysHost;
    std::unique_ptr<usage::ConsentBar> consentBar;
    std::unique_ptr<UpdateNotice> updateNotice;
    news::Item updateItem;
    bool updateSettled = false;
    bool rackButtonLit = false;
    int shownSeqStep = -2;
    juce::uint32 openedAtMs = 0;
    int lastReportedMode = -1;
    int modeRepeatCount = 0;
    int tickCount = 0;
    QuorvaneProcessor& processor;
    CubeView cubeView;
    KeyBox keyBox;
    LitMeters litMeters;
    SeqRow seqRow;
    std::unique_ptr<PresetBar> presetBar;
    std::unique_ptr<VocalView> vocalView;
    juce::TextButton beatFxTab{"BEAT FX"};
    juce::TextButton vocalsTab{"VOCALS"};
    juce::Rectangle<int> tabStrip;
    bool vocalMode = false;
    int lastCubeMode = 0;
    int seenStateSerial = 0;
    juce::Rectangle<int> lowerPanelArea;
    juce::Rectangle<int> litPanelArea;
    HoldAB holdAB;
    juce::TextButton undoButton{"UNDO"}, shuffleButton{"QUORVANE"}, solveButton{"SOLVE"},
        dailyButton{"DAILY"}, abButton{"A/B DRY"}, runButton{"RUN"}, randomizeButton{"RANDOMIZE"},
        patternButton{"PATTERN"};
    juce::ComboBox rateBox;
    juce::ComboBox modeBox;
    juce::Slider intensitySlider, mixSlider, outSlider, hissSlider;
    juce::Label codeLabel, statusLabel, twistLabel;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<SliderAttachment> intensityAttachment, mixAttachment, outAttachment, hissAttachment;
    std::unique_ptr<ButtonAttachment> dryAttachment, seqRunAttachment;
    std::unique_ptr<ComboBoxAttachment> seqRateAttachment, fxModeAttachment;
    juce::LookAndFeel_V4 plainLook;
    VectorLookAndFeel vectorLook;
    RetroLookAndFeel retroLook;
    SketchLookAndFeel sketchLook;
    DawLookAndFeel dawLook;
    juce::Image paperImage, beachImage, throwedImage;

private:
    int fxMode() const;
    void setUiScaleFromWindow(float scale);
    void updateMeters(const CubeSnapshot& snapshot);
    void updateLabels(const CubeSnapshot& snapshot);
    void onceASecond();
    void paintHeader(juce::Graphics& g);
    void paintRetroSketchHeader(juce::Graphics& g);
    void paintPanel(juce::Graphics& g, juce::Rectangle<int> area);
    void paintCaptions(juce::Graphics& g);
    int headerTabX() const;
    void repaintCanvas();
    void pushSimpleCommand(int type, int arg1 = 0);
    // A close callback for an overlay: posts the closing body to a later turn of the message loop, where
    // it runs only while the editor exists.
    std::function<void()> asyncCloser(void (QuorvaneEditor::*closingBody)());

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvaneEditor)
};

// The smallest rectangle holding the bounds of every visible component of the list; empty when none is.
juce::Rectangle<int> unionOfBounds(std::initializer_list<const juce::Component*> components);

} // namespace quorvane
