#include "QuorvaneEditor.h"
#include "StepPatterns.h"

#include "services/UsageStatistics.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr float sizeFactors[7] = {0.65f, 0.75f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f};
} // namespace

int QuorvaneEditor::dailySeed(const juce::Time& localTime)
{
    return localTime.getYear() * 10000 + (localTime.getMonth() + 1) * 100 + localTime.getDayOfMonth();
}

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
    pushSimpleCommand(ProcessorCommand::daily, dailySeed(juce::Time::getCurrentTime()));
}

void QuorvaneEditor::onBeatFxClicked()
{
    selectFxMode(lastCubeMode);
}

void QuorvaneEditor::onVocalsClicked()
{
    processor.setParameterValue("fxMode", 7);
    setVocalMode(true);
}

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
    legend->twist = twistLabel.getText();
    legend->setSize(440, legend->twist.isNotEmpty() ? 404 : 360);
    legend->onClose = asyncCloser(&QuorvaneEditor::closeMoveLegendAsync);
    legend->setCentrePosition(cubeView.getBounds().getCentre());
    content.addAndMakeVisible(*legend);
    moveLegend = std::move(legend);
}

juce::PopupMenu QuorvaneEditor::buildThemeMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < numThemes; ++i)
        menu.addItem(i + 1, themeTable[(size_t)i].name, true, i == currentThemeIndex);
    menu.addSeparator();
    menu.addItem(1000, "Share anonymous usage stats", true, usage::consent() == 1);
    return menu;
}

juce::PopupMenu QuorvaneEditor::buildSizeMenu() const
{
    juce::PopupMenu menu;
    const float current = (float)getWidth() / (float)canvasWidth;
    for (int k = 0; k < 7; ++k)
        menu.addItem(k + 1, juce::String(juce::roundToInt(sizeFactors[k] * 100.0f)) + "%", true,
                     std::abs(sizeFactors[k] - current) < 0.02f);
    return menu;
}

void QuorvaneEditor::showThemeMenu()
{
    auto menu = buildThemeMenu();
    menu.setLookAndFeel(&getLookAndFeel());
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
    themeDemoTimer.reset();
    if (!start)
    {
        tour.reset();
        repaintCanvas();
        return;
    }
    if (videoPanel != nullptr)
        toggleVideoPanel(false);

    // The tour's steps come with the tour itself; the overlay already owns its place and its closing.
    std::vector<TourOverlay::Step> steps;
    tour = std::make_unique<TourOverlay>(std::move(steps), asyncCloser(&QuorvaneEditor::closeTourAsync));
    content.addAndMakeVisible(*tour);
    tour->setBounds(0, 0, content.getWidth(), content.getHeight());
    tour->toFront(false);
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
    if (itemId < 1 || itemId > (int)stepPatterns.size())
        return;
    const auto steps = stepsFromPattern(stepPatterns[(size_t)itemId - 1].pattern);
    for (size_t i = 0; i < steps.size(); ++i)
        processor.sequence[i].exchange(steps[i]);
    seqRow.repaint();
}

void QuorvaneEditor::randomizeSequence(juce::Random& random)
{
    usage::track("click", "RANDOMIZE");
    const auto steps = randomSteps(random);
    for (size_t i = 0; i < steps.size(); ++i)
        processor.sequence[i].exchange(steps[i]);
    seqRow.repaint();
}

std::function<void()> QuorvaneEditor::asyncCloser(void (QuorvaneEditor::*closingBody)())
{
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
    wasOn = holdButton->getToggleState();
    pressedAtMs = juce::Time::getMillisecondCounter();
    if (!wasOn)
        holdButton->setToggleState(true, juce::sendNotification);
}

void QuorvaneEditor::HoldAB::mouseUp(const juce::MouseEvent&)
{
    if (holdButton == nullptr)
        return;
    if (wasOn || juce::Time::getMillisecondCounter() - pressedAtMs > 350u)
        holdButton->setToggleState(false, juce::sendNotification);
}

} // namespace quorvane
