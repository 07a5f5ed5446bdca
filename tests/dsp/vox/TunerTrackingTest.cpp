/*
 * Checks the pitch the tuner reads from a voice, whatever it then does with it. A rendered voice
 * with a known pitch track runs through a rig, and the live readings are matched to that track by
 * working out which input samples each analysis looked at. Readings that touch a gap or a note's
 * edge are dropped, so the tests also count what is left. Further cases cover a plain sine, input
 * too quiet to read, and a leap of about an octave.
 */
#include "VoxRig.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorvane
{
namespace
{

using test::SungNote;
using test::SungVoice;
using test::VoxRig;

// Held notes from 110 to 880 Hz, a 5-semitone glide in 300 ms and a 6 Hz ±50-cent vibrato.
SungVoice trackVoice()
{
    // Gaps of 0.1 s separate the notes, so each one begins as a new onset. Notes that leave out
    // the later fields use the defaults, without glide or vibrato.
    SungVoice v;
    v.notes = {{0.10, 0.80, 45.0, -1, 0, 0, 0, true}, {0.90, 1.60, 57.0},
               {1.70, 2.40, 69.0, -1, 0, 0, 0, true}, {2.50, 3.10, 81.0},
               {3.20, 4.00, 64.0, 59.0, 300.0},       {4.10, 5.20, 62.0, -1, 0, 6.0, 50.0}};
    return v;
}

// Both pitches are in semitones, so their difference times 100 is in cents. `held` is false for
// notes with a glide or vibrato, which get a wider limit.
struct Reading
{
    double measured, expected;
    bool held;
};

// Each analysis against the track at the centre of the span YIN compares (the oldest 624 + tau decimated
// samples of its 1024-sample frame), where that span lies inside one note, away from onsets and bursts.
std::vector<Reading> readings(const SungVoice& voice, double rate)
{
    VoxRig rig(juce::String(test::neutralChain) + ";tune=1;amount=0;vib=1", rate, 512);
    const double seconds = 5.3;
    rig.run(voice.render(rate, seconds));
    const auto& tuner = rig.tuner();
    // At 48 kHz 5.3 s gives 993 analyses. The count must fit the ring, or early readings would be
    // overwritten and index k would no longer be analysis k.
    const uint32_t count = tuner.liveCount.load();
    EXPECT_LE(count, (uint32_t)vox::Tuner::liveSize);

    std::vector<Reading> out;
    for (uint32_t k = 0; k < count; ++k)
    {
        const double p = tuner.liveInput[k].load();
        // An analysis comes every 256 input samples, and the tracker works at half rate, hence the
        // factors of 2. For 220 Hz at 48 kHz tau is about 109, so the span is 2 * (623 + 109) =
        // 1464 samples long and its centre lies 732 samples after `start`. A reading without pitch
        // gets tau 0.
        const double newest = 256.0 * k + 255.0;
        const double start = newest - 2.0 * 1023.0;
        const double tau = p > 0 ? rate * 0.5 / test::midiToHz(p) : 0.0;
        const double end = start + 2.0 * (623.0 + tau);
        // Finds the note that holds a sample, leaving out its first 80 ms and last 20 ms. Null
        // means a gap or an edge.
        const auto noteAt = [&](double sample) -> const SungNote*
        {
            for (const auto& n : voice.notes)
                if (sample / rate >= n.start + 0.08 && sample / rate < n.end - 0.02)
                    return &n;
            return nullptr;
        };
        const auto* a = noteAt(start);
        // Both ends must fall in the same note, since a span across two notes has no single
        // expected pitch.
        if (a == nullptr || a != noteAt(end))
            continue;
        EXPECT_GT(p, 0.0) << "analysis " << k << " found no pitch inside a note";
        const bool held = a->glideFrom < 0.0 && a->vibratoHz <= 0.0;
        out.push_back({p, voice.pitchAt((start + end) * 0.5 / rate), held});
    }
    return out;
}

TEST(TunerTracking, FollowsHeldNotesGlidesAndVibratoAt44And48k)
{
    for (const double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        const auto voice = trackVoice();
        const auto all = readings(voice, rate);
        std::vector<double> moving;
        int held = 0;
        for (const auto& r : all)
        {
            const double cents = std::abs(r.measured - r.expected) * 100.0;
            if (r.held)
            {
                ++held;
                EXPECT_LT(cents, 2.0) << "held note " << r.expected;
            }
            else
            {
                EXPECT_LT(cents, 10.0) << "moving pitch at " << r.expected;
                moving.push_back(cents);
            }
        }
        // Readings at the edges are skipped, so without these counts a run that kept hardly any
        // would pass. The second one also makes the median's index valid.
        EXPECT_GT(held, 200);
        ASSERT_GT(moving.size(), 100u);
        // Puts the median in the middle place without a full sort. Single moving readings may be
        // off by up to 10 cents, but the typical one by less than 3.
        std::nth_element(moving.begin(), moving.begin() + (long)moving.size() / 2, moving.end());
        EXPECT_LT(moving[moving.size() / 2], 3.0);
    }
}

TEST(TunerTracking, ASteady220HzSineReads57AndNeedsNoCorrection)
{
    constexpr double rate = 44100.0;
    std::vector<float> sine((size_t)rate);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.1f * (float)std::sin(6.283185307179586 * 220.0 * (double)i / rate);
    VoxRig rig(juce::String(test::neutralChain) + ";tune=1;speed=0;human=0;flex=0;amount=1;key=-1;auto=0",
               rate);
    rig.run(sine);
    const auto& t = rig.tuner();
    // The newest reading is one before the running count, wrapped to the ring. 220 Hz is an octave
    // below 440 Hz, note 69, so it reads 57.
    const size_t last = (t.liveCount.load() - 1) % 1024;
    EXPECT_NEAR(t.liveInput[last].load(), 57.0f, 0.01f);
    EXPECT_NEAR(t.liveTuned[last].load(), 57.0f, 0.01f);
    EXPECT_EQ(t.currentNote, 57);
}

TEST(TunerTracking, QuietInputHasNoPitchAndOctaveJumpsFoldBack)
{
    SungVoice quiet;
    quiet.notes = {{0.0, 1.0, 57.0}};
    quiet.level = 0.002; // below 0.003 RMS
    quiet.breath = false;
    VoxRig rig(juce::String(test::neutralChain) + ";tune=1", 48000.0);
    rig.run(quiet.render(48000.0, 1.0));
    const auto& tuner = rig.tuner();
    // Makes sure that the loop below has readings to check. A reading of -1 means no pitch, and
    // the ratio of 1 then leaves the sound unshifted.
    ASSERT_GT(tuner.liveCount.load(), 100u);
    for (uint32_t k = 0; k < tuner.liveCount.load(); ++k)
        ASSERT_EQ(tuner.liveInput[k].load(), -1.0f);
    EXPECT_EQ(tuner.targetRatio, 1.0f);

    // 57 then, without a gap, 69 + 0.3: folded to the octave of the previous pitch.
    SungVoice jump;
    jump.notes = {{0.0, 0.5, 57.0}, {0.5, 1.0, 69.3}};
    // Joining the notes keeps the earlier pitch in force as the reference. 69.3 is then read as
    // 69.3 - 12 = 57.3.
    jump.notes[1].legato = true;
    jump.breath = false;
    VoxRig second(juce::String(test::neutralChain) + ";tune=1;amount=0", 48000.0);
    second.run(jump.render(48000.0, 1.0));
    const auto& t2 = second.tuner();
    const float last = t2.liveInput[(t2.liveCount.load() - 1) % 1024].load();
    EXPECT_NEAR(last, 57.3f, 0.05f);
}

} // namespace
} // namespace quorvane
