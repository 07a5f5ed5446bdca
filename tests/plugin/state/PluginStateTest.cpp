/*
 * Takes a processor's state block, changes it as XML or as raw bytes, restores it and reads back
 * the cube, steps, notes, loop and parameters. The usual path runs from a live ProcessorHarness
 * through saveState to an XML tree, then through blockFromXml and restoreState into the same or
 * another processor. editedState starts from a new instance, so its blocks carry that instance's
 * values for whatever the test leaves alone. The state serial tells the two outcomes apart: an
 * accepted restore raises it and a refused one leaves it. Where a reset is expected, the processor
 * first gets other values, so that a restore doing nothing would fail.
 */
#include "processor/DefaultVoxString.h"
#include "processor/ParameterLayout.h"
#include "processor/dsp/LoopWav.h"
#include "support/CubeMoves.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"
#include "support/StateBlocks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// A block that does not parse gives "<no xml>" instead of an empty string, so a comparison with ""
// cannot pass on a broken block. A missing attribute still reads as "", the same as an empty one;
// a test that cares about the difference has to ask hasAttribute.
juce::String attribute(const juce::MemoryBlock& block, const char* name)
{
    const auto xml = test::stateXml(block);
    return xml != nullptr ? xml->getStringAttribute(name) : juce::String("<no xml>");
}

// A fresh instance's state with some root attributes replaced (an empty value removes it).
juce::MemoryBlock editedState(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    ProcessorHarness fresh;
    auto xml = test::stateXml(test::saveState(*fresh.processor));
    for (const auto& [name, value] : attributes)
    {
        // Null removes the attribute, while "" writes an empty one. The two are different inputs
        // to a restore.
        if (value == nullptr)
            xml->removeAttribute(name);
        else
            xml->setAttribute(name, value);
    }
    return test::blockFromXml(*xml);
}

// A stereo sine with a period of 100 samples (44100 / 441). The length is a parameter so that a
// test can tell two loops apart by their sample count.
std::shared_ptr<LoopData> testLoop(int samples = 4000)
{
    auto loop = makeLoopData();
    loop->audio.setSize(2, samples);
    test::fillSine(loop->audio, 441.0, 44100.0, 0.5f);
    loop->sampleRate = 44100.0;
    return loop;
}

// The form the loopWav attribute holds: a 16-bit WAV in JUCE's own base64, which puts the byte
// count and a dot before the characters. The encoding is checked with EXPECT because gtest's
// ASSERT macros return without a value and do not compile in a function that returns one.
juce::String loopText(const LoopData& loop)
{
    juce::MemoryOutputStream wav;
    EXPECT_TRUE(encodeLoopWav(loop, wav, 16));
    return wav.getMemoryBlock().toBase64Encoding();
}

// Pins the byte layout that projects on disk depend on: four bytes of magic, a little-endian
// 32-bit text length, the UTF-8 text and one closing zero. The fixed part is 4 + 4 + 1 = 9 bytes,
// hence the length of size - 9.
TEST(PluginState, BlockIsJucesBinaryXmlAroundTheParameterTree)
{
    ProcessorHarness h;
    const auto block = test::saveState(*h.processor);
    const auto* bytes = static_cast<const char*>(block.getData());
    // Stops the test here on a short block, because the reads below go to fixed offsets in it.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    const uint32_t length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    const juce::String text = juce::String::fromUTF8(bytes + 8, (int)length);
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_FALSE(text.containsAnyOf("\r\n"));

    const auto xml = test::stateXml(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMS"));
    // Counting the children once in total and once by PARAM tag proves that nothing but parameters
    // sits under the root.
    EXPECT_EQ(xml->getNumChildElements(), numParameters);
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        ++params;
        EXPECT_TRUE(child->hasAttribute("id") && child->hasAttribute("value"));
    }
    EXPECT_EQ(params, numParameters);

    // A new instance writes its properties in this order, and nothing it does not hold.
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add(xml->getAttributeName(i));
    // No voxNotes, uiScale or loop attributes here: they appear once the processor has something
    // to write for them. Attribute order matters because other tests compare whole blocks byte for
    // byte.
    EXPECT_EQ(names.joinIntoString(","), "moves,seq,preset,vox,engine");
    EXPECT_EQ(xml->getStringAttribute("moves"), "");
    EXPECT_EQ(xml->getStringAttribute("seq"), "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(xml->getStringAttribute("preset"), "INIT");
    EXPECT_EQ(xml->getStringAttribute("vox"), defaultVoxString());
    EXPECT_EQ(xml->getStringAttribute("engine"), "2");
}

// A project saved with everything set reopens in a fresh instance with all of it, and saves the same again.
TEST(PluginState, EverythingComesBackInAFreshInstance)
{
    ProcessorHarness a;
    auto& p = *a.processor;
    PresetData preset;
    preset.name = "SAVED ONE";
    preset.moves = "0 4 1 13 6 17";
    // Letters, dots and plain codes may be mixed. This reads as 0, -1, 5, -1, 17, 18, and the ten
    // steps that have no token become -1.
    preset.seq = "R . U' . S' 18";
    preset.fxMode = 7;
    preset.intensity = 61.0f;
    preset.vox = "tune=0;speed=20";
    p.applyPreset(preset);
    // Given out of order on purpose: the note starting at 2.0 comes first here and second after
    // the restore.
    p.setVoxNotes({{2.0, 2.5, 62.0f, 0.5f}, {1.5, 2.25, 60.0f, -1.0f}});
    p.setUiScale(1.25f);
    a.set("out", -4.5);
    a.set("b7Hz", 333.3);
    a.set("b7On", 1);
    auto loop = testLoop();
    loop->bpm = 93.5;
    loop->bars = 2;
    loop->seed = 1234;
    loop->key = "A MIN";
    loop->style = "DUSTY";
    loop->kit = "808";
    p.setStateInformation(nullptr, 0); // nothing happens
    {
        // The loop enters through a restore: the processor's own state gets the loop attributes
        // added and goes back into the same processor. The block saved afterwards is then written
        // wholly by the processor, so the final comparison is between two real saves.
        auto withLoop = test::stateXml(test::saveState(p));
        withLoop->setAttribute("loopWav", loopText(*loop));
        withLoop->setAttribute("loopBpm", 93.5);
        withLoop->setAttribute("loopBars", 2);
        withLoop->setAttribute("loopSeed", 1234);
        withLoop->setAttribute("loopKey", "A MIN");
        withLoop->setAttribute("loopStyle", "DUSTY");
        withLoop->setAttribute("loopKit", "808");
        test::restoreState(p, test::blockFromXml(*withLoop));
    }
    const auto saved = test::saveState(p);

    ProcessorHarness b;
    auto& q = *b.processor;
    test::restoreState(q, saved);

    EXPECT_EQ(test::stickerText(q.readSnapshot().cube),
              test::stickerText(test::cubeFromMoves("0 4 1 13 6 17")));
    // The moves do more than set the cube. Six tokens leave six entries in the history, so UNDO
    // still has them after a project is reopened.
    EXPECT_EQ(q.readSnapshot().historyLength, 6);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(q.getStep(i),
                  (StepPattern{0, -1, 5, -1, 17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1})[(size_t)i]);
    EXPECT_EQ(q.getPresetName(), "SAVED ONE");
    EXPECT_EQ(q.getVoxString(), "tune=0;speed=20");
    ASSERT_EQ(q.getVoxNotes().size(), 2u);
    EXPECT_DOUBLE_EQ(q.getVoxNotes()[0].start, 1.5); // sorted by start
    EXPECT_FLOAT_EQ(q.getVoxNotes()[1].edit, 0.5f);
    EXPECT_FLOAT_EQ(q.getUiScale(), 1.25f);
    EXPECT_EQ(q.getEngineVersion(), 2);
    EXPECT_FLOAT_EQ(b.get("intensity"), 61.0f);
    EXPECT_FLOAT_EQ(b.get("fxMode"), 7.0f);
    EXPECT_FLOAT_EQ(b.get("out"), -4.5f);
    EXPECT_NEAR(b.get("b7Hz"), 333.3f, 0.01f);
    EXPECT_FLOAT_EQ(b.get("b7On"), 1.0f);
    ASSERT_NE(q.getCurrentLoop(), nullptr);
    const auto& back = *q.getCurrentLoop();
    EXPECT_EQ(back.audio.getNumSamples(), 4000);
    EXPECT_DOUBLE_EQ(back.bpm, 93.5);
    EXPECT_EQ(back.bars, 2);
    EXPECT_EQ(back.seed, 1234);
    EXPECT_EQ(back.key, "A MIN");
    EXPECT_EQ(back.style, "DUSTY");
    EXPECT_EQ(back.kit, "808");
    // The WAV holds 16 bits, so a sample may differ from the generated float by about one step.
    // Channel 1 is read to show that the right side came through as well.
    EXPECT_NEAR(back.audio.getSample(1, 25), loop->audio.getSample(1, 25), 1.0 / 32767.0);

    // Compares the whole blocks, so a value that shifts a little when it is parsed and printed
    // again fails here even if the checks above tolerate it.
    EXPECT_EQ(test::saveState(q), saved);
    // Notes are joined by commas and their four fields by colons, with 4, 4, 2 and 3 decimals.
    // Changing the digits changes the bytes of saved projects.
    EXPECT_EQ(attribute(saved, "voxNotes"), "1.5000:2.2500:60.00:-1.000,2.0000:2.5000:62.00:0.500");
    EXPECT_EQ(attribute(saved, "uiScale"), "1.25");

    // The restored loop plays with the host.
    b.playHead.playing = true;
    // The buffer starts silent, so the level measured below has to come from the loop. A sine of
    // amplitude 0.5 has an RMS near 0.35, which leaves wide room above the 0.05 limit.
    juce::AudioBuffer<float> buffer(2, 2048);
    buffer.clear();
    b.set("dry", 1); // VOCAL CHAIN with A/B dry: the frame alone, loop included
    b.process(buffer);
    EXPECT_GT(test::rms(buffer, 0, 1024), 0.05f);
}

// A restore counts as one change, however many moves it holds: three moves raise moveCount by one
// and the serial by one. No twist events are queued, so the view has no old moves to play back.
TEST(PluginState, MovesRebuildTheCubeWithoutTwistEvents)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    const int serial = p.getStateSerial();
    const int moveCount = p.readSnapshot().moveCount;
    test::restoreState(p, editedState({{"moves", "0 4 1"}}));
    EXPECT_EQ(test::stickerText(p.readSnapshot().cube), test::stickerText(test::cubeFromMoves("0 4 1")));
    EXPECT_EQ(p.readSnapshot().historyLength, 3);
    EXPECT_EQ(p.readSnapshot().moveCount, moveCount + 1);
    EXPECT_EQ(p.getStateSerial(), serial + 1);
    TwistEvent events[QuorvaneProcessor::maxTwistEventsPerPop];
    EXPECT_EQ(p.popTwistEvents(events), 0);
    EXPECT_EQ(attribute(test::saveState(p), "moves"), "0 4 1");

    // Tokens that are no numbers read as R; codes out of range clamp.
    test::restoreState(p, editedState({{"moves", "x  -3 99 4"}}));
    // Traced: "x" gives 0, the double space adds no move, -3 comes back as 1, 99 as 17, and 4
    // stays. Both codes out of range keep their odd parity; a plain clamp of -3 would have given
    // 0.
    EXPECT_EQ(attribute(test::saveState(p), "moves"), "0 1 17 4");
}

// Each step starts at 3, so one left over from before would show. A missing seq clears the pattern
// instead of keeping it, and a short one fills the rest with -1: "5 -1" sets the first two steps
// and the other fourteen still become rests.
TEST(PluginState, StepsComeFromSeqOrRest)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    for (int i = 0; i < QuorvaneProcessor::numSteps; ++i)
        p.setStepOnMessageThread(i, 3);
    test::restoreState(p, editedState({{"seq", nullptr}}));
    for (int i = 0; i < QuorvaneProcessor::numSteps; ++i)
        EXPECT_EQ(p.getStep(i), -1);

    test::restoreState(p, editedState({{"seq", "5 -1"}}));
    EXPECT_EQ(p.getStep(0), 5);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(p.getStep(i), -1);
}

// A state without the attribute means engine 1, although a new instance writes 2. The save must
// then write 1, or the project would change engine the next time it was opened. The second restore
// shows that the old version does not stick to the processor.
TEST(PluginState, EngineVersionComesFromTheStateAndOldStatesStayOld)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    test::restoreState(p, editedState({{"engine", nullptr}}));
    EXPECT_EQ(p.getEngineVersion(), 1);
    EXPECT_EQ(attribute(test::saveState(p), "engine"), "1");
    test::restoreState(p, editedState({{"engine", "2"}}));
    EXPECT_EQ(p.getEngineVersion(), 2);
}

// The saved root attributes hold the preset's name and no category, so whether it is a drum preset
// has to be worked out from the name. A name that matches nothing must also clear the drum flag
// left by the preset before it. Without any name the processor falls back to INIT.
TEST(PluginState, PresetNameIsRestoredAndUnknownNamesAreNoDrumPreset)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData drums;
    drums.category = "MAKE IT PUNCH";
    p.applyPreset(drums);
    ASSERT_TRUE(p.isDrumPreset());
    test::restoreState(p, editedState({{"preset", "NOT A BUILT-IN"}}));
    EXPECT_EQ(p.getPresetName(), "NOT A BUILT-IN");
    EXPECT_FALSE(p.isDrumPreset());
    test::restoreState(p, editedState({{"preset", nullptr}}));
    EXPECT_EQ(p.getPresetName(), "INIT");
}

// Passes the state through three instances: one with a note, one where it is deleted, and one
// opened from that later save.
TEST(PluginState, DeletedVocalNotesStayDeleted)
{
    ProcessorHarness a;
    a.processor->setVoxNotes({{1.5, 2.25, 60.0f, -1.0f}});
    const auto withNotes = test::saveState(*a.processor);

    ProcessorHarness b;
    test::restoreState(*b.processor, withNotes);
    ASSERT_EQ(b.processor->getVoxNotes().size(), 1u);
    b.processor->setVoxNotes({}); // the user deletes the note
    const auto afterDelete = test::saveState(*b.processor);
    EXPECT_EQ(attribute(afterDelete, "voxNotes"), "");
    // A new instance writes no voxNotes at all, so the empty attribute is what records the
    // deletion. The check above would read "" in either case and cannot show this alone.
    EXPECT_TRUE(test::stateXml(afterDelete)->hasAttribute("voxNotes"));

    ProcessorHarness c;
    test::restoreState(*c.processor, afterDelete);
    EXPECT_TRUE(c.processor->getVoxNotes().empty());
}

TEST(PluginState, UiScaleIsKeptOnlyWhenItIsANumber)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    p.setUiScale(0.8f);
    test::restoreState(p, editedState({{"uiScale", "1.5"}}));
    EXPECT_FLOAT_EQ(p.getUiScale(), 1.5f);
    // A new instance does not write uiScale, so this state has none.
    test::restoreState(p, editedState({}));
    EXPECT_FLOAT_EQ(p.getUiScale(), 1.5f); // absent: unchanged
    test::restoreState(p, editedState({{"uiScale", "nan"}}));
    EXPECT_FLOAT_EQ(p.getUiScale(), 1.5f);
}

TEST(PluginState, LoopTempoAndBarsThatAreNoPositiveNumbersTakeTheDefaults)
{
    const auto wav = loopText(*testLoop());
    // Tempo and bars fall back separately: "inf" with "1" gives 140 BPM but keeps the one bar.
    // "1e400" is too large for a double and takes the default as infinity does, while a bar count
    // too large for an int stops at 2147483647.
    const struct
    {
        const char* bpm;
        const char* bars;
        double expectBpm;
        int expectBars;
    } cases[] = {{"120", "8", 120.0, 8},
                 {"0", "0", 140.0, 4},
                 {"-90", "-2", 140.0, 4},
                 {"nan", "abc", 140.0, 4},
                 {"inf", "1", 140.0, 1},
                 {nullptr, nullptr, 140.0, 4},
                 {"1e400", "99999999999", 140.0, 2147483647}};
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        test::restoreState(
            *h.processor,
            editedState({{"loopWav", wav.toRawUTF8()}, {"loopBpm", c.bpm}, {"loopBars", c.bars}}));
        const auto& loop = h.processor->getCurrentLoop();
        ASSERT_NE(loop, nullptr);
        EXPECT_DOUBLE_EQ(loop->bpm, c.expectBpm) << (c.bpm ? c.bpm : "absent");
        EXPECT_EQ(loop->bars, c.expectBars) << (c.bars ? c.bars : "absent");

        // Rendering follows because the accepted extremes, above all the 2147483647 bars, go into
        // the playback arithmetic. Reading the fields back would not show a bad result there.
        h.playHead.playing = true;
        juce::AudioBuffer<float> buffer(2, 1024);
        buffer.clear();
        h.process(buffer);
        EXPECT_TRUE(test::allFinite(buffer));
    }
}

TEST(PluginState, ALoopWavThatDoesNotDecodeLeavesTheCurrentLoop)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    test::restoreState(p, editedState({{"loopWav", loopText(*testLoop(1234)).toRawUTF8()}}));
    ASSERT_NE(p.getCurrentLoop(), nullptr);
    // Kept as a raw pointer to compare identity: the restore must leave the very same loop object,
    // not swap in an equal one.
    const auto* current = p.getCurrentLoop().get();

    juce::MemoryOutputStream wav;
    ASSERT_TRUE(encodeLoopWav(*testLoop(5000), wav, 16));
    const auto bytes = wav.getMemoryBlock();
    // The base64 is valid but holds only half the WAV, so the refusal has to come from decoding
    // the audio and not from decoding the text. It is cut from a 5000-sample loop, so the final
    // count of 1234 could not come from it.
    const auto truncated = juce::MemoryBlock(bytes.getData(), bytes.getSize() / 2).toBase64Encoding();
    for (const auto& bad : {juce::String("3.AHv."), juce::String("garbage"), truncated, juce::String()})
    {
        test::restoreState(p, editedState({{"loopWav", bad.toRawUTF8()}}));
        EXPECT_EQ(p.getCurrentLoop().get(), current) << bad.substring(0, 20);
    }
    EXPECT_EQ(p.getCurrentLoop()->audio.getNumSamples(), 1234);
}

// A stereo WAV written from the samples as the file holds them (16-bit levels, or floats for 32 bits).
juce::String wavText(const std::vector<float>& left, const std::vector<float>& right, int bits)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    // The writer takes over the stream when it is created, and the stream fills the block declared
    // above, so the block has to outlive the writer.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(bytes, false), 44100.0, 2, bits, {}, 0));
    EXPECT_NE(writer, nullptr);
    const int n = (int)left.size();
    if (bits == 32)
    {
        // JUCE's write takes int pointers for float formats too and reads the same bits as floats,
        // hence the cast. The null entry ends the channel list.
        const float* channels[3] = {left.data(), right.data(), nullptr};
        EXPECT_TRUE(writer->write(reinterpret_cast<const int**>(channels), n));
    }
    else
    {
        std::vector<int> l, r;
        for (int i = 0; i < n; ++i)
        {
            // JUCE expects integer samples scaled to the full 32 bits, so a 16-bit level goes into
            // the upper half: 19232 becomes 1260388352. The lowest level, -32768, gives exactly
            // the smallest int, so nothing overflows.
            l.push_back((int)left[(size_t)i] * 65536);
            r.push_back((int)right[(size_t)i] * 65536);
        }
        const int* channels[3] = {l.data(), r.data(), nullptr};
        EXPECT_TRUE(writer->write(channels, n));
    }
    // Destroying the writer completes the WAV header and flushes the stream into the block.
    // Encoding the bytes before this could miss the end of the file.
    writer.reset();
    return bytes.toBase64Encoding();
}

// A project saved again and again keeps the user's audio as it was: loud positive samples used to drop
// by one step at every save.
TEST(PluginState, A16BitLoopComesBackBitForBitAtEverySave)
{
    std::vector<float> left, right;
    for (int i = 0; i < 2000; ++i)
    {
        // The left channel alternates 19232 with loud levels falling from 32766 to 30768. The
        // right climbs in steps of 37 from -32768 and wraps once, so it crosses nearly the whole
        // 16-bit range.
        left.push_back((float)(i % 2 == 0 ? 19232 : 32767 - i));
        right.push_back((float)((i * 37) % 65536 - 32768));
    }
    const auto original = wavText(left, right, 16);

    ProcessorHarness h;
    auto& p = *h.processor;
    test::restoreState(p, editedState({{"loopWav", original.toRawUTF8()}}));
    ASSERT_NE(p.getCurrentLoop(), nullptr);
    // Exact equality holds because 19232 / 32768 is a float without rounding. Reading and writing
    // must use the same scale: multiplying back by 32767 would give about 19231.4 and lose a step.
    EXPECT_EQ(p.getCurrentLoop()->audio.getSample(0, 0), 19232.0f / 32768.0f);
    for (int save = 1; save <= 5; ++save)
    {
        const auto saved = test::saveState(p);
        // Compares with the first text and not the previous save, so a slow drift over the five
        // rounds is caught. The text covers the WAV header as well as the samples.
        ASSERT_TRUE(attribute(saved, "loopWav") == original) << "save " << save; // too long to print
        test::restoreState(p, saved);
    }
}

TEST(PluginState, LoopSamplesThatAreNoNumbersNeverReachTheOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> left, right;
    for (int i = 0; i < 4000; ++i)
    {
        const float tone = 0.5f * std::sin(0.06f * (float)i);
        // NaN falls on each 7th left sample and infinity on each 11th right one, with its sign
        // changing between even and odd positions. The tone in between gives the loop something to
        // be heard by.
        left.push_back(i % 7 == 0 ? nan : tone);
        right.push_back(i % 11 == 0 ? (i % 2 == 0 ? inf : -inf) : tone);
    }
    for (const int mode : {0, 7, 8})
    {
        ProcessorHarness h;
        h.set("fxMode", mode);
        h.set("loopOn", 1);
        h.set("loopLevel", 0);
        test::restoreState(*h.processor, editedState({{"loopWav", wavText(left, right, 32).toRawUTF8()}}));
        ASSERT_NE(h.processor->getCurrentLoop(), nullptr);
        h.playHead.playing = true;
        juce::AudioBuffer<float> buffer(2, 512);
        // Finite output alone could be met by silence, so the peak over the blocks is kept and has
        // to exceed 0.01.
        float loudest = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            h.process(buffer);
            ASSERT_TRUE(test::allFinite(buffer)) << "mode " << mode << ", block " << block;
            loudest = std::max(loudest, buffer.getMagnitude(0, 512));
        }
        EXPECT_GT(loudest, 0.01f) << "mode " << mode; // the loop's finite samples play
    }
}

// Blocks that are no state of ours leave the processor exactly as it was.
TEST(PluginState, ForeignOrBrokenBlocksChangeNothing)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData preset;
    preset.moves = "2 3";
    preset.name = "KEPT";
    p.applyPreset(preset);
    h.set("mix", 40);
    const auto before = test::saveState(p);
    const int serial = p.getStateSerial();

    // Magic and length are passed apart from the text so that a block can lie about either one
    // while the rest stays well formed.
    auto makeBlock = [](const char* magic, uint32_t length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write(magic, 4);
        out.writeInt((int)length);
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte(0);
        return out.getMemoryBlock();
    };
    const juce::String otherRoot = "<?xml version=\"1.0\"?><OTHER moves=\"0 0 0\"/>";
    const juce::String ours = "<?xml version=\"1.0\"?><PARAMS moves=\"0 0 0\"/>";
    // Each block fails at a different point: no data, a header promising one byte that is not
    // there, another magic, a zero length before good text, text that is not XML, and a foreign
    // root tag. The moves inside would change the cube if one were applied.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock("VC2!\x01\x00\x00\x00", 8),
        makeBlock("VC1!", (uint32_t)ours.length(), ours),
        makeBlock("VC2!", 0, ours),
        makeBlock("VC2!", 9, "not xml!!"),
        makeBlock("VC2!", (uint32_t)otherRoot.length(), otherRoot),
    };
    for (const auto& block : blocks)
    {
        test::restoreState(p, block);
        EXPECT_EQ(p.getStateSerial(), serial);
        EXPECT_EQ(test::saveState(p), before);
    }

    // A length past the end takes what is there.
    test::restoreState(p, makeBlock("VC2!", 0xFFFFFFF0u, ours));
    // Read as a signed int this length is -16, so it has to be treated as unsigned and cut to the
    // bytes present. The text has no PARAM elements and is still accepted, with its three moves.
    EXPECT_EQ(p.getStateSerial(), serial + 1);
    EXPECT_EQ(p.readSnapshot().historyLength, 3);
}

TEST(PluginState, RandomTruncatedAndAbsurdStatesNeverBreakTheProcessor)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    h.playHead.playing = true;
    h.set("seqRun", 1);
    const auto good = test::saveState(p);

    // Runs four blocks through one buffer, so the output of each call is the input of the next.
    // The parameter check catches a bad value that has not reached the sound.
    auto renderIsFinite = [&]
    {
        juce::AudioBuffer<float> buffer(2, 512);
        test::fillNoise(buffer, 0.5f, 3);
        for (int i = 0; i < 4; ++i)
            h.process(buffer);
        return test::allFinite(buffer) && test::firstParameterOutOfRange(p).isEmpty();
    };

    juce::Random random(42);
    for (int i = 0; i < 200; ++i)
    {
        // Sizes run from 0 to 599. Blocks with an even index and at least 8 bytes get the right
        // magic, so that they pass the first check and test the length and the parser.
        juce::MemoryBlock noise((size_t)random.nextInt(600));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        if (i % 2 == 0 && noise.getSize() >= 8)
            std::memcpy(noise.getData(), "VC2!", 4);
        test::restoreState(p, noise);
    }
    // Prefixes of a good state at 0, 97, 194 bytes and so on, always shorter than the whole. The
    // same processor takes them one after another, so damage from an early one would still be
    // there for the render below.
    for (size_t cut = 0; cut < good.getSize(); cut += 97)
        test::restoreState(p, juce::MemoryBlock(good.getData(), cut));
    EXPECT_TRUE(renderIsFinite());

    juce::String manyMoves;
    for (int i = 0; i < 20000; ++i)
        manyMoves << (i % 18) << ' ';
    // One attribute is wrong at a time and the rest of the state is a new instance's. The numbers
    // go past int, past 64 bits and, with 1e39, past float, so each parser has to limit them
    // before converting.
    const juce::String absurd[][2] = {
        {"moves", manyMoves},
        {"moves", "99999999999999999999 -99999999999 1e9 R U'"},
        {"seq", "-5 -2147483648 2147483647 99999999999 x . '' 17 -1"},
        {"engine", "99999999999"},
        {"engine", "-7"},
        {"uiScale", "-1e308"},
        {"voxNotes", "1:2:3,nan:nan:nan:nan,1e308:-1e308:1e39:1e39,::::"},
        {"loopWav", "999999999.AAAA"},
        {"loopWav", "-5.AAAA"},
    };
    for (const auto& [name, value] : absurd)
    {
        test::restoreState(p, editedState({{name.toRawUTF8(), value.toRawUTF8()}}));
        EXPECT_TRUE(renderIsFinite()) << name;
    }
}

// A hand-made or damaged PARAM never leaves a parameter at NaN or outside its range.
TEST(PluginState, RestoredParametersAreFiniteAndInRange)
{
    // Text that gives no finite number takes the default, and a finite one is clamped and then put
    // on the parameter's step. So "50.4" gives 50 for intensity but 6 for out, whose range ends
    // there. "1e308" is finite as a double and clamps, while "1e400" overflows to infinity and
    // takes the default.
    const struct
    {
        const char* value; // null: the PARAM is missing
        float intensity;   // what "intensity" (0..100, step 1, default 35) reads afterwards
        float out;         // what "out" (-18..6, step 0.5, default 0) reads afterwards
    } cases[] = {{"nan", 35, 0}, {"inf", 35, 0},   {"-inf", 35, 0}, {"1e308", 100, 6}, {"-1e308", 0, -18},
                 {"", 35, 0},    {nullptr, 35, 0}, {"abc", 35, 0},  {"50.4", 50, 6},   {"1e400", 35, 0}};
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        auto& p = *h.processor;
        // Values away from the defaults, so a result of 35 and 0 shows a reset and not a parameter
        // left alone.
        h.set("intensity", 80);
        h.set("out", 3);
        auto xml = test::stateXml(test::saveState(p));
        for (const char* id : {"intensity", "out", "fxMode", "b3Hz", "b3On", "rackOrder", "eqAtk"})
        {
            auto* param = test::paramElement(*xml, id);
            ASSERT_NE(param, nullptr);
            if (c.value == nullptr)
                xml->removeChildElement(param, true);
            else
                param->setAttribute("value", c.value);
        }
        // An id that matches no parameter must be ignored on restore and must not be carried into
        // the next save.
        auto* unknown = xml->createNewChildElement("PARAM");
        unknown->setAttribute("id", "noSuchParameter");
        unknown->setAttribute("value", "nan");

        test::restoreState(p, test::blockFromXml(*xml));
        const auto label = juce::String(c.value ? c.value : "<missing>");
        EXPECT_EQ(test::firstParameterOutOfRange(p), "") << label;
        for (auto* param : p.getParameters())
        {
            const auto& id = dynamic_cast<juce::RangedAudioParameter*>(param)->paramID;
            const float raw = h.get(id);
            const auto& range = dynamic_cast<juce::RangedAudioParameter*>(param)->getNormalisableRange();
            ASSERT_TRUE(std::isfinite(raw) && raw >= range.start && raw <= range.end) << label << " " << id;
        }
        EXPECT_FLOAT_EQ(h.get("intensity"), c.intensity) << label;
        EXPECT_FLOAT_EQ(h.get("out"), c.out) << label;

        const auto resaved = test::stateXml(test::saveState(p));
        // In the missing case seven PARAM elements were removed above, and the save has to write
        // them again.
        EXPECT_EQ(resaved->getNumChildElements(), numParameters) << label;
        EXPECT_EQ(test::paramElement(*resaved, "noSuchParameter"), nullptr);

        h.playHead.playing = true;
        juce::AudioBuffer<float> buffer(2, 1024);
        test::fillNoise(buffer, 0.5f, 9);
        h.process(buffer);
        EXPECT_TRUE(test::allFinite(buffer)) << label;
    }
}

TEST(PluginState, NonFiniteHostValuesLeaveParametersWhereTheyWere)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    h.set("intensity", 70);
    h.set("dry", 1);
    h.set("fxMode", 3);
    h.set("eqAtk", 50);
    for (const char* id : {"intensity", "dry", "fxMode", "eqAtk", "transpose"})
    {
        auto* param = p.getParameterTree().getParameter(id);
        // The normalised value and the value in real units are both kept, because NaN must reach
        // neither of them.
        const float before = param->getValue();
        const float raw = h.get(id);
        param->setValueNotifyingHost(std::nanf(""));
        EXPECT_EQ(param->getValue(), before) << id;
        EXPECT_EQ(h.get(id), raw) << id;
    }

    // A normalised value outside 0..1 lands on the nearer end, switches included.
    auto* dry = p.getParameterTree().getParameter("dry");
    dry->setValueNotifyingHost(5.0f);
    EXPECT_EQ(dry->getValue(), 1.0f);
    dry->setValueNotifyingHost(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(dry->getValue(), 0.0f);
    auto* intensity = p.getParameterTree().getParameter("intensity");
    // Infinity is not treated like NaN here: it has a nearer end, so it clamps to 100. In a saved
    // state the text "inf" takes the default instead.
    intensity->setValueNotifyingHost(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(h.get("intensity"), 100.0f);

    // The editor's own setter ignores NaN too and clamps the rest.
    h.set("mix", std::nan(""));
    EXPECT_FLOAT_EQ(h.get("mix"), 100.0f);
    h.set("mix", 1e300);
    EXPECT_FLOAT_EQ(h.get("mix"), 100.0f);
    h.set("mix", -1e300);
    EXPECT_FLOAT_EQ(h.get("mix"), 0.0f);
}

// A switch only ever holds 0 or 1, whichever way a value arrives, and a restore lands exactly on it.
TEST(PluginState, SwitchesHoldExactlyOffOrOn)
{
    // The limit is 0.5 and counts as on: 0.5 gives 1 and 0.4999 gives 0. The held values are
    // compared exactly, since code that tests a switch against 0 or 1 would misread 0.9999999.
    const struct
    {
        float sent;
        float held;
    } cases[] = {{0.86f, 1.0f}, {0.5f, 1.0f},  {0.4999f, 0.0f},
                 {0.14f, 0.0f}, {1e-7f, 0.0f}, {0.9999999f, 1.0f}};
    for (const char* id : {"dry", "loopOn", "rackOn", "eqAuto", "b7On", "b7Dyn"})
        for (const auto& c : cases)
        {
            ProcessorHarness h;
            auto* param = h.processor->getParameterTree().getParameter(id);
            ASSERT_NE(param, nullptr) << id;
            param->setValue(c.sent); // the host's automation path
            EXPECT_EQ(param->getValue(), c.held) << id << " " << c.sent;
            // Moves the switch to the other side first, so the next call has a real change to make
            // and cannot pass on the value left by setValue.
            param->setValueNotifyingHost(1.0f - c.held);
            param->setValueNotifyingHost(c.sent);
            EXPECT_EQ(param->getValue(), c.held) << id << " " << c.sent;

            // A saved "on" restored over a switch that is on but was sent 0.86 by the old rule.
            const auto state = test::saveState(*h.processor);
            // 0.7 and 0.3 fall on the same side of 0.5 as the saved value, so the restore finds
            // the switch already in place and must still leave exactly 0 or 1.
            param->setValue(c.held == 1.0f ? 0.7f : 0.3f);
            test::restoreState(*h.processor, state);
            EXPECT_EQ(param->getValue(), c.held) << id << " " << c.sent;
        }
}

} // namespace
} // namespace quorvane
