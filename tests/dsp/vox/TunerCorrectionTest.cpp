/*
 * Sings synthetic notes through a voice engine and checks how far the tuner moves them. Each test
 * builds a fresh rig from a settings string, renders a voice, runs it, and then either measures
 * the output's pitch or reads the tuner's live record of input and tuned pitch, one pair per
 * analysis. Pitches are MIDI note numbers with fractions, so 0.01 is one cent. The live record is
 * a ring of 1024 entries, so an index taken from its running count has to be wrapped once a run is
 * long enough.
 */
#include "VoxRig.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::SungNote;
using test::SungVoice;
using test::VoxRig;

constexpr double rate = 48000.0;
// Tests add their own settings after this string, and a later value replaces an earlier one, as
// when ";speed=40" follows "speed=0".
constexpr const char* fullCorrection = ";tune=1;speed=0;human=0;flex=0;vib=0;amount=1;trans=30";

// One note starting at 0.05 s. The -1 means no glide into it, and vibrato runs at 6 Hz when a
// depth in cents is given.
SungVoice held(double midi, double seconds = 1.0, double vibratoCents = 0.0)
{
    SungVoice v;
    v.notes = {{0.05, 0.05 + seconds, midi, -1, 0, vibratoCents > 0 ? 6.0 : 0.0, vibratoCents}};
    return v;
}

// Output pitch in consecutive 4096-sample windows from `from` seconds on, up to `to`.
std::vector<double> outputPitches(const std::vector<float>& out, double nearMidi, double from, double to)
{
    // Windows start 2048 samples apart, so each overlaps half of the one before. A window that
    // would run past `to` is left out, which keeps the release out of the measurement.
    std::vector<double> p;
    for (int start = (int)(from * rate); start + 4096 <= (int)(to * rate); start += 2048)
        p.push_back(test::measurePitch(out.data(), start, 4096, rate, nearMidi, 150.0));
    return p;
}

TEST(TunerCorrection, FullCorrectionLandsOnTheScaleNote)
{
    struct Case
    {
        const char* key;
        double sung, expected;
    };
    // The key decides which neighbour wins. In C major 61 is not a scale note, so 61.4 goes up to
    // 62, 0.6 away, rather than down to 60. With key -1 and auto off all semitones count and it
    // goes to 61. Likewise 63.4 rises to 64 in major but falls to 63 where the scale has that
    // note.
    const Case cases[]{{"key=0;scale=0", 61.4, 62.0}, {"key=-1;auto=0", 61.4, 61.0},
                       {"key=0;scale=0", 63.4, 64.0}, {"key=0;scale=1", 63.4, 63.0},
                       {"key=0;scale=2", 63.4, 63.0}, {"key=0;scale=0", 68.4, 69.0},
                       {"key=0;scale=1", 68.4, 68.0}, {"key=0;scale=1", 70.4, 70.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.key << " sung " << c.sung);
        VoxRig rig(juce::String(test::neutralChain) + fullCorrection + ";" + c.key, rate);
        const auto [left, right] = rig.run(held(c.sung).render(rate, 1.2));
        // From 100 ms after the onset (plus the line's 14 ms) to the release.
        for (const double p : outputPitches(left, c.expected, 0.05 + 0.1 + 0.014, 1.0))
            EXPECT_NEAR(p, c.expected, 0.03);
    }
}

TEST(TunerCorrection, HeldSungNotesAverageOnTheirScaleNote)
{
    // With 30 cents of vibrato, an offset of 0.3 swings the voice between 57.0 and 57.6. The
    // nearest semitone to 57.6 would be 58, but C major has none there, so the target stays at 57
    // through the whole cycle.
    for (const double offset : {0.3, -0.25, 0.15})
    {
        SCOPED_TRACE(offset);
        const double note = 57.0; // A, in C major
        VoxRig rig(juce::String(test::neutralChain) + fullCorrection + ";key=0;scale=0", rate);
        const auto [left, right] = rig.run(held(note + offset, 1.5, 30.0).render(rate, 1.7));
        const auto p = outputPitches(left, note, 0.3, 1.5);
        double mean = 0.0;
        for (const double v : p)
            mean += v;
        mean /= (double)p.size();
        EXPECT_NEAR(mean, note, 0.05);
    }
}

TEST(TunerCorrection, SpeedIsTheTimeConstantOfTheRetune)
{
    // Time between analyses: 128 samples at half the rate, about 5.33 ms. The measured time can be
    // no finer than this, so it is also the tolerance.
    const double dt = 128.0 / (rate * 0.5);
    for (const double speed : {40.0, 100.0, 250.0})
    {
        SCOPED_TRACE(speed);
        VoxRig rig(juce::String(test::neutralChain) + fullCorrection +
                       ";key=-1;auto=0;speed=" + juce::String(speed),
                   rate);
        rig.run(held(61.4, 1.0).render(rate, 1.1));
        const auto& t = rig.tuner();
        int first = -1, reached = -1;
        // A run of 1.1 s gives about 206 analyses, fewer than the ring holds, so k needs no
        // wrapping.
        for (int k = 0; k < (int)t.liveCount.load(); ++k)
        {
            const float in = t.liveInput[(size_t)k].load();
            // The phrase starts where the tracker first reads the note (the onset's first frames may
            // read a stray pitch, and a frame without one restarts the phrase).
            if (std::abs(in - 61.4f) > 0.1f)
            {
                first = -1;
                continue;
            }
            if (first < 0)
                first = k;
            // Share of the way from the sung pitch to 61 covered so far. After one time constant
            // this is 1 - 1/e, about 63 %, or 0.25 of the 0.4 to go. The check above keeps `in` at
            // least 0.3 from 61, so the division is sound.
            const double moved = (in - t.liveTuned[(size_t)k].load()) / (in - 61.0);
            if (moved >= 1.0 - std::exp(-1.0))
            {
                reached = k;
                break;
            }
        }
        ASSERT_GE(first, 0);
        ASSERT_GT(reached, first);
        // The first analysis already moves the pitch, so it counts as a step, hence the + 1. At a
        // speed of 40 ms the share is reached after seven or eight steps.
        EXPECT_NEAR((reached - first + 1) * dt * 1000.0, speed, dt * 1000.0);
    }
}

TEST(TunerCorrection, FlexCorrectsPitchesBetweenNotesLess)
{
    const double sung = 12.0 * std::log2(226.0 / 440.0) + 69.0; // 57.47
    for (const double flex : {0.0, 0.3})
    {
        VoxRig rig(juce::String(test::neutralChain) +
                       ";tune=1;speed=0;human=0;vib=1;amount=1;key=-1;auto=0;flex=" + juce::String(flex),
                   rate);
        rig.run(held(sung, 0.8).render(rate, 0.9));
        const auto& t = rig.tuner();
        // Thirty analyses before the end is about 0.74 s, still inside the note, which stops at
        // 0.85 s. The newest entries would come from the release.
        const size_t last = (t.liveCount.load() - 30) % 1024;
        const double aimed = t.liveTuned[last].load() - t.liveInput[last].load();
        // With flex 0.3, correction is full up to 0.35 from the note and fades to nothing at 0.5.
        // Here the distance is 0.466, so (0.466 - 0.35) / 0.15 = 0.77 is lost and the shift is
        // about -0.11 instead of -0.47.
        const double expected =
            flex == 0.0 ? 57.0 - sung : (57.0 - sung) * (1.0 - ((sung - 57.0) - 0.35) / 0.15);
        EXPECT_NEAR(aimed, expected, 0.02) << flex;
    }
}

TEST(TunerCorrection, TransitionHysteresisHoldsTheNote)
{
    // 60 for half a second, then a slide to 60.6 without a break.
    SungVoice v;
    v.notes = {{0.05, 0.55, 60.0}, {0.55, 1.6, 60.6, 60.0, 100.0}};
    v.notes[1].legato = true;
    struct Case
    {
        int trans;
        double target;
    };
    // 60.6 lies nearer to 61 than to 60. With trans 0 that is enough to change note, while 30 and
    // 60 demand more and hold 60. The notes are joined because a break would start a new phrase
    // without a note to hold.
    for (const Case c : {Case{30, 60.0}, Case{0, 61.0}, Case{60, 60.0}})
    {
        VoxRig rig(juce::String(test::neutralChain) + fullCorrection +
                       ";key=-1;auto=0;trans=" + juce::String(c.trans),
                   rate);
        // Rendering stops at 1.5 s, before the note ends at 1.6 s, so the newest entry still
        // belongs to the slide's final pitch.
        rig.run(v.render(rate, 1.5));
        const auto& t = rig.tuner();
        EXPECT_NEAR(t.liveTuned[(t.liveCount.load() - 1) % 1024].load(), c.target, 0.05) << c.trans;
    }
}

TEST(TunerCorrection, NoCorrectionLeavesThePitchAlone)
{
    SungVoice v;
    v.notes = {{0.05, 0.8, 57.3, -1, 0, 6.0, 50.0, true}, {0.9, 1.6, 64.0, 60.0, 300.0}, {1.7, 2.4, 50.2}};
    const auto input = v.render(rate, 2.5);
    const char* zero = ";tune=1;amount=0;vib=1;wob=0:0";

    // At version 1 the correction line is a plain delay: its tap at half the 28 ms window plus one,
    // read after the current sample is written, delays by exactly half the window.
    VoxRig one(juce::String(test::neutralChain) + zero, rate, 512, 1);
    // The tuner is driven directly, sample by sample, without the rest of the engine, so the
    // output can be compared with the input sample for sample.
    one.engine->params.tune = true;
    std::vector<float> out(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = one.engine->tuner.process(input[i]);
    // Half of 28 ms at 48 kHz is 672 samples. The first 672 outputs have no input to match and are
    // skipped.
    const int delay = (int)(0.028 * rate / 2);
    for (size_t i = (size_t)delay; i < input.size(); ++i)
        ASSERT_NEAR(out[i], input[i - (size_t)delay], 1e-6) << i;
    const auto& t1 = one.tuner();
    for (uint32_t k = 0; k < t1.liveCount.load(); ++k)
        ASSERT_EQ(t1.liveTuned[k].load(), t1.liveInput[k].load());

    // At version 2 the window follows the voice; the pitch stays within a cent.
    VoxRig two(juce::String(test::neutralChain) + zero, rate, 512, 2);
    const auto [left, right] = two.run(input);
    const auto& t2 = two.tuner();
    for (uint32_t k = 0; k < t2.liveCount.load(); ++k)
        ASSERT_EQ(t2.liveTuned[k].load(), t2.liveInput[k].load());
    for (const double at : {1.3, 1.9, 2.2})
    {
        const int start = (int)(at * rate);
        const double near = v.pitchAt(at);
        // The input is read `delay` samples earlier so that both windows hold the same stretch of
        // voice. Comparing two measurements, rather than one with the nominal note, cancels any
        // error of the measuring itself.
        const double inPitch = test::measurePitch(input.data(), start - delay, 4096, rate, near);
        EXPECT_NEAR(test::measurePitch(left.data(), start, 4096, rate, near), inPitch, 0.011) << at;
    }
}

} // namespace
} // namespace quorvane
