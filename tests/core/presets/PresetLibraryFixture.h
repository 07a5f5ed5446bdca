#pragma once

#include "presets/model/PresetData.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/TasteLists.h"
#include "services/UsageStatistics.h"
#include "support/TemporaryHome.h"
#include "support/UsageEvents.h"

#include <gtest/gtest.h>

namespace quorvane::test
{

// The tests' own clock for the preset stamp.
inline juce::uint32 fakeMilliseconds = 0;

// Each test starts with no presets folder, an empty stamp, a fresh usage state and the fake clock.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporaryHome().isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
        quorvaneFolder().deleteRecursively();
        releaseCurrentPresetStamp();
        usage::releaseState();
        fakeMilliseconds = 1000;
        setTasteClock([] { return fakeMilliseconds; });
    }

    void TearDown() override
    {
        setTasteClock(nullptr);
        releaseCurrentPresetStamp();
        usage::releaseState();
    }

    static juce::File quorvaneFolder()
    {
        return temporaryHome().getChildFile("Music").getChildFile("QUORVANE");
    }
    static juce::File folder() { return quorvaneFolder().getChildFile("Presets"); }

    static juce::String bytesOf(const juce::File& file)
    {
        juce::MemoryBlock block;
        if (!file.loadFileAsData(block))
            return "<missing>";
        return block.toString();
    }

    static void writeRaw(const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(file.replaceWithText(text, false, false, nullptr));
    }

    // Every file below the Music folder, as paths relative to it, sorted.
    static juce::StringArray filesBelowMusic()
    {
        juce::StringArray out;
        const auto music = temporaryHome().getChildFile("Music");
        for (const auto& e : juce::RangedDirectoryIterator(music, true, "*", juce::File::findFiles))
            out.add(e.getFile().getRelativePathFrom(music));
        out.sort(false);
        return out;
    }

    // The "preset" usage events waiting, as their details.
    static juce::StringArray presetEvents() { return queuedUsageEvents("preset"); }

    static PresetData preset(const juce::String& name, const juce::String& moves = "0 3", int fxMode = 0)
    {
        PresetData p;
        p.name = name;
        p.category = "MY PRESETS";
        p.moves = moves;
        p.fxMode = fxMode;
        return p;
    }
};

} // namespace quorvane::test
