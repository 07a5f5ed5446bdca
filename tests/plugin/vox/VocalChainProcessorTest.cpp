/*
 * Tests the vocal chain through the whole plugin processor, with synthetic singing or simple
 * signals as input. A test builds a harness, switches it to the chain with vocal() and plays audio
 * through it; where the transport matters, the play head is set before the audio runs. Results are
 * read from the output's pitch, from the stored notes or, through engineOf, from the counters and
 * positions of the engine itself. State carries over between successive plays on one harness, and
 * several tests depend on that.
 */
#include "support/AllocationGuard.h"
#include "support/MonoPlayback.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"
#include "support/Signals.h"
#include "support/StateBlocks.h"
#include "support/SungVoice.h"
#include "vox/dsp/KeyHistogram.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::minorKeyVoice;
using test::playMono;
using test::ProcessorHarness;
using test::SungNote;
using test::SungVoice;

constexpr double rate = 48000.0;
constexpr const char* fullCorrection = "tune=1;speed=0;human=0;flex=0;vib=0;amount=1;trans=30";

// Switches the harness to the vocal chain and hands it the settings string. The mix is full so
// that the output is the chain's own sound, without untreated input blurring a pitch measurement.
ProcessorHarness& vocal(ProcessorHarness& h, const juce::String& chain)
{
    h.set("fxMode", 7);
    h.set("mix", 100);
    h.processor->setVoxString(chain);
    return h;
}

const vox::VoxEngine& engineOf(const ProcessorHarness& h)
{
    return test::ProcessorProbe::voxEngine(*h.processor);
}

// A phrase whose note lengths follow the A-minor key profile, then a held 61.4.
SungVoice aMinorPhraseThen(double tone, double& toneStart)
{
    // t comes back from the helper, and the held tone starts 0.1 s after it. toneStart tells the
    // caller where to split the input and where to measure.
    double t = 0.0;
    SungVoice v = minorKeyVoice(57.0, 4.0, t);
    toneStart = t + 0.1;
    v.notes.push_back({toneStart, toneStart + 1.2, tone});
    return v;
}

// Plays the same voice to a new instance and to one restored from a state without the engine
// attribute. The tone 61.4 separates them: with all semitones allowed it goes to 61, but A minor
// has no 61, so there the nearest note is 62.
TEST(VocalChainProcessor, FollowsTheDetectedKeyOnlyOnANewEngineState)
{
    for (const bool oldState : {false, true})
    {
        SCOPED_TRACE(oldState ? "state without engine" : "new instance");
        ProcessorHarness h(rate);
        if (oldState)
        {
            auto xml = test::stateXml(test::saveState(*h.processor));
            xml->removeAttribute("engine");
            test::restoreState(*h.processor, test::blockFromXml(*xml));
            EXPECT_FALSE(engineOf(h).tuner.newEngine()); // at once, before any prepare
        }
        vocal(h, juce::String(fullCorrection) + ";key=-1;auto=1");
        double toneStart = 0.0;
        const auto voice = aMinorPhraseThen(61.4, toneStart);
        const auto input = voice.render(rate, toneStart + 1.3);
        // The split is rounded down to a multiple of 512, so it never falls after the tone's
        // start. The detected key is thus read before the tone is heard.
        const auto split = (size_t)(toneStart * rate) / 512 * 512;
        auto out = playMono(h, std::vector<float>(input.begin(), input.begin() + (long)split));
        // Keys count up from C = 0, so A is 57 % 12 = 9. The restored state reports no key,
        // although the scale reads 1 in both cases.
        EXPECT_EQ(engineOf(h).tuner.detectedKey.load(), oldState ? -1 : 9);
        EXPECT_EQ(engineOf(h).tuner.detectedScale.load(), 1);
        const auto rest = playMono(h, std::vector<float>(input.begin() + (long)split, input.end()));
        out.insert(out.end(), rest.begin(), rest.end());
        const double expected = oldState ? 61.0 : 62.0;
        // The first 0.3 s of the tone are left out so that the correction has settled before the
        // pitch is measured.
        const int start = (int)((toneStart + 0.3) * rate);
        EXPECT_NEAR(test::measurePitch(out.data(), start, 8192, rate, expected, 150.0), expected, 0.03);
    }
}

// A note edit is tied to a place in the song, so it may act only while the transport runs. The
// same sound is played stopped and playing to show the difference.
TEST(VocalChainProcessor, EditsShiftTheirStretchOnlyWhilePlayingAndHistoryGrowsOnlyThen)
{
    SungVoice v;
    v.notes = {{0.0, 6.0, 57.0}};
    const auto input = v.render(rate, 6.0);
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        ProcessorHarness h(rate);
        h.playHead.playing = playing;
        vocal(h, juce::String(fullCorrection) + ";key=-1;auto=0");
        h.processor->setVoxNotes({{4.0, 8.0, 57.0f, 2.0f}}); // beats 4 to 8 at 120 BPM: 2 s to 4 s
        const auto out = playMono(h, input);
        // The expected pitch of 58 lies midway between the plain 57 and the edited 59, so the
        // measurement favours neither result.
        const auto pitchAt = [&](double seconds)
        { return test::measurePitch(out.data(), (int)(seconds * rate), 8192, rate, 58.0, 250.0); };
        // The three times lie before, inside and after the edited stretch of 2 s to 4 s. A window
        // of 8192 samples is about 0.17 s, so none of them touches its edges.
        EXPECT_NEAR(pitchAt(1.0), 57.0, 0.05);
        EXPECT_NEAR(pitchAt(2.8), playing ? 59.0 : 57.0, 0.05);
        EXPECT_NEAR(pitchAt(5.0), 57.0, 0.05);
        const auto count = engineOf(h).tuner.history.count.load();
        if (playing)
            EXPECT_GT(count, 1000u);
        else
            EXPECT_EQ(count, 0u);
    }
}

TEST(VocalChainProcessor, CaptureMakesThreeNotesOfAPlayedPhraseAndKeepsEdits)
{
    ProcessorHarness h(rate);
    h.playHead.playing = true;
    h.playHead.ppq = 0.0;
    vocal(h, "tune=1;key=-1;auto=0");
    // The first stored note lies where the phrase's first note will be captured, so its edit of
    // 1.5 must pass to the new one. The second is at beat 20, far beyond the 6.4 beats that 3.2 s
    // cover, and must survive as it is.
    h.processor->setVoxNotes({{1.0, 2.0, 57.0f, 1.5f}, {20.0, 21.0, 50.0f, -1.0f}});
    SungVoice v; // beats [1, 2), [2.5, 3.5), [4, 5.5) at 120 BPM
    v.notes = {{0.5, 1.0, 57.0}, {1.25, 1.75, 60.0}, {2.0, 2.75, 64.0}};
    playMono(h, v.render(rate, 3.2));

    h.processor->captureVoxNotes();
    const auto& notes = h.processor->getVoxNotes();
    ASSERT_EQ(notes.size(), 4u); // the three new ones and the stored note outside the take
    const double starts[]{1.0, 2.5, 4.0}, ends[]{2.0, 3.5, 5.5};
    const float pitches[]{57.0f, 60.0f, 64.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        // Note edges are found from the sound, so they may be off by 0.15 beat, which is 75 ms at
        // 120 BPM. The pitches must match exactly.
        EXPECT_NEAR(notes[i].start, starts[i], 0.15) << i;
        EXPECT_NEAR(notes[i].end, ends[i], 0.15) << i;
        EXPECT_EQ(notes[i].note, pitches[i]);
    }
    EXPECT_FLOAT_EQ(notes[0].edit, 1.5f);
    EXPECT_FLOAT_EQ(notes[1].edit, 0.0f);
    EXPECT_DOUBLE_EQ(notes[3].start, 20.0);
    EXPECT_FALSE(h.processor->getPitchCurve()->empty());
}

// A buffer longer than the block size is split, and each chunk needs its own song position.
// Handing all four the buffer's start would place edits too early.
TEST(VocalChainProcessor, EachChunkHandsTheTunerItsPositionTempoAndTransport)
{
    ProcessorHarness h(rate, 512);
    h.playHead.playing = true;
    h.playHead.ppq = 8.0;
    h.playHead.bpm = 90.0;
    vocal(h, "tune=1");
    juce::AudioBuffer<float> buffer(2, 2048); // four chunks of 512
    buffer.clear();
    h.process(buffer);
    const auto& tuner = engineOf(h).tuner;
    EXPECT_DOUBLE_EQ(tuner.beatsPerSample, 90.0 / 60.0 / rate);
    // What remains after the call belongs to the fourth chunk, which starts 3 * 512 = 1536 samples
    // in. At 1.5 beats a second that is 0.048 beats, so the position is 8.048.
    EXPECT_NEAR(tuner.songPosition, 8.0 + 3 * 512 * 90.0 / 60.0 / rate, 1e-9);
    EXPECT_EQ(tuner.chunkSample, 512);
    EXPECT_TRUE(tuner.playing);
    h.playHead.playing = false;
    h.process(buffer);
    EXPECT_FALSE(engineOf(h).tuner.playing);
}

// While dry is held, the engine must stand still: neither its clock nor its count of analyses
// moves, and the input passes through unchanged. The room setting matters because a reverb tail
// from the first pass would show up in the output.
TEST(VocalChainProcessor, HoldingDryFreezesTheEngine)
{
    ProcessorHarness h(rate);
    vocal(h, "tune=1;room=2:0.5");
    SungVoice v;
    v.notes = {{0.0, 1.0, 60.0}};
    const auto input = v.render(rate, 1.0);
    playMono(h, input);
    const auto& engine = engineOf(h);
    // Both counters are copied here, because engine is a reference and shows the live values after
    // the second pass.
    const auto clock = engine.sampleClock;
    const auto analyses = engine.tuner.liveCount.load();
    h.set("dry", 1);
    const auto out = playMono(h, input);
    EXPECT_EQ(engine.sampleClock, clock);
    EXPECT_EQ(engine.tuner.liveCount.load(), analyses);
    for (size_t i = 0; i < input.size(); i += 97)
        ASSERT_NEAR(out[i], input[i], 1e-6f);
}

// Changes the settings between blocks as a moving control would, and checks that the audio thread
// takes each new string over without allocating memory.
TEST(VocalChainProcessor, StringChangesWhileRenderingNeverAllocate)
{
    ProcessorHarness h(rate, 512);
    vocal(h, "tune=1;plate=2.5:0.4:300:6000;shimmer=0.3;room=1:0.2");
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    test::fillSine(buffer, 220.0, rate, 0.2f);
    // One block runs before counting starts, so that work done only on the first block is not held
    // against the later ones.
    h.processor->processBlock(buffer, midi);
    for (int i = 0; i < 30; ++i)
    {
        // Two values move in each round, 3000 to 5900 and -10 to -39, so no string equals the one
        // before and each round brings a real change.
        h.processor->setVoxString("tune=1;plate=2.5:0.4:300:" + juce::String(3000 + 100 * i) + ";c1=-" +
                                  juce::String(10 + i) + ":3:10:120:3");
        test::fillSine(buffer, 220.0, rate, 0.2f);
        // The guard starts after setVoxString and the refill, so building and setting the string
        // may allocate. Only the processBlock calls, where an allocation could cause dropouts, are
        // counted.
        test::AllocationGuard guard;
        for (int b = 0; b < 3; ++b) // 30 changes a second
            h.processor->processBlock(buffer, midi);
        ASSERT_EQ(guard.allocationsOnThisThread(), 0u) << i;
    }
}

} // namespace
} // namespace quorvane
