#pragma once

#include "presets/model/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The PACKS overlay over the editor. For now a plain panel that only closes (X or Escape); the store
// itself replaces it. The caller sets the callbacks and the current preset's name, then bounds it.
class PackStore : public juce::Component
{
public:
    PackStore();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    juce::String currentPresetName;
    std::function<void(const PresetData&)> onPick;
    std::function<void()> onClose;

private:
    juce::TextButton closeButton{"X"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PackStore)
};

} // namespace quorvane
