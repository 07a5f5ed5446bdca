#pragma once

#include "presets/model/PresetData.h"
#include "presets/model/TasteLists.h"
#include "presets/ui/PresetBar.h"
#include "services/UsageStatistics.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryHome.h"
#include "support/UsageEvents.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quorvane::test
{

// A processor and its preset bar with no presets folder, a fresh usage state and theme 0.
class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetsRoot().getParentDirectory().deleteRecursively();
        usage::releaseState();
        releaseCurrentPresetStamp();
        applyThemePalette(0);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        bar.reset();
        pumpMessagesFor(5);
        usage::releaseState();
    }

    PresetBar& makeBar()
    {
        bar = std::make_unique<PresetBar>(*h.processor);
        bar->setBounds(0, 0, 440, 36);
        return *bar;
    }

    // The bar inside a window of its own on the display.
    PresetBar& showBar()
    {
        window = std::make_unique<juce::Component>();
        window->setSize(440, 80);
        window->addAndMakeVisible(makeBar());
        window->addToDesktop(0);
        window->setVisible(true);
        // A menu opened before the window is mapped and focused closes itself at once: wait for both.
        window->toFront(true);
        pumpMessagesUntil(
            [this]
            { return window->isShowing() && window->getPeer() != nullptr && window->getPeer()->isFocused(); },
            5000);
        pumpMessagesFor(20);
        return *bar;
    }

    // Applies a preset as the bar's list actions do, so that the processor holds its moves and name.
    void load(const juce::String& name, const juce::String& moves = "0 2 4", int pack = 0)
    {
        PresetData p;
        p.name = name;
        p.moves = moves;
        p.pack = pack;
        h.processor->applyPreset(p);
    }

    static juce::File presetsRoot() { return temporaryHome().getChildFile("Music/QUORVANE/Presets"); }

    static juce::String bytesOf(const juce::File& file)
    {
        juce::MemoryBlock block;
        if (!file.loadFileAsData(block))
            return "<missing>";
        return block.toString();
    }

    static juce::StringArray clicks() { return queuedUsageEvents("click"); }

    static bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

    ProcessorHarness h;
    std::unique_ptr<PresetBar> bar;
    std::unique_ptr<juce::Component> window;
};

} // namespace quorvane::test
