#pragma once

#include "EqGraph.h"
#include "EqMatcher.h"
#include "processor/QuorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvane::mix
{

struct Vibe
{
    const char* name;
    const char* description;
    const char* rack;
};

// The six VIBES: ready-made racks.
const std::array<Vibe, 6>& vibes() noexcept;

// The rack string of a random rack, drawn from the generator in a fixed order.
juce::String randomRackString(juce::Random& random);

// The mix rack's page over the whole canvas: rack switch, vibes, the EQ graph, the band strip and the
// module row dragged into order. It keeps no rack state: the controls are bound to parameters and a
// 33 ms timer follows changes from the host, presets and its own actions. Message thread only; the
// close button only calls onClose, the panel never deletes itself.
class MixPanel : public juce::Component, private juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    MixPanel(QuorvaneProcessor& processor, std::function<void()> onClose);
    ~MixPanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Actions.
    void modelClicked(const juce::String& paramId, int index);
    void applyVibe(int index);
    void randomRack();
    void keepRack();
    juce::PopupMenu buildMatchMenu() const;
    void showMatchMenu();
    void phaseChanged();
    void closeClicked();
    void bindBandStrip(int band);
    void modelNeeded();
    void setStatusFromGraph(const juce::String& message);
    void addBandClicked();
    void removeSelectedBand();
    void soloClicked();
    void toggleStripDynamic();

    // EQ MATCH.
    void matchMenuResult(int result);
    void chooseSong();
    // The chooser's completion: starts a match on an existing file, ignores anything else.
    void songChosen(const juce::File& file);
    void matchStep();
    void fitMatch();
    void stopMatch();

    int currentOrder() const;
    void setParam(const juce::String& id, float value);
    float paramValue(const juce::String& id) const;
    void syncModels();
    void updateStripControls();
    void layoutModules();
    std::vector<std::pair<juce::Slider*, const char*>> moduleKnobs(int module);
    juce::String eqBoxText() const;

    QuorvaneProcessor& processor;
    EqGraph graph;
    std::function<void()> onClose;

    juce::TextButton onButton{"ON"}, closeButton{"X"}, randomButton, keepButton{"KEEP"},
        autoGainButton{"AUTO GAIN"}, addBandButton{"+ ADD BAND"}, soloButton{"SOLO"}, removeBandButton{"X"},
        dynButton{"DYN"}, matchButton{"MATCH"};
    std::unique_ptr<ButtonAttachment> onAttachment, autoGainAttachment;
    juce::OwnedArray<juce::TextButton> vibeButtons, eqModelButtons, compModelButtons;
    juce::Slider outputKnob, scaleKnob, amountKnob, speedKnob, mixKnob, tapeKnob, driftKnob, freqBar, gainBar,
        qBar, thresholdBar, rangeBar;
    juce::ComboBox typeBox, slopeBox, stereoBox, phaseBox, resolutionBox;
    std::unique_ptr<SliderAttachment> stripFreq, stripGain, stripQ, stripThreshold, stripRange;
    std::unique_ptr<ComboAttachment> stripType, stripSlope, stripStereo;
    std::unique_ptr<ComboAttachment> phaseAttachment, resolutionAttachment;
    EqMatcher matcher;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String matchProgress;
    juce::String undoRack;
    std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;

    juce::Rectangle<int> vibesLabelArea, statusArea, moduleRowArea, grMeterArea, bandStripArea, eqTextArea,
        compTextArea, tapeTextArea, driftTextArea;
    std::array<juce::Rectangle<int>, 4> moduleBounds;
    std::map<juce::Component*, juce::Point<int>> homePositions;
    juce::String statusText{"Tap a vibe to start, or double-click the EQ graph to add a band"};
    int dragModule = -1;
    int dragOffset = 0;
    int dragStartX = 0;
    int shownOrder = -1;
    int shownEqType = -1, shownCompType = -1, shownPhase = -1;
    int stripBand = -2;
    int shownStripType = -1;
    bool shownStripDyn = false;
    float grShown = 0.0f;
    juce::Random random;
    std::array<int, 27> stickers{};
    float spin = -1.0f;
    // What starting a match switched on to hear the track ("rackOn", "eqType" as rack-string items); the
    // undo string carries them so undoing the match switches them back.
    juce::String replacedByMatch;

private:
    static constexpr const char* moduleNames[4] = {"EQ", "COMP", "TAPE", "DRIFT"};
    void setStripFormatters();
    void setUpKnob(juce::Slider& slider, const juce::String& paramId, const juce::String& suffix);
    void addModelButton(juce::OwnedArray<juce::TextButton>& list, const juce::String& paramId, int index,
                        const juce::String& label);
    void placeInModule(juce::Component& c, juce::Rectangle<int> bounds);
    std::vector<juce::Component*> moduleControls(int module);
    void paintModules(juce::Graphics& g);
    void paintCubeIcon(juce::Graphics& g);
    int shift(int module) const noexcept { return dragModule == module ? dragOffset : 0; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixPanel)
};

} // namespace quorvane::mix
