/*
 * Builds and runs the rack's control panel: preset buttons, the EQ graph with its band strip, and
 * four module boxes that can be dragged into a new order. Most knobs and boxes are tied to
 * parameters by attachments, while module dragging writes through setParam. A 33 ms timer compares
 * the parameters with the shown values and refreshes what differs, so changes made elsewhere also
 * appear. resized sets the areas and calls layoutModules, whose moduleBounds and homePositions the
 * drag code then relies on.
 */
#include "MixPanel.h"

#include "mix/dsp/RackTables.h"
#include "platform/UserFolders.h"
#include "presets/model/PresetFile.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane::mix
{
namespace
{
// Indexed by module, not by position in the row. The sum, 990, is the figure layoutModules uses to
// work out the gaps, so the two must change together.
constexpr int moduleWidths[4] = {380, 330, 140, 140};

// Takes n px (or what is left) off a side of r and returns it.
juce::Rectangle<int> cutTop(juce::Rectangle<int>& r, int n)
{
    return r.removeFromTop(std::min(n, r.getHeight()));
}
juce::Rectangle<int> cutLeft(juce::Rectangle<int>& r, int n)
{
    return r.removeFromLeft(std::min(n, r.getWidth()));
}
juce::Rectangle<int> cutRight(juce::Rectangle<int>& r, int n)
{
    return r.removeFromRight(std::min(n, r.getWidth()));
}
juce::Rectangle<int> cutBottom(juce::Rectangle<int>& r, int n)
{
    return r.removeFromBottom(std::min(n, r.getHeight()));
}

juce::String num(float v, int decimals)
{
    return juce::String(v, decimals);
}

} // namespace

// Six rack settings in the same key=value form that randomRackString writes. Adjacent literals
// join into one string, so a break after "tp=" still reads as tp=60. resized divides the button
// row by six, which must match this table's size.
const std::array<Vibe, 6>& vibes() noexcept
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::array<Vibe, 6> table{{
        {"DUSTY", "Warm tube lows, rolled-off top, slow bus glue, tape + a little drift",
         "on=1;eq=1;au=0;eo=0;b1=1,3,35,0,1,1,0;b2=1,1,80,4,1,1,0;b3=1,2,9000,-5,1,1,0;c=3;ca=40;cs=0;cm=100;"
         "tp="
         "60;dr=30;or=0"},
        {"WAVY", "Thick vari-mu, soft tape and lots of slow pitch drift",
         "on=1;eq=1;au=0;eo=0;b1=1,3,25,0,1,1,0;b2=1,1,80,3,1,1,0;b3=1,0,600,-1.5,1,1,0;b4=1,2,10000,2,1,1,0;"
         "c="
         "4;ca=35;cs=40;cm=70;tp=35;dr=75;or=0"},
        {"BROKEN TAPE", "Pushed tape, dark console EQ and a wobble that never sits still",
         "on=1;eq=2;au=0;eo=0;b1=1,3,40,0,1,1,0;b2=1,1,80,2,1,1,0;b3=1,0,800,-3,1,1,0;b4=1,2,8000,-4,1,1,0;c="
         "1;"
         "ca=50;cs=60;cm=70;tp=90;dr=100;or=0"},
        {"CRUSHED", "Punchy mids into the FET all-in squash, half parallel",
         "on=1;eq=3;au=0;eo=0;b1=1,3,30,0,1,1,0;b2=1,1,90,4,1,1,0;b3=1,0,2000,5,1,1,0;b4=1,2,10000,3,1,1,0;c="
         "1;"
         "ca=95;cs=85;cm=60;tp=70;dr=0;or=0"},
        {"CLEAN VOCAL", "Steep low cut, console presence + air, fast FET to sit it in front",
         "on=1;eq=2;au=0;eo=0;b1=1,3,80,0,1,3,0;b2=1,1,200,-2,1,1,0;b3=1,0,3000,2,0.9,1,0;b4=1,2,12000,4,1,1,"
         "0;"
         "c=1;ca=50;cs=70;cm=100;tp=10;dr=0;or=0"},
        {"GLUE", "Bus comp on slow attack / auto release, a touch of tube EQ + tape",
         "on=1;eq=1;au=0;eo=0;b1=1,3,25,0,1,1,0;b2=1,1,80,1.5,1,1,0;b3=1,2,10000,1.5,1,1,0;c=3;ca=45;cs=0;cm="
         "100;tp=20;dr=0;or=0"},
    }};
    return table;
}

// Writes one complete settings string from ranges chosen per key. The order of the draws matters:
// moving or adding one changes every later value that a given seed produces.
juce::String randomRackString(juce::Random& r)
{
    auto rounded = [](double v) { return juce::String((int)std::nearbyint(v)); };
    juce::String s = "on=1;eq=" + juce::String(r.nextInt(4) + 1);
    const float u = r.nextFloat();
    // Squaring u favours low frequencies: the range is 20 to 120, but u = 0.5 gives 45 rather than
    // 70.
    s << ";au=0;eo=0;b1=1,3," << rounded(u * u * 100.0 + 20.0);
    s << ",0,1," << juce::String(r.nextInt(4));
    s << ",0;b2=1,1," << rounded(r.nextFloat() * 100.0 + 60.0);
    s << "," << num(r.nextFloat() * 10.0f - 4.0f, 1);
    // An exponential spread from 300 to 4800, so equal steps of the draw are equal musical
    // intervals; the midpoint is 1200.
    s << ",1,1,0;b3=1,0," << rounded(std::pow(16.0, (double)r.nextFloat()) * 300.0);
    s << "," << num(r.nextFloat() * 10.0f - 5.0f, 1);
    s << "," << num(r.nextFloat() * 1.4f + 0.6f, 2);
    s << ",1,0;b4=1,2," << rounded(r.nextFloat() * 8000.0 + 6000.0);
    // Runs from -6 to +5, so cuts are slightly likelier than boosts.
    s << "," << num(r.nextFloat() * 11.0f - 6.0f, 1);
    s << ",1,1,0";
    // About one string in three gets a fifth band, between 2000 and 8000.
    if (r.nextInt(3) == 0)
    {
        s << ";b5=1,0," << rounded(r.nextFloat() * 6000.0 + 2000.0);
        s << "," << num(r.nextFloat() * 7.0f - 3.0f, 1) << ",1.5,1,4";
    }
    // Gives 1 to 4, never 0, as the eq key above does.
    s << ";c=" << juce::String(r.nextInt(4) + 1);
    s << ";ca=" << rounded(r.nextFloat() * 50.0 + 20.0);
    s << ";cs=" << rounded(r.nextFloat() * 70.0 + 15.0);
    s << ";cm=" << rounded(r.nextFloat() * 40.0 + 60.0);
    // Half the time the value is 0; otherwise it lies between 10 and 75.
    s << ";tp=" << (r.nextBool() ? rounded(r.nextFloat() * 65.0 + 10.0) : juce::String("0"));
    s << ";dr=" << (r.nextBool() ? rounded(r.nextFloat() * 55.0 + 10.0) : juce::String("0"));
    // Two times in three the order is 0. The remaining draw covers 0 to 23 and can itself land on
    // 0.
    s << ";or=" << (r.nextInt(3) == 0 ? juce::String(r.nextInt(24)) : juce::String("0"));
    return s;
}

// ---- construction ----

MixPanel::MixPanel(QuorvaneProcessor& p, std::function<void()> close)
    : processor(p), graph(p), onClose(std::move(close))
{
    auto& tree = processor.getParameterTree();
    // Tells JUCE that nothing behind the panel needs drawing, so painting has to cover the whole
    // area.
    setOpaque(true);

    addAndMakeVisible(onButton);
    onButton.setClickingTogglesState(true);
    onAttachment = std::make_unique<ButtonAttachment>(tree, "rackOn", onButton);

    addAndMakeVisible(closeButton);
    closeButton.onClick = [this] { closeClicked(); };
    addAndMakeVisible(randomButton);
    randomButton.onClick = [this] { randomRack(); };
    randomButton.setColour(juce::TextButton::textColourOffId, themeColour(0));
    randomButton.setTooltip("QUORVANE the rack: random settings that still sound musical");
    for (auto& s : stickers)
        s = random.nextInt(6);
    addAndMakeVisible(keepButton);
    keepButton.onClick = [this] { keepRack(); };
    keepButton.setTooltip("Save the cube + the rack as a preset in MY PRESETS");

    for (int i = 0; i < (int)vibes().size(); ++i)
    {
        // vibeButtons owns the button. The click handler keeps i by value, since the loop variable
        // is gone when it runs.
        auto* b = vibeButtons.add(new juce::TextButton(vibes()[(size_t)i].name));
        addAndMakeVisible(b);
        b->setTooltip(vibes()[(size_t)i].description);
        b->onClick = [this, i] { applyVibe(i); };
    }

    // A label's place in the list is the parameter value its button stands for: syncModels lights
    // button i when the parameter reads i. OFF must stay first, because the layout gives button 0
    // the narrow slot.
    int index = 0;
    for (const char* label : {"OFF", "TUBE", "CONSOLE", "PUNCH", "CLEAN"})
        addModelButton(eqModelButtons, "eqType", index++, label);
    index = 0;
    for (const char* label : {"OFF", "FET", "OPTO", "BUS", "MU"})
        addModelButton(compModelButtons, "compType", index++, label);

    setUpKnob(outputKnob, "eqOut", " dB");
    setUpKnob(amountKnob, "compAmt", {});
    setUpKnob(speedKnob, "compSpeed", {});
    setUpKnob(mixKnob, "compMix", "%");
    setUpKnob(scaleKnob, "eqScale", "%");
    scaleKnob.setTooltip(
        "GAIN SCALE: every band's boost / cut x this (100% = as drawn, 0% = flat, minus = flipped)");

    // The items must exist before the attachment is made, as it selects one of them from the
    // parameter straight away.
    phaseBox.addItemList({"ZERO LATENCY", "NATURAL PHASE", "LINEAR PHASE"}, 1);
    resolutionBox.addItemList({"LOW", "MEDIUM", "HIGH", "MAX"}, 1);
    addAndMakeVisible(phaseBox);
    // Added hidden; syncModels shows it only for linear phase.
    addChildComponent(resolutionBox);
    phaseAttachment = std::make_unique<ComboAttachment>(tree, "eqPhase", phaseBox);
    resolutionAttachment = std::make_unique<ComboAttachment>(tree, "eqRes", resolutionBox);
    phaseBox.setTooltip(
        "ZERO LATENCY: analog-matched, no delay. NATURAL PHASE: analog phase too (7 ms). LINEAR "
        "PHASE: no phase shift at all (latency set by the resolution)");
    resolutionBox.setTooltip("Linear phase resolution: higher = cleaner lows, more latency");
    // Set after the attachment has made its first selection, so opening the panel does not count
    // as a change of phase.
    phaseBox.onChange = [this] { phaseChanged(); };

    addAndMakeVisible(matchButton);
    matchButton.onClick = [this] { showMatchMenu(); };
    matchButton.setTooltip(
        "EQ MATCH: pick a song you like the sound of, play your track, and the EQ moves your tone toward it");

    setUpKnob(tapeKnob, "rackTape", {});
    setUpKnob(driftKnob, "rackDrift", {});

    addAndMakeVisible(autoGainButton);
    autoGainButton.setClickingTogglesState(true);
    autoGainAttachment = std::make_unique<ButtonAttachment>(tree, "eqAuto", autoGainButton);
    autoGainButton.setTooltip(
        "Auto gain: keeps the level the same while you EQ, so you judge the sound, not the loudness");

    addAndMakeVisible(graph);
    // The graph reports back through these callbacks: a selection rebinds the strip below it, and
    // messages go to the status line.
    graph.onBandSelected = [this](int b) { bindBandStrip(b); };
    graph.onModelNeeded = [this] { modelNeeded(); };
    graph.onMessage = [this](const juce::String& m) { setStatusFromGraph(m); };

    // Item ids are the type plus one, because JUCE keeps id 0 for no selection.
    for (int t = 0; t < numBandTypes; ++t)
        typeBox.addItem(bandTypeName(t), t + 1);
    for (int s = 0; s < numSlopes; ++s)
        slopeBox.addItem(slopeName(s), s + 1);
    stereoBox.addItemList({"STEREO", "LEFT", "RIGHT", "MID", "SIDE"}, 1);
    // The strip's controls serve whichever band is selected, so they start hidden and get no fixed
    // parameter here.
    for (auto* bar : {&freqBar, &gainBar, &qBar, &thresholdBar, &rangeBar})
    {
        bar->setSliderStyle(juce::Slider::LinearBar);
        bar->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 80, 20);
        addChildComponent(bar);
    }
    setStripFormatters();
    thresholdBar.setTooltip(
        "Dynamic threshold (dB): the band starts moving when its part of the sound gets louder than this");
    rangeBar.setTooltip(
        "Dynamic range (dB): how far the band moves when it's loud. Minus = cuts the harsh / boomy "
        "moments, plus = lifts them");
    addChildComponent(dynButton);
    dynButton.setTooltip("DYNAMIC: this band only works when its part of the sound gets loud (like a "
                         "de-esser on any frequency)");
    // This button does not toggle itself; updateStripControls sets its lit state from the band's
    // parameter.
    dynButton.onClick = [this] { toggleStripDynamic(); };
    for (auto* box : {&typeBox, &slopeBox, &stereoBox})
        addChildComponent(box);
    addChildComponent(soloButton);
    soloButton.setClickingTogglesState(true);
    soloButton.onClick = [this] { soloClicked(); };
    addChildComponent(removeBandButton);
    removeBandButton.onClick = [this] { removeSelectedBand(); };
    addAndMakeVisible(addBandButton);
    addBandButton.onClick = [this] { addBandClicked(); };
    addBandButton.setTooltip("Add a band (or double-click the graph)");

    // Fills the shown values before the timer starts, so the first tick has something valid to
    // compare with.
    syncModels();
    startTimer(33);
}

MixPanel::~MixPanel()
{
    // The timer stops first, so no tick can run while the rest is being shut down.
    stopTimer();
    // Solo is held by the processor, not the panel. Left set, it would carry on after the button
    // that ends it had gone.
    processor.setSoloBandOnMessageThread(-1);
    stopMatch();
}

void MixPanel::setUpKnob(juce::Slider& slider, const juce::String& paramId, const juce::String& suffix)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 72, 18);
    slider.setTextValueSuffix(suffix);
    addAndMakeVisible(slider);
    // The attachment is stored because destroying it would cut the link between slider and
    // parameter.
    knobAttachments.push_back(
        std::make_unique<SliderAttachment>(processor.getParameterTree(), paramId, slider));
    // Follows the attachment, which gives the slider its range; setting a range can recompute the
    // number of decimals.
    slider.setNumDecimalPlacesToDisplay(0);
}

// Adds a button to a list that owns it. A click only calls modelClicked; which button is lit comes
// from syncModels.
void MixPanel::addModelButton(juce::OwnedArray<juce::TextButton>& list, const juce::String& paramId,
                              int index, const juce::String& label)
{
    auto* b = list.add(new juce::TextButton(label));
    addAndMakeVisible(b);
    b->onClick = [this, paramId, index] { modelClicked(paramId, index); };
}

// ---- parameters and state ----

float MixPanel::paramValue(const juce::String& id) const
{
    auto* raw = processor.getRawParameter(id);
    // An unknown id reads as 0 instead of failing, so a misspelt name looks like a parameter at
    // zero.
    return raw != nullptr ? raw->load() : 0.0f;
}

void MixPanel::setParam(const juce::String& id, float value)
{
    // Writes go through the graph, so panel and graph share one way of setting a parameter.
    graph.setParam(id, value);
}

int MixPanel::currentOrder() const
{
    // The result indexes the module order table, so it is rounded and held to 0 to 23, the 24 ways
    // of arranging four modules.
    return juce::jlimit(0, 23, juce::roundToInt(paramValue("rackOrder")));
}

// Brings the model buttons, the enabled knobs and the resolution box in line with the parameters,
// then remembers the values shown for timerCallback to compare.
void MixPanel::syncModels()
{
    const int t = juce::roundToInt(paramValue("eqType")), c = juce::roundToInt(paramValue("compType"));
    for (int i = 0; i < eqModelButtons.size(); ++i)
        eqModelButtons[i]->setToggleState(i == t, juce::dontSendNotification);
    for (int i = 0; i < compModelButtons.size(); ++i)
        compModelButtons[i]->setToggleState(i == c, juce::dontSendNotification);
    // Model 0 is OFF, so the compressor's knobs only respond when a model is chosen; the EQ
    // controls below follow the same rule.
    for (auto* k : {&amountKnob, &speedKnob, &mixKnob})
        k->setEnabled(c > 0);
    outputKnob.setEnabled(t > 0);
    autoGainButton.setEnabled(t > 0);
    scaleKnob.setEnabled(t > 0);
    const int phase = juce::roundToInt(paramValue("eqPhase"));
    resolutionBox.setVisible(phase == linearPhase);
    shownEqType = t;
    shownCompType = c;
    shownPhase = phase;
    repaint();
}

// Greys out the strip controls that the selected band's type does not use, and does nothing when
// no band is bound.
void MixPanel::updateStripControls()
{
    if (stripBand < 0)
        return;
    // Parameter names count from 1 while stripBand counts from 0: band 2 reads b3Type and b3Dyn.
    const auto n = "b" + juce::String(stripBand + 1);
    const int t = juce::roundToInt(paramValue(n + "Type"));
    const bool d = juce::roundToInt(paramValue(n + "Dyn")) > 0;
    auto enable = [](juce::Component& c, bool on)
    {
        c.setEnabled(on);
        c.setAlpha(on ? 1.0f : 0.35f);
    };
    enable(gainBar, t == bell || t == lowShelf || t == highShelf || t == tilt || t == flatTilt);
    enable(slopeBox, t == lowCut || t == highCut);
    enable(qBar, t != flatTilt);
    // flatTilt has a gain but cannot be dynamic, so this list is shorter than the one for gainBar.
    const bool dynOk = t == bell || t == lowShelf || t == highShelf || t == tilt;
    enable(dynButton, dynOk);
    dynButton.setToggleState(d, juce::dontSendNotification);
    // Threshold and range need both a type that can be dynamic and the dynamic switch turned on.
    enable(thresholdBar, dynOk && d);
    enable(rangeBar, dynOk && d);
    shownStripType = t;
    shownStripDyn = d;
}

// ---- layout ----

void MixPanel::resized()
{
    // Each cut takes a piece off inner and leaves the rest for the next, so the order of the calls
    // is the layout. The fixed rows use 556 px of height, and the module row gets what remains.
    auto inner = getLocalBounds().reduced(24);
    inner.setSize(std::max(0, inner.getWidth()), std::max(0, inner.getHeight()));
    auto header = cutTop(inner, 52);
    // Cut from the right, so the close button ends up outermost and the random button furthest in.
    closeButton.setBounds(cutRight(header, 44).reduced(4, 8));
    onButton.setBounds(cutRight(header, 90).reduced(4, 8));
    keepButton.setBounds(cutRight(header, 90).reduced(4, 8));
    randomButton.setBounds(cutRight(header, 160).reduced(4, 8));

    cutTop(inner, 4);
    auto vibesRow = cutTop(inner, 40);
    vibesLabelArea = cutLeft(vibesRow, 64);
    const int slot = vibesRow.getWidth() / 6;
    for (auto* b : vibeButtons)
        b->setBounds(cutLeft(vibesRow, slot).reduced(4));

    cutTop(inner, 10);
    graph.setBounds(cutTop(inner, 370));

    cutTop(inner, 6);
    bandStripArea = cutTop(inner, 34);
    // Cuts are made on a copy, so bandStripArea keeps the whole row.
    auto strip = bandStripArea;
    auto add = cutLeft(strip, 100);
    addBandButton.setBounds(add.getX(), add.getY() + 2, add.getWidth(), 30);
    cutLeft(strip, 68);
    // These slots take 814 px; with the 168 before them and the 32 after, the strip needs 1014. In
    // a narrower panel the last controls shrink, down to nothing.
    const std::pair<juce::Component*, int> slots[] = {
        {&typeBox, 110},  {&freqBar, 88},   {&gainBar, 80},      {&qBar, 72},     {&slopeBox, 104},
        {&stereoBox, 92}, {&dynButton, 52}, {&thresholdBar, 80}, {&rangeBar, 84}, {&soloButton, 52}};
    for (const auto& [c, width] : slots)
        c->setBounds(cutLeft(strip, width).reduced(2, 3));
    removeBandButton.setBounds(cutLeft(strip, 32).reduced(2, 3));

    cutTop(inner, 10);
    // Taken off the bottom before the modules are placed, so the status line keeps its height when
    // space is short.
    statusArea = cutBottom(inner, 26);
    cutBottom(inner, 4);
    moduleRowArea = inner;
    layoutModules();
}

// Records the resting position as well as setting the bounds. mouseDrag offsets from it, so a
// control placed in a module without this call would lose its place when dragged.
void MixPanel::placeInModule(juce::Component& c, juce::Rectangle<int> bounds)
{
    c.setBounds(bounds);
    homePositions[&c] = bounds.getPosition();
}

void MixPanel::layoutModules()
{
    const int* order = moduleOrders()[currentOrder()];
    // The space left over is split between the three gaps: a 1080 px row gives 30 each. Below 990
    // the result is negative and is used as 0.
    const int gap = (moduleRowArea.getWidth() - 990) / 3;
    auto row = moduleRowArea;
    for (int k = 0; k < 4; ++k)
    {
        // order[k] is the module at position k, while the bounds are stored by module number, so
        // later code can look a module up without knowing the order.
        moduleBounds[(size_t)order[k]] = cutLeft(row, moduleWidths[order[k]]);
        if (k < 3)
            cutLeft(row, std::max(gap, 0));
    }
    homePositions.clear();

    // The equaliser's and the compressor's model rows below their titles: a narrow OFF, then the models
    // sharing the rest. Returns what lies below the row.
    const auto placeModelRow = [this](int module, juce::OwnedArray<juce::TextButton>& buttons)
    {
        auto in = moduleBounds[(size_t)module].reduced(12);
        cutTop(in, 26);
        auto models = cutTop(in, 28);
        placeInModule(*buttons[0], cutLeft(models, 44).reduced(2, 0));
        // The four models share what OFF leaves: a 380 px box has 312 px for them, 78 each. The
        // list must hold more than one button, or this divides by zero.
        const int w = models.getWidth() / (buttons.size() - 1);
        for (int i = 1; i < buttons.size(); ++i)
            placeInModule(*buttons[i], cutLeft(models, w).reduced(2, 0));
        cutTop(in, 22);
        return in;
    };

    {
        auto in = placeModelRow(moduleEq, eqModelButtons);
        auto knobs = cutTop(in, 96);
        placeInModule(outputKnob, cutLeft(knobs, 88).reduced(2, 0));
        placeInModule(scaleKnob, cutLeft(knobs, 88).reduced(2, 0));
        cutLeft(knobs, 6);
        // This column starts 14 px above the knobs and holds three 26 px rows, 31 px apart.
        const juce::Rectangle<int> column(knobs.getX(), knobs.getY() - 14, knobs.getWidth(), 110);
        placeInModule(autoGainButton, {column.getX(), column.getY(), 100, 26});
        placeInModule(phaseBox, {column.getX(), column.getY() + 31, column.getWidth(), 26});
        const int half = column.getWidth() / 2;
        // Match and resolution share the last row with a 6 px gap: a 174 px column gives each 84.
        // The test keeps the width from going negative.
        placeInModule(matchButton, {column.getX(), column.getY() + 62, half < 4 ? 0 : half - 3, 26});
        placeInModule(resolutionBox, {column.getX() + half + 3, column.getY() + 62,
                                      std::max(0, column.getWidth() - half - 3), 26});
        cutTop(in, 6);
        eqTextArea = cutTop(in, 34);
    }
    {
        const auto box = moduleBounds[moduleComp];
        auto in = placeModelRow(moduleComp, compModelButtons);
        auto knobs = cutTop(in, 96);
        const int third = knobs.getWidth() / 3;
        placeInModule(amountKnob, cutLeft(knobs, third).reduced(4, 0));
        placeInModule(speedKnob, cutLeft(knobs, third).reduced(4, 0));
        placeInModule(mixKnob, knobs.reduced(4, 0));
        cutTop(in, 6);
        compTextArea = cutTop(in, 34);
        // The meter is 18 px high and ends 14 px above the bottom of the box; a box under 46 px
        // high gets a thinner one.
        const int g = std::min(std::max(0, box.getHeight() - 28), 18);
        grMeterArea = {box.getX() + 14, box.getY() + std::max(14, box.getHeight() - 14) - g,
                       std::max(0, box.getWidth() - 28), g};
    }
    for (int m : {moduleTape, moduleDrift})
    {
        const auto box = moduleBounds[(size_t)m];
        auto in = box.reduced(12);
        auto& knob = m == moduleTape ? tapeKnob : driftKnob;
        // The knob is up to 96 px high and shrinks once the box is under 196 px, which keeps the
        // 12 px margin below it.
        placeInModule(knob, {box.getX() + 16, box.getY() + 88, std::max(0, box.getWidth() - 32),
                             std::max(0, std::min(96, box.getBottom() - 12 - (box.getY() + 88)))});
        const int top = box.getY() + 88 + 96 + 6;
        (m == moduleTape ? tapeTextArea : driftTextArea) =
            juce::Rectangle<int>(box.getX() + 12, top, in.getWidth(), std::max(0, in.getBottom() - top));
    }
    // Marks this order as shown, so the timer lays the modules out again only when the parameter
    // moves away from it.
    shownOrder = currentOrder();
}

std::vector<std::pair<juce::Slider*, const char*>> MixPanel::moduleKnobs(int module)
{
    switch (module)
    {
    case moduleEq:
        return {{&outputKnob, "OUTPUT"}, {&scaleKnob, "SCALE"}};
    case moduleComp:
        return {{&amountKnob, "AMOUNT"}, {&speedKnob, "SPEED"}, {&mixKnob, "MIX"}};
    case moduleTape:
        return {{&tapeKnob, "TAPE"}};
    default:
        return {{&driftKnob, "DRIFT"}};
    }
}

// Lists the controls that travel with a module. One missing here would stay behind while its box
// is dragged.
std::vector<juce::Component*> MixPanel::moduleControls(int module)
{
    std::vector<juce::Component*> out;
    for (auto& [knob, caption] : moduleKnobs(module))
        out.push_back(knob);
    if (module == moduleEq)
    {
        for (auto* b : eqModelButtons)
            out.push_back(b);
        // The casts give the braced list a single element type, which the loop needs to compile.
        for (juce::Component* c : {(juce::Component*)&autoGainButton, (juce::Component*)&phaseBox,
                                   (juce::Component*)&resolutionBox, (juce::Component*)&matchButton})
            out.push_back(c);
    }
    else if (module == moduleComp)
        for (auto* b : compModelButtons)
            out.push_back(b);
    return out;
}

// ---- module drag ----

void MixPanel::mouseDown(const juce::MouseEvent& e)
{
    dragModule = -1;
    const auto p = e.getPosition();
    for (int m = 0; m < 4; ++m)
    {
        const auto& b = moduleBounds[(size_t)m];
        // Only the top 34 px of a box starts a drag. The model buttons begin 38 px down, so the
        // strip stays clear of them.
        if (p.x >= b.getX() && p.x < b.getRight() && p.y >= b.getY() && p.y < b.getY() + 34)
        {
            dragModule = m;
            dragOffset = 0;
            dragStartX = p.x;
        }
    }
}

void MixPanel::mouseDrag(const juce::MouseEvent& e)
{
    if (dragModule < 0)
        return;
    // Measured from the start of the drag and applied to the home positions, so repeated events do
    // not add up.
    dragOffset = e.getPosition().x - dragStartX;
    for (auto* c : moduleControls(dragModule))
    {
        const auto it = homePositions.find(c);
        const auto home = it != homePositions.end() ? it->second : juce::Point<int>();
        c->setTopLeftPosition(home.x + dragOffset, home.y);
    }
    repaint();
}

void MixPanel::mouseUp(const juce::MouseEvent&)
{
    if (dragModule < 0)
        return;
    const int m = dragModule;
    const auto centre = [this](int module)
    { return moduleBounds[(size_t)module].getX() + moduleBounds[(size_t)module].getWidth() * 0.5f; };
    // The centre of the dragged box where it was dropped, compared below with the resting centres
    // of the other three.
    const float c = centre(m) + (float)dragOffset;
    const int* order = moduleOrders()[currentOrder()];
    std::vector<int> others;
    for (int k = 0; k < 4; ++k)
        if (order[k] != m)
            others.push_back(order[k]);
    // p is the number of modules to the left of the drop. With modules 0 to 3 in order and no
    // gaps, centres are 190, 545, 780 and 920; moving module 0 by 400 puts it at 590, past module
    // 1 only, so the order becomes 1, 0, 2, 3.
    int p = 0;
    for (int k = 0; k < 3; ++k)
        if (centre(others[(size_t)k]) < c)
            p = k + 1;
    others.insert(others.begin() + p, m);
    dragModule = -1;
    dragOffset = 0;
    int row = 0;
    // Turns the new order back into its table row, the form in which the parameter stores it.
    for (int r = 0; r < numModuleOrders; ++r)
        if (std::equal(others.begin(), others.end(), moduleOrders()[r]))
            row = r;
    setParam("rackOrder", (float)row);
    // Reordering also switches the rack on if it was off.
    if (!onButton.getToggleState())
        setParam("rackOn", 1.0f);
    statusText = "Order: " + juce::String(moduleNames[others[0]]) + " > " + moduleNames[others[1]] + " > " +
                 moduleNames[others[2]] + " > " + moduleNames[others[3]];
    // Snaps the controls back to resting positions, which is needed even when the order has not
    // changed.
    layoutModules();
    repaint();
}

// ---- timer ----

void MixPanel::timerCallback()
{
    // spin runs from 0 to 1 in 21 ticks, about 0.7 s, and is negative when idle.
    if (spin >= 0.0f)
    {
        const float before = spin;
        spin += 1.0f / 21.0f;
        // Comparing the values before and after the step catches the halfway point once per spin,
        // so the stickers change a single time.
        if (before < 0.5f && spin >= 0.5f)
            for (auto& s : stickers)
                s = random.nextInt(6);
        if (spin >= 1.0f)
            spin = -1.0f;
        repaint(randomButton.getBounds().expanded(4));
    }
    // Skipped during a drag, since a new layout would pull the controls out from under the mouse.
    if (currentOrder() != shownOrder && dragModule < 0)
    {
        layoutModules();
        repaint();
    }
    if (juce::roundToInt(paramValue("eqType")) != shownEqType ||
        juce::roundToInt(paramValue("compType")) != shownCompType ||
        juce::roundToInt(paramValue("eqPhase")) != shownPhase)
        syncModels();
    // With no band this reads b0, so each use of n sits behind a test of stripBand.
    const auto n = "b" + juce::String(stripBand + 1);
    if (stripBand >= 0 && (juce::roundToInt(paramValue(n + "Dyn")) > 0) != shownStripDyn)
        updateStripControls();
    if (matcher.active)
        matchStep();
    graph.refresh();
    // Drops the selection when its band has been switched off, whatever switched it off.
    if (graph.selectedBand >= 0 &&
        juce::roundToInt(paramValue("b" + juce::String(graph.selectedBand + 1) + "On")) == 0)
        graph.selectBand(-1);
    if (stripBand >= 0 && juce::roundToInt(paramValue(n + "Type")) != shownStripType)
        updateStripControls();
    // Solo is read back from the processor each tick, so the button follows changes it did not
    // make.
    if (stripBand >= 0)
        soloButton.setToggleState(processor.getSoloBand() == stripBand, juce::dontSendNotification);
    // Relaxed order is enough, because the meter uses this one value alone.
    const float v = processor.getMixRack().gainReductionDb.load(std::memory_order_relaxed);
    if (std::abs(v - grShown) > 0.05f)
    {
        // A rise shows at once, while a fall covers 30% of the distance per tick: from 6 to 0 it
        // passes 4.2 and 2.9. Updates stop within 0.05 of the target, which saves repaints.
        grShown = v > grShown ? v : grShown + (v - grShown) * 0.3f;
        repaint(grMeterArea.expanded(4));
    }
}

} // namespace quorvane::mix
