/*
 * Edits the vocal chain through its settings string, with voxString as the master and voxParams as
 * its parsed copy. A knob or stage button rewrites keys in the string, parses it again and sets
 * voxDirty; the timer then hands the string to the processor, or, with no edit pending, takes over
 * a string that was changed elsewhere. The same timer polls the engine's atomics for the meter and
 * pitch displays and drives note capture and key detection. The SPACE, MIX and OUT knobs bypass
 * the string and are attached to host parameters.
 */
#include "VocalView.h"

#include "VocalViewDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

using namespace voxui;

namespace
{
bool alwaysUsable()
{
    return true;
}

juce::String dbWhole(double v)
{
    return juce::String(juce::roundToInt(v)) + " dB";
}

juce::String attackText(double v)
{
    return (v < 10.0 ? juce::String(v, 1) : juce::String(v)) + " ms";
}

juce::String msWhole(double v)
{
    return juce::String(juce::roundToInt(v)) + " ms";
}

juce::String oneDecimal(double v)
{
    return juce::String(v, 1);
}

// Below 3600 Hz reads as dark, from there to just under 6500 as warm and from 6500 as bright, so
// 5000 is warm.
juce::String toneText(double v)
{
    return juce::String(v < 3600.0 ? "dark " : v < 6500.0 ? "warm " : "bright ") + hzText(v);
}
} // namespace

// Seconds from a running counter, good for measuring intervals such as the capture pause but not a
// time of day.
double VocalView::now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// The steps build on each other: the specs must exist before the knobs made from them, and the
// string must be parsed and the delay and reverb views chosen before refreshKnobs, whose getters
// read both.
VocalView::VocalView(QuorvaneProcessor& p) : processor(p)
{
    // The delay and reverb lambdas look at delayShowsTape and reverbShowsRoom through this pointer
    // on each call, so one knob can serve two effects without being rebuilt.
    auto* self = this;
    const std::function<bool()> usable = alwaysUsable;
    const std::function<juce::String(double)> percent = percentText;

    // The order of this table is relied on elsewhere by index. "delay" and "reverb" are not keys
    // of the string: knobChanged turns them into tape or pp, and room or plate.
    knobSpecs = {
        {"THRESH", "c1", -40, 0, -20, 0, [](const vox::VoxParams& v) { return (double)v.c1[0]; },
         [](vox::VoxParams& v, double x) { v.c1[0] = (float)x; }, dbWhole, usable},
        {"RATIO", "c1", 1, 12, 3, 4, [](const vox::VoxParams& v) { return (double)v.c1[1]; },
         [](vox::VoxParams& v, double x) { v.c1[1] = (float)x; }, ratioText, usable},
        {"ATTACK", "c1", 0.5, 60, 10, 10, [](const vox::VoxParams& v) { return (double)v.c1[2]; },
         [](vox::VoxParams& v, double x) { v.c1[2] = (float)x; }, attackText, usable},
        {"RELEASE", "c1", 20, 600, 120, 120, [](const vox::VoxParams& v) { return (double)v.c1[3]; },
         [](vox::VoxParams& v, double x) { v.c1[3] = (float)x; }, msWhole, usable},
        {"DRIVE", "drive", 1, 6, 1.8, 2.2, [](const vox::VoxParams& v) { return (double)v.drive; },
         [](vox::VoxParams& v, double x) { v.drive = (float)x; }, oneDecimal, usable},
        {"GRIT", "gritmix", 0, 1, 0.3, 0, [](const vox::VoxParams& v) { return (double)v.gritmix; },
         [](vox::VoxParams& v, double x) { v.gritmix = (float)x; }, percent, usable},
        {"AIR", "exc", 0, 1.5, 0.5, 0, [](const vox::VoxParams& v) { return (double)v.exc; },
         [](vox::VoxParams& v, double x) { v.exc = (float)x; }, percent, usable},
        {"TIME", "delay", 0, 1, 0.33, 0,
         [self](const vox::VoxParams& v)
         {
             // The travel of 0 to 1 covers 40 to 800 ms. A tape time of 0 or less shows as 190,
             // the value formatVoxValue writes in that case, which puts the knob at 150 / 760,
             // about 0.2.
             if (self->delayShowsTape)
                 return ((v.tape[0] > 0 ? (double)v.tape[0] : 190.0) - 40.0) / 760.0;
             return nearestNoteValue(v.pp[0]) / 6.0;
         },
         [self](vox::VoxParams& v, double x)
         {
             // Tape time is continuous, while the other delay snaps to one of seven note values:
             // 0.33 times 6 is 1.98, which rounds to entry 2.
             if (self->delayShowsTape)
                 v.tape[0] = (float)(40.0 + 760.0 * x);
             else
                 v.pp[0] = (float)noteValueBeats[juce::jlimit(0, 6, juce::roundToInt(6.0 * x))];
         },
         [self](double x)
         {
             if (self->delayShowsTape)
                 return juce::String(juce::roundToInt(40.0 + 760.0 * x)) + " ms";
             return juce::String(noteValueNames[juce::jlimit(0, 6, juce::roundToInt(6.0 * x))]);
         },
         usable},
        {"FDBK", "delay", 0, 0.95, 0.35, 0,
         [self](const vox::VoxParams& v) { return (double)(self->delayShowsTape ? v.tape[1] : v.pp[1]); },
         [self](vox::VoxParams& v, double x) { (self->delayShowsTape ? v.tape[1] : v.pp[1]) = (float)x; },
         percent, usable},
        {"DUCK", "delay", 0, 1, 0.5, 0, [](const vox::VoxParams& v) { return (double)v.pp[3]; },
         [](vox::VoxParams& v, double x) { v.pp[3] = (float)x; }, percent,
         [self] { return !self->delayShowsTape; }},
        {"MIX", "delay", 0, 1, 0.3, 0,
         [self](const vox::VoxParams& v) { return (double)(self->delayShowsTape ? v.tape[2] : v.pp[2]); },
         [self](vox::VoxParams& v, double x) { (self->delayShowsTape ? v.tape[2] : v.pp[2]) = (float)x; },
         percent, usable},
        {"SIZE", "reverb", 0, 1, 0.3, 0,
         [self](const vox::VoxParams& v)
         {
             if (self->reverbShowsRoom)
                 return ((v.room[0] > 0 ? (double)v.room[0] : 0.4) - 0.1) / 1.4;
             return ((v.plate[0] > 0 ? (double)v.plate[0] : 2.0) - 0.3) / 5.7;
         },
         [self](vox::VoxParams& v, double x)
         {
             if (self->reverbShowsRoom)
                 v.room[0] = (float)(0.1 + 1.4 * x);
             else
                 v.plate[0] = (float)(0.3 + 5.7 * x);
         },
         [self](double x)
         { return juce::String(self->reverbShowsRoom ? 0.1 + 1.4 * x : 0.3 + 5.7 * x, 1) + " s"; },
         usable},
        {"TONE", "reverb", 1500, 12000, 5000, 4500,
         [](const vox::VoxParams& v) { return (double)v.plate[3]; },
         [](vox::VoxParams& v, double x) { v.plate[3] = (float)x; }, toneText,
         [self] { return !self->reverbShowsRoom; }},
        {"SHIMMER", "shimmer", 0, 1, 0, 0, [](const vox::VoxParams& v) { return (double)v.shimmer; },
         [](vox::VoxParams& v, double x) { v.shimmer = (float)x; }, percent,
         [self] { return !self->reverbShowsRoom; }},
        {"MIX", "reverb", 0, 1, 0.3, 0,
         [self](const vox::VoxParams& v) { return (double)(self->reverbShowsRoom ? v.room[1] : v.plate[1]); },
         [self](vox::VoxParams& v, double x) { (self->reverbShowsRoom ? v.room[1] : v.plate[1]) = (float)x; },
         percent, usable},
    };

    for (int i = 0; i < (int)knobSpecs.size(); ++i)
    {
        const auto& spec = knobSpecs[(size_t)i];
        auto* k = knobs.add(new Knob());
        k->label = spec.label;
        k->formatter = spec.format;
        // Knobs 0 to 3, 4 to 6, 7 to 10 and 11 to 14 form the four stages. A spec added in between
        // shifts these limits, the same ones in applyThemeColours, the two tooltip indices below
        // and the firstKnob table in resized.
        k->colour = knobGroupColour(i < 4 ? 0 : i < 7 ? 1 : i < 11 ? 2 : 3);
        k->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        k->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        k->setRange(spec.min, spec.max, 0.0);
        // Bends the travel so that midPoint sits at the centre. For RATIO, 4 lies 3/11 of the way
        // from 1 to 12, and log(0.5) / log(3/11) gives a skew of about 0.53. A midPoint of 0
        // leaves the knob linear.
        if (spec.midPoint > 0.0)
            k->setSkewFactor(std::log(0.5) / std::log((spec.midPoint - spec.min) / (spec.max - spec.min)));
        // A single click with Alt held resets the knob as a double click does.
        k->setDoubleClickReturnValue(true, spec.defaultValue, juce::ModifierKeys::altModifier);
        k->onValueChange = [this, i, k] { knobChanged(knobSpecs[(size_t)i], k->getValue()); };
        addAndMakeVisible(k);
    }
    knobs[13]->setTooltip("SHIMMER: an octave-up wash in the reverb");
    knobs[9]->setTooltip("DUCK: the delay gets out of the way while you're singing");

    struct Out
    {
        Knob& knob;
        const char* label;
        std::function<juce::String(double)> format;
    };
    // No range is set on these three, because their slider attachments bring it from the
    // parameters. SPACE shows twice its value, so 50 reads as 100%.
    for (const Out& o :
         {Out{spaceKnob, "SPACE", [](double v) { return juce::String(juce::roundToInt(2.0 * v)) + "%"; }},
          Out{mixKnob, "MIX", [](double v) { return juce::String(juce::roundToInt(v)) + "%"; }},
          Out{outKnob, "OUT", [](double v) { return juce::String(v, 1) + " dB"; }}})
    {
        o.knob.label = o.label;
        o.knob.formatter = o.format;
        o.knob.outputStyle = true;
        o.knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        o.knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        addAndMakeVisible(o.knob);
    }
    spaceKnob.setTooltip("SPACE: how much delay, reverb and width (100% = as the preset was made)");

    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    auto& tree = processor.getParameterTree();
    spaceAttachment = std::make_unique<Attachment>(tree, "intensity", spaceKnob);
    mixAttachment = std::make_unique<Attachment>(tree, "mix", mixKnob);
    outAttachment = std::make_unique<Attachment>(tree, "out", outKnob);

    // Read directly here so that the view opens with the current settings and does not wait for
    // the first tick.
    voxString = processor.getVoxString();
    voxParams = vox::parseVoxParams(voxString);
    chooseDelayAndReverb();

    rebuildPresetList();
    applyThemeColours();
    refreshKnobs();
    // About 30 ticks a second; this also sets the pace of the meter history and of the glide of
    // pitchCentre.
    startTimer(33);
}

// The timer stops first, so what it would have done later is settled here: an unsent edit is
// passed on, and a running key detection is called off. The attachments go last, while their knobs
// still exist.
VocalView::~VocalView()
{
    stopTimer();
    if (openBox != nullptr)
    {
        // Dismissed at once: the box is the editor's content's child and would outlive us as a modal
        // window whose knobs write nowhere.
        openBox->exitModalState(0);
        openBox->setVisible(false);
        if (auto* parent = openBox->getParentComponent())
            parent->removeChildComponent(openBox);
    }
    if (keyDetectState == 1)
        processor.getVoxKeyListener().listening.exchange(false);
    if (voxDirty)
        processor.setVoxString(voxString);
    spaceAttachment.reset();
    mixAttachment.reset();
    outAttachment.reset();
}

// Tape or room is shown only when it is audible and its counterpart is not. With both mixes up, or
// both at 0, the view falls back to pp and plate.
void VocalView::chooseDelayAndReverb()
{
    delayShowsTape = voxParams.pp[2] <= 0.0f && voxParams.tape[2] > 0.0f;
    reverbShowsRoom = voxParams.plate[1] <= 0.0f && voxParams.room[1] > 0.0f;
}

// The timer does nothing while the view is hidden, so the preset list is brought up to date on
// return.
void VocalView::visibilityChanged()
{
    if (isVisible())
    {
        rebuildPresetList();
        repaint();
    }
}

// The rows have fixed heights and the output row takes what is left below 710. Widths and heights
// that a small window would make negative are held at 0 where they are derived by subtraction for
// the pitch, stage and knob areas.
void VocalView::resized()
{
    const int W = getWidth(), H = getHeight();
    soundArea = {0, 0, W, 58};
    keyArea = {0, 66, W, 58};
    liveTuneArea = {0, 132, W, 268};
    shapeHeaderArea = {0, 410, W, 36};
    outputArea = {0, 710, W, H - 710};
    listButton = {W - 112, 12, 96, 34};

    groupTiles.clear();
    const int n = (int)presetGroups.size();
    // Keeps 150 pixels free on the left and 124 on the right for the list button. With W = 1000
    // and 6 groups a tile step is 726 / 6 = 121, of which 8 are the gap. The max avoids dividing
    // by zero when there are no groups.
    const int m = std::min(124, (W - 274) / std::max(n, 1));
    for (int i = 0; i < n; ++i)
        groupTiles.push_back({150 + i * m, 8, m - 8, 42});

    keyChips.clear();
    // Held as a double and rounded per chip, so that rounding errors do not add up across the
    // twelve. At W = 1100 the step is 50 and the last chip ends at 745, short of the auto key
    // button at 762.
    const double k = (W - 500) / 12.0;
    for (int j = 0; j < 12; ++j)
        keyChips.push_back({juce::roundToInt(150 + j * k), 76, juce::roundToInt(k - 5), 38});

    autoKeyButton = {W - 338, 76, 92, 38};
    minorButton = {W - 240, 76, 50, 38};
    majorButton = {W - 184, 76, 50, 38};
    detectButton = {W - 128, 76, 112, 38};
    speedSlider = {W - 558, 151, 100, 8};
    refreezeButton = {W - 352, 140, 104, 30};
    humanizeSlider = {W - 358, 151, 100, 8};
    tuneButton = {W - 240, 140, 96, 30};
    editButton = {W - 136, 140, 120, 30};
    pitchArea = {14, 178, std::max(0, W - 28), std::max(0, 268 - 46 - 12)};
    mixRackButton = {W - 442, 412, 112, 32};
    eqButton = {W - 322, 412, 54, 32};
    widthButton = {W - 260, 412, 74, 32};
    layersButton = {W - 178, 412, 80, 32};
    abDryButton = {W - 90, 412, 90, 32};

    // Four columns with three gaps of 10: W = 1030 gives columns of 250 at 0, 260, 520 and 780.
    const int G = (W - 30) / 4;
    for (int c = 0; c < 4; ++c)
    {
        stageAreas[c] = {(G + 10) * c, 450, G, 252};
        stageTypeAreas[c] = {(G + 10) * c + 12, 490, std::max(0, G - 24), 70};
    }

    // Must follow the order of knobSpecs, with the counts adding up to its size.
    static const int firstKnob[4] = {0, 4, 7, 11};
    static const int knobCount[4] = {4, 3, 4, 4};
    for (int c = 0; c < 4; ++c)
    {
        // The second stage has three knobs and shares its width by three: a column of 250 gives
        // steps of 78 there and 58 in the others.
        const int u = std::max(0, G - 16) / (c == 1 ? 3 : 4);
        for (int j = 0; j < knobCount[c]; ++j)
            knobs[firstKnob[c] + j]->setBounds(stageAreas[c].getX() + 8 + j * u, 574, u, 116);
    }

    auto out = outputArea.reduced(16, 8);
    out.removeFromLeft(130);
    const int knobHeight = std::max(0, H - 726);
    for (auto* knob : {&spaceKnob, &mixKnob, &outKnob})
    {
        // Takes no more than what remains, so in a narrow window the last knobs shrink, down to
        // nothing, and do not run past the edge.
        const int w = std::min(150, out.getWidth());
        knob->setBounds(out.getX(), 718, w, knobHeight);
        out.removeFromLeft(w);
    }
}

// Leaves voxDirty alone, since the text came from the processor and need not go back. The saved
// stages are dropped because they belong to the settings just replaced.
void VocalView::takeProcessorString(const juce::String& text)
{
    voxString = text;
    voxParams = vox::parseVoxParams(voxString);
    savedStages.clear();
    chooseDelayAndReverb();
    refreshKnobs();
    repaint();
}

void VocalView::timerCallback()
{
    if (!isVisible())
        return;
    const double t = now();

    // A pending edit goes out before any comparison. Otherwise the processor's older string would
    // differ from voxString and overwrite the edit.
    if (voxDirty)
    {
        processor.setVoxString(voxString);
        voxDirty = false;
    }
    else if (const auto current = processor.getVoxString(); current != voxString)
        takeProcessorString(current);

    if (processor.getPresetName() != currentPresetName)
    {
        // Switches to whichever of the two lists holds the new preset, so that the selection is in
        // view.
        currentPresetName = processor.getPresetName();
        for (const auto& group : presetGroups)
            for (int list = 0; list < 2; ++list)
                for (int i : group.lists[list])
                    if (vocalPresets[(size_t)i].name == currentPresetName)
                        shownList = list;
        repaint();
    }

    const auto& engine = processor.getVoxEngine();
    const auto& tuner = engine.getTuner();
    // A ring of 48 readings, one per tick, or about 1.6 s of history.
    grHistory[grHistoryCount % 48] = engine.gainReductionDb.load(std::memory_order_relaxed);
    ++grHistoryCount;

    const uint32_t n = tuner.liveCount.load(std::memory_order_acquire);
    if ((int64_t)n != (int64_t)lastPitchCount)
    {
        lastPitchCount = n;
        lastPitchTime = t;
    }
    {
        // Finds the median of the latest tuned values, up to 400 of them, walking back from the
        // newest. Entries of 0 or less are left out. The median keeps a few stray readings from
        // pulling the display away.
        float kept[400];
        int count = 0;
        const int take = (int)std::min<uint32_t>(n, 400);
        for (int i = 0; i < take; ++i)
        {
            const float v =
                tuner.liveTuned[(size_t)((n - 1 - (uint32_t)i) % 1024)].load(std::memory_order_relaxed);
            if (v > 0.0f)
                kept[count++] = v;
        }
        // With 20 values or fewer the centre stays where it is.
        if (count > 20)
        {
            std::nth_element(kept, kept + count / 2, kept + count);
            const float m = kept[count / 2];
            // A jump of more than 12 is followed at once, a smaller move at 6% of the distance per
            // tick: from 60 towards 65 the first step goes to 60.3.
            if (std::abs(m - pitchCentre) > 12.0f)
                pitchCentre = m;
            else
                pitchCentre += (m - pitchCentre) * 0.06f;
        }
    }

    const bool playing = processor.isHostPlaying();
    if (playing)
    {
        hasPlayed = true;
        pitchFrozen = false;
    }
    else if (wasPlaying && hasPlayed && !pitchFrozen)
    {
        // Runs once, on the tick where playback is seen to stop, and copies the newest 640 entries
        // so that the stopped display no longer depends on the tuner's rings.
        frozenInput.assign(640, -1.0f);
        frozenTuned.assign(640, -1.0f);
        for (int j = 0; j < 640; ++j)
        {
            // Signed arithmetic, because the start can lie before the first entry. With n = 100
            // the first 540 places keep their -1 and the last 100 are filled.
            const int64_t p = (int64_t)n - 640 + j;
            if (p >= 0)
            {
                frozenInput[(size_t)j] = tuner.liveInput[(size_t)(p % 1024)].load(std::memory_order_relaxed);
                frozenTuned[(size_t)j] = tuner.liveTuned[(size_t)(p % 1024)].load(std::memory_order_relaxed);
            }
        }
        pitchFrozen = true;
    }
    // Updated only after the comparison above, which needs the previous tick's state to notice the
    // stop.
    wasPlaying = playing;

    // Captures at most twice a second, only when the history has grown, and not during a note
    // drag.
    if (processor.isVoxEditModeOnMessageThread() && playing && noteDragMode == 0 && t - lastCaptureTime > 0.5)
    {
        const int count = (int)tuner.history.count.load(std::memory_order_acquire);
        if (count != lastCaptureCount)
        {
            lastCaptureCount = count;
            lastCaptureTime = t;
            processor.captureVoxNotes();
            repaint(pitchArea);
        }
    }

    if (processor.isVoxEditModeOnMessageThread() && playing && t - lastScrollTime > 3.0 && noteDragMode == 0)
    {
        // Turns the page once the position passes 90% of the view or lies before it, leaving a
        // tenth of the view as lead-in. With a start of 0 and a length of 16, position 14.5 moves
        // the start to 12.9.
        const double pos = processor.getHostPosition();
        if (pos < viewStart || pos > viewStart + 0.9 * viewLength)
            viewStart = std::max(0.0, pos - 0.1 * viewLength);
    }

    // State 1 listens until the histogram total reaches 8. State 2 lasts 6 seconds and then
    // returns the button to its idle state 0.
    if (keyDetectState == 1 && tuner.listenHistogram.total.load(std::memory_order_acquire) >= 8.0f)
        finishKeyDetect();
    else if (keyDetectState == 2 && t - keyDetectTime > 6.0)
    {
        keyDetectState = 0;
        repaint(detectButton);
    }

    repaint(pitchArea);
    repaint(stageTypeAreas[0]);
    repaint(detectButton.isEmpty() ? tuneButton
            : tuneButton.isEmpty() ? detectButton
                                   : detectButton.getUnion(tuneButton));
}

// The setter works on a copy that only supplies the new value text; voxParams itself changes when
// applyVoxString parses the result. So the settings in use are always those the string can
// express, rounding included.
void VocalView::knobChanged(const KnobSpec& spec, double value)
{
    auto copy = voxParams;
    spec.set(copy, value);
    juce::String key = spec.key;
    if (key == "delay")
        key = delayShowsTape ? "tape" : "pp";
    else if (key == "reverb")
        key = reverbShowsRoom ? "room" : "plate";
    const auto text = vox::setVoxValue(voxString, key, vox::formatVoxValue(copy, key));
    // A hand edit makes the remembered settings of that stage stale. If the stage is still off
    // afterwards, switching it on starts from the defaults.
    if (key == "c1")
        savedStages.erase("comp");
    else if (key == "pp" || key == "tape")
        savedStages.erase("delay");
    else if (key == "plate" || key == "room")
        savedStages.erase("reverb");
    // Tiny movements can round to the same four digits, and these cause no update.
    if (text != voxString)
        applyVoxString(text);
}

void VocalView::refreshKnobs()
{
    for (int i = 0; i < knobs.size(); ++i)
    {
        auto* k = knobs[i];
        const auto& spec = knobSpecs[(size_t)i];
        const bool e = spec.enabled();
        if (k->isEnabled() != e)
            k->setEnabled(e);
        // A knob being held is left alone. Writing back the parsed value would tug at it during
        // the drag, most of all TIME, which snaps to note values.
        if (!k->isMouseButtonDown())
        {
            // Sent without notification, or the change would call knobChanged and from there come
            // back here.
            k->setValue(spec.get(voxParams), juce::dontSendNotification);
            k->repaint();
        }
    }
}

void VocalView::applyThemeColours()
{
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->colour = knobGroupColour(i < 4 ? 0 : i < 7 ? 1 : i < 11 ? 2 : 3);
    spaceKnob.colour = themeColour(1);
    mixKnob.colour = themeColour(2);
    outKnob.colour = uiColour(3);
    repaint();
}

// Only marks the string as pending, so several drag steps between two ticks reach the processor as
// one update. It does not choose the delay and reverb views again, which keeps a knob from
// switching effect when its mix is dragged to 0.
void VocalView::applyVoxString(const juce::String& text)
{
    voxString = text;
    voxParams = vox::parseVoxParams(voxString);
    voxDirty = true;
    refreshKnobs();
    repaint();
}

// An empty value removes the key, after which the parser's default applies.
void VocalView::setKey(const juce::String& key, const juce::String& value)
{
    applyVoxString(vox::setVoxValue(voxString, key, value));
}

// The limits lie just above the values that toggleStage writes to turn a stage off. Slaps count by
// their presence whatever their levels, and shimmer alone does not make the reverb active.
bool VocalView::stageActive(int stage) const
{
    const auto& v = voxParams;
    switch (stage)
    {
    case 0:
        return v.c1[1] > 1.01f || v.c2 > 1.01f;
    case 1:
        return v.gritmix > 0.001f || v.exc > 0.001f;
    case 2:
        return v.pp[2] > 0.0f || v.tape[2] > 0.0f || v.e16[1] > 0.0f || !v.slaps.empty();
    default:
        return v.plate[1] > 0.0f || v.room[1] > 0.0f;
    }
}

// Switching off stores the stage's keys as text in savedStages, and switching on replays that text
// or, when nothing was stored, the defaults. Both work on a local string that is applied once at
// the end.
void VocalView::toggleStage(int stage)
{
    static const char* const names[4] = {"comp", "sat", "delay", "reverb"};
    static const std::vector<const char*> keys[4] = {
        {"c1", "c2"}, {"gritmix", "exc"}, {"pp", "tape", "e16", "slaps"}, {"plate", "room", "shimmer"}};
    static const char* const defaults[4] = {"c1=-20:3:10:120:3;c2=4", "gritmix=0.3;exc=0.5",
                                            "pp=0.5:0.35:0.25:0.6", "plate=2:0.3:300:5000"};
    auto text = voxString;
    const juce::String name = names[stage];
    if (stageActive(stage))
    {
        juce::String saved;
        // Keys that are absent from the string are not stored, so a stage running purely on parser
        // defaults saves an empty text and comes back with the defaults listed above.
        for (const char* key : keys[stage])
            if (const auto value = vox::getVoxValue(text, key); value.isNotEmpty())
                saved << key << "=" << value << ";";
        savedStages[name] = saved;
        if (stage == 0)
        {
            // These two stages are written with neutral values and not removed, because the
            // parser's defaults for their keys are audible: without c1 and c2 the ratios would
            // return to 3 and 4. The delay and reverb keys default to a mix of 0 or to no slaps,
            // so removing them is enough.
            text = vox::setVoxValue(text, "c1",
                                    numberText(voxParams.c1[0]) + ":1:" + numberText(voxParams.c1[2]) + ":" +
                                        numberText(voxParams.c1[3]) + ":0");
            text = vox::setVoxValue(text, "c2", "1");
        }
        else if (stage == 1)
        {
            text = vox::setVoxValue(text, "gritmix", "0");
            text = vox::setVoxValue(text, "exc", "0");
        }
        else
            for (const char* key : keys[stage])
                text = vox::setVoxValue(text, key, {});
    }
    else
    {
        auto found = savedStages.find(name);
        juce::String saved = found != savedStages.end() ? found->second : juce::String();
        if (saved.isEmpty())
            saved = defaults[stage];
        // The stored text ends in a semicolon, so an empty token may follow the last item and is
        // skipped.
        for (const auto& piece : juce::StringArray::fromTokens(saved, ";", ""))
        {
            if (piece.isEmpty())
                continue;
            const int eq = piece.indexOfChar('=');
            text = eq < 0 ? vox::setVoxValue(text, piece, {})
                          : vox::setVoxValue(text, piece.substring(0, eq), piece.substring(eq + 1));
        }
        savedStages.erase(name);
    }
    applyVoxString(text);
    // Has to follow applyVoxString, since it reads the newly parsed record.
    if (stage == 2)
        delayShowsTape = voxParams.pp[2] <= 0.0f && voxParams.tape[2] > 0.0f;
    else if (stage == 3)
        reverbShowsRoom = voxParams.plate[1] <= 0.0f && voxParams.room[1] > 0.0f;
    // The refresh inside applyVoxString still used the old view flags, so the knobs are read once
    // more.
    refreshKnobs();
}

} // namespace quorvane
