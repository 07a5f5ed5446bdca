#include "ThemeBackground.h"

// Stand-in until the embedded pictures arrive: no picture decodes, so painters show the window fill.
namespace quorvane
{

const juce::Image& themeBackgroundImage()
{
    static const juce::Image none;
    return none;
}

juce::Image loadBackgroundPicture(const char*)
{
    return {};
}

} // namespace quorvane
