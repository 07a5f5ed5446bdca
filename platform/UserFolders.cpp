#include "UserFolders.h"

namespace quorvane::platform
{

juce::File userMusicFolder()
{
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory);
}

juce::File userDesktopFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
}

juce::File userConfigFolder()
{
    // JUCE's own lookup reads only the user-dirs file, not the environment the XDG rules describe.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath(fromEnvironment))
        return juce::File(fromEnvironment);

    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
}

} // namespace quorvane::platform
