#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::platform
{

// The user's Music folder as the desktop reports it (on Linux the XDG_MUSIC_DIR entry of the user's
// folder list, otherwise ~/Music). This is the only place that asks for it.
juce::File userMusicFolder();

// The user's desktop folder (on Linux the XDG_DESKTOP_DIR entry of the user's folder list, otherwise
// ~/Desktop). It may not exist.
juce::File userDesktopFolder();

// The folder for per-user configuration files: $XDG_CONFIG_HOME when it names an absolute path,
// otherwise ~/.config.
juce::File userConfigFolder();

} // namespace quorvane::platform
