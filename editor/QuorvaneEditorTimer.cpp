/*
 * Polls the processor on each editor timer tick and passes changes on to the cube view, meters,
 * labels and buttons. Most checks compare a polled value with the one last shown, such as the
 * state serial, detected key or current step, and act only on a difference. One snapshot then
 * feeds updateMeters and updateLabels. The mode check comes before the labels because their text
 * depends on vocalMode. Every sixtieth tick also runs onceASecond, which reports usage and decides
 * whether the update notice or the consent bar may open over the canvas.
 */
#include "QuorvaneEditor.h"

#include "processor/FxModes.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/FittedText.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
// Exact comparison is enough here: the stored side is a copy of an earlier snapshot, so any
// difference is a real change. Both arrays must hold at least n slots.
bool sameSlots(const FxSlot* a, const FxSlot* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (a[i].on != b[i].on || a[i].amount != b[i].amount)
            return false;
    return true;
}
} // namespace

void QuorvaneEditor::timerCallback()
{
    // With no audio running, the editor executes the waiting commands itself.
    processor.serviceCommandsWhenIdle();
    updateTooltipWindow();

    if (const auto* rackOn = processor.getRawParameter("rackOn"))
    {
        const bool lit = rackOn->load() > 0.5f;
        if (lit != rackButtonLit)
        {
            rackButtonLit = lit;
            // The escaped bytes are the UTF-8 form of a filled circle, so the text has to go
            // through fromUTF8 rather than the plain string constructor.
            mixButton.setButtonText(lit ? juce::String::fromUTF8("MIX RACK \xe2\x97\x8f")
                                        : juce::String("MIX RACK"));
            mixButton.setColour(juce::TextButton::textColourOffId, lit ? themeColour(0) : uiColour(3));
        }
    }

    if (content.seenThemeChange != themeChangeCount)
        applyTheme();

    {
        const int mode = fxMode();
        // Modes other than vocalChainMode are remembered, so lastCubeMode still names the mode
        // that was active before the vocal chain was entered.
        if (mode != vocalChainMode)
            lastCubeMode = mode;
        if ((mode == vocalChainMode) != vocalMode)
            setVocalMode(mode == vocalChainMode);
    }

    const int serial = processor.getStateSerial();
    if (serial != seenStateSerial)
    {
        // Stores the serial that was read before the update. If the serial moves on while the view
        // is being refreshed, the next tick sees a difference and refreshes again.
        seenStateSerial = serial;
        std::vector<Twist> before, after;
        if (processor.takeLoadAnimation(before, after))
            cubeView.animateHistory(before, after, processor.readSnapshot().moveCount);
        else
            cubeView.snapTo(processor.readSnapshot());
        if (presetBar != nullptr)
            presetBar->refresh();
    }

    // Twist events into the view's queue, the running twist stepped, particles, repaint.
    cubeView.advanceAnimation();

    runKeyDetection(processor);

    {
        const int key = processor.getDetectedKey();
        const auto* transposeParam = processor.getRawParameter("transpose");
        // A missing parameter counts as a transpose of 0.
        const int transpose = transposeParam != nullptr ? juce::roundToInt(transposeParam->load()) : 0;
        if (key != keyBox.shownKey || transpose != keyBox.shownTranspose)
        {
            keyBox.shownKey = key;
            keyBox.shownTranspose = transpose;
            keyBox.repaint();
        }
    }

    // Read once and shared, so the meters and the labels show the same state within a tick.
    const CubeSnapshot snapshot = processor.readSnapshot();
    updateMeters(snapshot);
    updateLabels(snapshot);

    const int step = processor.getCurrentStep();
    if (step != shownSeqStep)
    {
        shownSeqStep = step;
        seqRow.repaint();
    }

    // Ticks 1 to 59 stop here; tick 60 resets the count and goes on.
    if (++tickCount < 60)
        return;
    tickCount = 0;
    onceASecond();
}

void QuorvaneEditor::updateMeters(const CubeSnapshot& snapshot)
{
    auto& m = litMeters;
    const bool moreFx = fxMode() == moreFxMode;
    bool changed = moreFx != m.moreFx;
    for (int i = 0; i < numModeLayerStages; ++i)
        changed = changed || m.modeLayerConfig.stages[i] != snapshot.modeLayerConfig.stages[i];
    changed = changed || !sameSlots(m.cubeFxConfig.slots, snapshot.cubeFxConfig.slots, numCubeFxEffects) ||
              !sameSlots(m.moreFxConfig.slots, snapshot.moreFxConfig.slots, numMoreFxEffects);

    // Copied only after the comparison above. Copying first would make the slots and stages
    // compare equal every time.
    m.cubeFxConfig = snapshot.cubeFxConfig;
    m.modeLayerConfig = snapshot.modeLayerConfig;
    m.moreFxConfig = snapshot.moreFxConfig;
    m.moreFx = moreFx;

    // A theme change repaints the meters even when their values stayed the same.
    if (changed || m.seenThemeChangeCount != themeChangeCount)
    {
        m.seenThemeChangeCount = themeChangeCount;
        m.repaint();
    }
}

void QuorvaneEditor::updateLabels(const CubeSnapshot& snapshot)
{
    // The extra zero byte ends the text even when the name fills its whole field without a
    // terminator.
    char code[sizeof(snapshot.cubeFxConfig.code) + 1] = {};
    std::memcpy(code, snapshot.cubeFxConfig.code, sizeof(snapshot.cubeFxConfig.code));
    char twist[sizeof(snapshot.lastTwistName) + 1] = {};
    std::memcpy(twist, snapshot.lastTwistName, sizeof(snapshot.lastTwistName));

    const auto statusBefore = statusLabel.getText();
    if (vocalMode)
    {
        codeLabel.setText("VOCAL MODE", juce::dontSendNotification);
        statusLabel.setText("TUNE + MIX FOR VOCALS", juce::dontSendNotification);
    }
    else
    {
        codeLabel.setText(juce::String::fromUTF8(code), juce::dontSendNotification);
        // A distance of 12 gives 12 / 48.0 * 100 = 25 percent; the floating-point divisor keeps
        // the fraction until the rounding.
        const int chaos = juce::roundToInt(snapshot.cubeFxConfig.distance / 48.0 * 100.0);
        statusLabel.setText(juce::String("CHAOS ") + juce::String(chaos) +
                                juce::String::fromUTF8("%   \xc2\xb7   MOVES ") +
                                juce::String(snapshot.historyLength),
                            juce::dontSendNotification);
    }
    // The line stays whole on one line in its box as the numbers grow.
    if (statusLabel.getText() != statusBefore)
        setFittedFont(statusLabel, themeFont(14.0f, juce::Font::bold));
    twistLabel.setText(juce::String::fromUTF8(twist), juce::dontSendNotification);

    const auto letters =
        twistLabel.getText().isEmpty() ? juce::String("LETTERS?") : "WHAT'S " + twistLabel.getText() + "?";
    if (lettersButton.getButtonText() != letters)
        lettersButton.setButtonText(letters);
}

void QuorvaneEditor::onceASecond()
{
    const int mode = fxMode();
    // A negative value means no mode has been recorded yet. The first mode seen becomes the
    // baseline and is not tracked.
    if (lastReportedMode < 0)
    {
        lastReportedMode = mode;
        modeRepeatCount = 0;
    }
    // A change is tracked once two calls in a row find a mode other than the reported one. Going
    // back to the reported mode clears the count, so a detour seen by a single call leaves no
    // event.
    if (mode == lastReportedMode)
        modeRepeatCount = 0;
    else if (++modeRepeatCount >= 2)
    {
        lastReportedMode = mode;
        modeRepeatCount = 0;
        usage::track("mode", fxModeName(mode));
    }

    {
        auto& state = usage::state();
        if (usage::consent() == 1 && !state.queue.empty() &&
            juce::Time::getMillisecondCounter() - state.lastFlushMs > 60000u)
            usage::flush();
    }

    // Tried again on each call until a version is known, the tour is done and no tour or video
    // panel is open. An unset tour_done converts to 0 and so counts as not done. updateSettled
    // then limits this editor to one notice.
    if (!updateSettled && updateItem.latestVersion.isNotEmpty() &&
        (int)settings::get("tour_done", juce::var()) != 0 && tour == nullptr && videoPanel == nullptr)
    {
        updateSettled = true;
        updateNotice = std::make_unique<UpdateNotice>(updateItem);
        // The notice calls onClose from inside its own mouseUp, so destroying it directly there
        // would free an object whose method is still running.
        updateNotice->onClose = asyncCloser(&QuorvaneEditor::closeUpdateNoticeAsync);
        content.addAndMakeVisible(*updateNotice);
        updateNotice->setBounds(0, 0, canvasWidth, canvasHeight);
        updateNotice->toFront(false);
        usage::track("update_card", updateItem.latestVersion);
    }

    // Tested after the block above, so a notice opened in this same call holds the consent bar
    // back.
    if (updateNotice == nullptr && consentBar == nullptr && usage::consent() == -1 && tour == nullptr &&
        videoPanel == nullptr)
    {
        consentBar = std::make_unique<usage::ConsentBar>();
        consentBar->onDone = asyncCloser(&QuorvaneEditor::closeConsentBarAsync);
        content.addAndMakeVisible(*consentBar);
        // The bar is given no bounds here, so the layout has to run again now that it exists.
        resized();
        consentBar->toFront(false);
    }
}

} // namespace quorvane
