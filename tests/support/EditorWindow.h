#pragma once

#include "editor/QuorvaneEditor.h"
#include "presets/model/TasteLists.h"
#include "processor/QuorvaneProcessor.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/MessagePump.h"
#include "visuals/ThemePalette.h"

#include <memory>

// Header-only: only the plug-in test binary links the editor's layers.
namespace quorvane::test
{

// What a test of the editor in a window starts from: no settings, usage state or preset stamp left by an
// earlier test, the first theme, the tour done and the editor at scale 1.
inline void resetForEditorWindow(QuorvaneProcessor& processor)
{
    settings::settingsFile().getParentDirectory().deleteRecursively();
    usage::releaseState();
    releaseCurrentPresetStamp();
    applyThemePalette(0);
    settings::set("tour_done", "1");
    processor.setUiScale(1.0f);
}

// The processor's editor in a window of its own on the display, in front and holding the focus.
inline std::unique_ptr<QuorvaneEditor> openEditorWindow(QuorvaneProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> made(processor.createEditor());
    std::unique_ptr<QuorvaneEditor> editor(dynamic_cast<QuorvaneEditor*>(made.release()));
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->toFront(true);
    pumpMessagesUntil([&] { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); }, 5000);
    pumpMessagesFor(40);
    return editor;
}

} // namespace quorvane::test
