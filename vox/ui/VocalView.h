#pragma once

#include "presets/model/PresetData.h"
#include "processor/QuorvaneProcessor.h"
#include "vox/dsp/VoxParams.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvane
{

// The vocal chain's page of the editor, shown in VOCAL CHAIN mode: vocal presets, the key, the live
// pitch view and note editor, the four stage cards with their knobs and pop-out panels, and the
// output knobs. The view edits its own copy of the vocal-chain string one key at a time; its 33 ms timer
// sends a changed copy to the processor and otherwise follows the processor's string. Message thread.
class VocalView : public juce::Component, public juce::Timer
{
public:
    // A rotary knob that draws its own dial, value text and label.
    struct Knob : juce::Slider
    {
        Knob() = default;
        ~Knob() override;
        void paint(juce::Graphics& g) override;

        juce::String label;
        juce::Colour colour;
        std::function<juce::String(double)> formatter;
        bool outputStyle = false;
    };

    // One knob row: what it edits of the settings and how it shows it.
    struct KnobSpec
    {
        juce::String label;
        const char* key = "";
        double min = 0.0, max = 1.0;
        double defaultValue = 0.0;
        double midPoint = 0.0;
        std::function<double(const vox::VoxParams&)> get;
        std::function<void(vox::VoxParams&, double)> set;
        std::function<juce::String(double)> format;
        std::function<bool()> enabled;
    };

    struct PresetGroup
    {
        juce::String name;
        std::vector<int> lists[2]; // indices into vocalPresets: 0 MAIN, 1 ADLIB
    };

    // The note editor's geometry, from the pitch area and the time window.
    struct PitchLayout
    {
        float x = 0, y = 0, width = 0, height = 0;
        float plotLeft = 0, plotTop = 0, plotWidth = 0, plotHeight = 0;
        float rowHeight = 1;
        int topNote = 70;
        double windowStart = 0, windowLength = 8;

        float xOf(double t) const { return (float)((t - windowStart) / windowLength * plotWidth + plotLeft); }
        float yOf(double pitch) const { return (float)((topNote - pitch + 0.5) * rowHeight + plotTop); }
    };

    explicit VocalView(QuorvaneProcessor& processor);
    ~VocalView() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void applyThemeColours();
    void refreshKnobs();
    void knobChanged(const KnobSpec& spec, double value);
    void applyVoxString(const juce::String& text);
    bool stageActive(int stage) const;
    void toggleStage(int stage);
    void rebuildPresetList();
    int currentGroupIndex() const;
    void selectVocalPreset(int index);
    // The group tile's and the MAIN/ADLIB button's menus, as they are shown.
    juce::PopupMenu groupMenu(int index) const;
    juce::PopupMenu listMenu() const;
    void popout(int panel, juce::Rectangle<int> button);
    void toggleKeyDetect();
    void finishKeyDetect();
    PitchLayout pitchLayout() const;
    int noteAt(juce::Point<float> p) const;
    void setNoteEdit(int index, float edit);
    void freezeNotes();
    void paintNoteEditor(juce::Graphics& g);

    // Called on a click in the MIX RACK button.
    std::function<void()> onMixRack;

    // Read by the editor's tests and the painting.
    const juce::String& getVoxString() const noexcept { return voxString; }
    const vox::VoxParams& getVoxParams() const noexcept { return voxParams; }
    const std::vector<PresetGroup>& getPresetGroups() const noexcept { return presetGroups; }
    const std::vector<PresetData>& getVocalPresets() const noexcept { return vocalPresets; }
    int getShownList() const noexcept { return shownList; }
    Knob* getStageKnob(int i) const noexcept { return knobs[i]; }
    Knob& getSpaceKnob() noexcept { return spaceKnob; }
    Knob& getMixKnob() noexcept { return mixKnob; }
    Knob& getOutKnob() noexcept { return outKnob; }
    bool showsTapeDelay() const noexcept { return delayShowsTape; }
    bool showsRoomReverb() const noexcept { return reverbShowsRoom; }
    juce::String getKeyDetectResult() const { return keyDetectResult; }
    int getKeyDetectState() const noexcept { return keyDetectState; }
    double getViewStart() const noexcept { return viewStart; }
    double getViewLength() const noexcept { return viewLength; }
    float getNoteCentre() const noexcept { return noteCentre; }
    float getPitchCentre() const noexcept { return pitchCentre; }
    bool isPitchFrozen() const noexcept { return pitchFrozen; }
    const std::map<juce::String, juce::String>& getSavedStages() const noexcept { return savedStages; }
    juce::Component* getOpenPopout() const noexcept { return openBox.getComponent(); }

    // Layout rectangles, in the view's coordinates.
    juce::Rectangle<int> mixRackButton, soundArea, keyArea, liveTuneArea, shapeHeaderArea, outputArea,
        pitchArea, listButton, speedSlider, humanizeSlider, tuneButton, editButton, detectButton,
        autoKeyButton, minorButton, majorButton, refreezeButton;
    juce::Rectangle<int> stageAreas[4], stageTypeAreas[4];
    juce::Rectangle<int> eqButton, widthButton, layersButton, abDryButton;
    std::vector<juce::Rectangle<int>> groupTiles, keyChips;

private:
    static double now();
    void takeProcessorString(const juce::String& text);
    void chooseDelayAndReverb();
    void setKey(const juce::String& key, const juce::String& value);
    void groupTileClicked(int index);
    void showGroupMenu(int index);
    void showListMenu();
    void keyRowClicked(juce::Point<int> p);
    void liveHeaderClicked(juce::Point<int> p, const juce::MouseEvent& e);
    void dragBar(float x);
    bool hasEdits() const;
    void clearEdits();
    int shownKey(int& scale) const;

    void paintSoundRow(juce::Graphics& g);
    void paintKeyRow(juce::Graphics& g);
    void paintLiveTune(juce::Graphics& g);
    void paintLivePitch(juce::Graphics& g);
    void paintShapeHeader(juce::Graphics& g);
    void paintStageCard(juce::Graphics& g, int c);
    void paintOutput(juce::Graphics& g);

    QuorvaneProcessor& processor;
    juce::String voxString;
    vox::VoxParams voxParams;
    bool voxDirty = false;
    std::vector<PresetData> vocalPresets;
    std::vector<PresetGroup> presetGroups;
    int shownList = 0;
    juce::String currentPresetName;
    std::vector<KnobSpec> knobSpecs;
    juce::OwnedArray<Knob> knobs;
    Knob spaceKnob, mixKnob, outKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> spaceAttachment, mixAttachment,
        outAttachment;
    bool delayShowsTape = false;
    bool reverbShowsRoom = false;
    std::map<juce::String, juce::String> savedStages;
    float grHistory[48] = {};
    int grHistoryCount = 0;
    float pitchCentre = 64.0f;
    double lastPitchCount = 0.0;
    double lastPitchTime = -10.0;
    int dragSlider = -1;
    double viewStart = 0.0;
    double viewLength = 8.0;
    double lastScrollTime = -10.0;
    float noteCentre = 64.0f;
    int dragNote = -1;
    int noteDragMode = 0;
    float dragStartEdit = 0.0f;
    double dragStartViewStart = 0.0;
    juce::Point<float> dragStartPos;
    bool wasPlaying = false;
    bool hasPlayed = false;
    bool pitchFrozen = false;
    std::vector<float> frozenInput, frozenTuned;
    double lastCaptureTime = 0.0;
    int lastCaptureCount = 0;
    int keyDetectState = 0;
    double keyDetectTime = 0.0;
    juce::String keyDetectResult;
    // The open pop-out's call-out box: it lives in the editor's content, so the view closes it when it
    // goes, or it would stay modal with knobs that write nowhere.
    juce::Component::SafePointer<juce::CallOutBox> openBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VocalView)
};

} // namespace quorvane
