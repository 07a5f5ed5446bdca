/*
 * Checks how a vocal string and a note list travel from the processor's setters to the vocal
 * engine. A setter stores the new value, and the engine takes it over when a later block is
 * rendered in mode 7, so the tests set, run a block, then look inside the engine through
 * ProcessorProbe. The two hand-overs have a lock each, and the render must neither wait for them
 * nor allocate.
 */
#include "processor/DefaultVoxString.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;
using test::ProcessorProbe;

// Builds its own buffer, which allocates, so the allocation test below cannot use it inside the
// guard.
void vocalBlock(ProcessorHarness& h)
{
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    h.process(buffer);
}

ProcessorHarness& vocalMode(ProcessorHarness& h)
{
    // Without this mode the blocks would not hand the string and notes to the vocal engine.
    h.set("fxMode", 7);
    return h;
}

TEST(VoxHandoff, AnEmptyStringSelectsTheDefaultChain)
{
    ProcessorHarness h;
    EXPECT_EQ(h.processor->getVoxString(), defaultVoxString());
    h.processor->setVoxString("tune=0");
    h.processor->setVoxString("");
    EXPECT_EQ(h.processor->getVoxString(), defaultVoxString());
}

TEST(VoxHandoff, TheVocalChunkTakesTheLatestParametersWithoutAllocating)
{
    ProcessorHarness h;
    vocalMode(h);
    vocalBlock(h);
    // Held by reference across later blocks and a second prepareToPlay, so the checks read the
    // engine's present state.
    const auto& engine = ProcessorProbe::voxEngine(*h.processor);
    EXPECT_EQ(engine.params.speed, 10.0f); // the default chain

    h.processor->setVoxString("tune=0;speed=1");
    h.processor->setVoxString("tune=0;speed=2"); // replaces the first before the render takes it
    h.processor->setVoxNotes({{1.0, 2.0, 60.0f, 0.0f}});
    {
        juce::AudioBuffer<float> buffer(2, 512); // made before the guard: only the processor's calls count
        buffer.clear();
        test::AllocationGuard guard;
        h.process(buffer);
        EXPECT_EQ(guard.allocationsOnThisThread(), 0u);
    }
    EXPECT_FALSE(engine.params.tune);
    EXPECT_EQ(engine.params.speed, 2.0f);
    EXPECT_EQ(engine.tuner.noteCount, 1);

    // Preparing again hands the engine the current chain, never an older one.
    h.processor->prepareToPlay(48000.0, 512);
    vocalBlock(h);
    EXPECT_FALSE(engine.params.tune);
    EXPECT_EQ(engine.params.speed, 2.0f);
}

TEST(VoxHandoff, ABusyLockDefersThePickUpToALaterChunk)
{
    ProcessorHarness h;
    vocalMode(h);
    vocalBlock(h);
    const auto& engine = ProcessorProbe::voxEngine(*h.processor);

    h.processor->setVoxString("tune=0;speed=7");
    h.processor->setVoxNotes({{1.0, 2.0, 60.0f, 0.0f}, {3.0, 4.0, 61.0f, 0.0f}});
    // This same thread renders the next block, so a render that waited for either lock would never
    // return. It has to give up, keep the old values and try again in a later block.
    ProcessorProbe::voxLock(*h.processor).lockBlocking();
    ProcessorProbe::notesLock(*h.processor).lockBlocking();
    vocalBlock(h);
    EXPECT_EQ(engine.params.speed, 10.0f); // the default chain
    EXPECT_EQ(engine.tuner.noteCount, 0);
    ProcessorProbe::voxLock(*h.processor).unlock();
    ProcessorProbe::notesLock(*h.processor).unlock();
    // Nothing is set again after the unlock: the string and notes that were put off must still be
    // waiting.
    vocalBlock(h);
    EXPECT_FALSE(engine.params.tune);
    EXPECT_EQ(engine.params.speed, 7.0f);
    EXPECT_EQ(engine.tuner.noteCount, 2);
}

TEST(VoxHandoff, NotesAreSortedByStartAndTheEngineTakesAtMost1024)
{
    ProcessorHarness h;
    vocalMode(h);
    std::vector<vox::VoxNote> notes;
    // Starts run from 1100 down to 1, the reverse of the order expected, and i in the last field
    // keeps the notes distinct.
    for (int i = 0; i < 1100; ++i)
        notes.push_back({(double)(1100 - i), (double)(1100 - i) + 0.5, 60.0f, (float)i});
    // NaN compares false with everything, so a plain less-than sort would have no valid order. It
    // has to end up last.
    notes.push_back({std::nan(""), 1.0, 60.0f, 0.0f});
    h.processor->setVoxNotes(notes);
    const auto& stored = h.processor->getVoxNotes();
    ASSERT_EQ(stored.size(), 1101u);
    EXPECT_DOUBLE_EQ(stored.front().start, 1.0);
    EXPECT_TRUE(std::isnan(stored.back().start));
    // Stops one short of the end, because the NaN there would fail any comparison.
    for (size_t i = 1; i + 1 < stored.size(); ++i)
        ASSERT_LT(stored[i - 1].start, stored[i].start);

    vocalBlock(h);
    const auto& engine = ProcessorProbe::voxEngine(*h.processor);
    EXPECT_EQ(engine.tuner.noteCount, 1024);
    EXPECT_DOUBLE_EQ(engine.tuner.notes[0].start, 1.0);
    // The cut comes after the sort: the engine gets the 1,024 earliest starts, 1 to 1024, not the
    // first 1,024 passed in.
    EXPECT_DOUBLE_EQ(engine.tuner.notes[1023].start, 1024.0);

    h.processor->setVoxNotes(h.processor->getVoxNotes()); // its own list: kept as it is
    EXPECT_EQ(h.processor->getVoxNotes().size(), 1101u);
}

TEST(VoxHandoff, CapturingWithoutPitchHistoryChangesNothing)
{
    ProcessorHarness h;
    h.processor->setVoxNotes({{1.0, 2.0, 60.0f, 3.0f}});
    // The result is 1, the size of the list that stays in place. No block has run, so there is no
    // pitch to capture, and the note keeps its edit of 3.
    EXPECT_EQ(h.processor->captureVoxNotes(), 1);
    ASSERT_EQ(h.processor->getVoxNotes().size(), 1u);
    EXPECT_FLOAT_EQ(h.processor->getVoxNotes()[0].edit, 3.0f);
    EXPECT_TRUE(h.processor->getPitchCurve()->empty());
}

} // namespace
} // namespace quorvane
