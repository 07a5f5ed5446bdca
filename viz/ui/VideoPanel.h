#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The video export's panel over the whole canvas. Its close button calls the close callback; the panel
// never deletes itself. This stand-in holds the close button only.
class VideoPanel : public juce::Component
{
public:
    VideoPanel(QuorvaneProcessor& processor, std::function<void()> onClose);

    // Turns one finished recording into an MP4 on its own thread (VideoPanelJob.h).
    class Job;

    void applyThemeColours();
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onClose;
    juce::TextButton closeButton;

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VideoPanel)
};

} // namespace quorvane
