#pragma once

#include "editor/QuorvaneEditor.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quorvane::test
{

// A prepared processor with no audio running and a fresh data folder, usage state and theme. The tour
// counts as done and the window scale as 1.0 unless a test says otherwise, so an editor opens at
// 1080 x 860 without the tour's overlay.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::settingsFile().getParentDirectory().deleteRecursively();
        usage::releaseState();
        applyThemePalette(0);
        settings::set("tour_done", "1");
        h.processor->setUiScale(1.0f);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessagesFor(5);
        usage::releaseState();
    }

    QuorvaneEditor& open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> made(h.processor->createEditor());
        auto* typed = dynamic_cast<QuorvaneEditor*>(made.get());
        EXPECT_NE(typed, nullptr);
        made.release();
        editor.reset(typed);
        return *editor;
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    // Runs ticks up to and including the next once-a-second check.
    void untilNextSecond()
    {
        do
            editor->timerCallback();
        while (editor->tickCount != 0);
    }

    void setParameter(const juce::String& id, double value) { h.set(id, value); }

    CubeSnapshot snapshot() { return h.processor->readSnapshot(); }

    // The events waiting in the usage queue as "name:detail".
    static juce::StringArray events()
    {
        juce::StringArray out;
        for (const auto& q : usage::state().queue)
            out.add(q.event[1].toString() + ":" + q.event[2].toString());
        return out;
    }

    static bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

    ProcessorHarness h;
    std::unique_ptr<QuorvaneEditor> editor;
};

} // namespace quorvane::test
