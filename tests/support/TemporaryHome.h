#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::test
{

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder, once per process, and clears
// QUORVANE_INSTALLATION_CONFIG, so that nothing a test does reaches the real home. The folder is
// removed at exit. Call it before anything reads those variables (a static initialiser in the test
// binary does).
void useTemporaryHome();

// The temporary home; useTemporaryHome must have run.
juce::File temporaryHome();

} // namespace quorvane::test
