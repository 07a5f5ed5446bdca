#include "UpdateNotice.h"

#include "services/ProductInfo.h"
#include "services/SettingsStore.h"
#include "visuals/ThemeFonts.h"

namespace quorvane
{

UpdateNotice::UpdateNotice(const news::Item& i) : item(i)
{
    startTimer(33);
}

UpdateNotice::~UpdateNotice()
{
    stopTimer();
}

bool UpdateNotice::isDue(const news::Item& i)
{
    if (news::versionNumber(i.latestVersion) <= news::versionNumber(productVersion))
        return false;
    const auto later = settings::get("update_later", juce::String()).toString();
    if (later.upToFirstOccurrenceOf("@", false, false) != i.latestVersion)
        return true;
    const auto snoozedAt = later.fromFirstOccurrenceOf("@", false, false).getLargeIntValue();
    return juce::Time::currentTimeMillis() / 1000 - snoozedAt > 259199;
}

void UpdateNotice::mouseUp(const juce::MouseEvent&)
{
    stopTimer();
    if (onClose)
        onClose();
}

void UpdateNotice::timerCallback()
{
    phase = std::fmod(phase + 1.0 / 48.0, 1.0);
    ++ticks;
    repaint();
}

void UpdateNotice::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.78f * juce::jmin((float)ticks / 8.0f, 1.0f)));
    g.setColour(juce::Colours::white);
    g.setFont(themeFont(34.0f, juce::Font::bold));
    g.drawFittedText("QUORVANE. " + item.latestVersion, getLocalBounds(), juce::Justification::centred, 1);
}

} // namespace quorvane
