/*
 * Tests key detection, note segmentation and pitch history without any audio, by handing each one
 * ready-made notes or pitch points. The key tests feed weighted pitch classes to a tuner step by
 * step and read its atomic results between feeds, so each stage builds on the evidence left by the
 * one before. The segmentation tests lay out points in time order and check where notes begin and
 * end. The history test pushes a looped timeline and checks the copy taken from it.
 */
#include "vox/dsp/NoteSegmentation.h"
#include "vox/dsp/VoxEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvane
{
namespace
{

using vox::PitchPoint;

// One analysis step: 128 samples at half of 44.1 kHz, about 5.8 ms.
constexpr double dt = 128.0 / 22050.0;

// Feeds the running detector a profile for `seconds` of analysis steps.
void feed(vox::Tuner& t, const double (&profile)[12], int tonic, double seconds)
{
    // Each step gives one pitch class, weighted by its place in the profile. A tonic of 9 puts the
    // first profile entry on class 9, A. The inner test on s can end the feed in the middle of a
    // round of twelve.
    for (double s = 0.0; s < seconds;)
        for (int j = 0; j < 12 && s < seconds; ++j, s += dt)
            t.updateKey((j + tonic) % 12, 0.05 * profile[j], dt);
}

TEST(VoxKeyDetector, AdoptsAMinorAfterTwoAndAHalfSecondsAndChangesOnlyWithAClearMargin)
{
    auto t = std::make_unique<vox::Tuner>();
    // The two feeds add up: 2.4 s is just short of the 2.5 s needed, so the key is still -1,
    // undecided, and 0.2 s more passes it. A scale of 1 means minor and 0 major.
    feed(*t, vox::minorKeyProfile, 9, 2.4);
    EXPECT_EQ(t->detectedKey.load(), -1);
    feed(*t, vox::minorKeyProfile, 9, 0.2);
    EXPECT_EQ(t->detectedKey.load(), 9);
    EXPECT_EQ(t->detectedScale.load(), 1);
    EXPECT_NEAR(t->keyConfidence.load(), 1.0, 0.01);

    // Silence decays every bin alike: the key stays.
    for (int i = 0; i < 2000; ++i)
        t->updateKey(-1, 0.0, dt);
    // 2000 steps without a note last about 11.6 s. Equal decay keeps the histogram's shape, and so
    // the best match.
    EXPECT_EQ(t->detectedKey.load(), 9);

    // C major, its relative, takes over only once it beats A minor by more than 0.08.
    feed(*t, vox::majorKeyProfile, 0, 1.0);
    EXPECT_EQ(t->detectedKey.load(), 9);
    feed(*t, vox::majorKeyProfile, 0, 40.0);
    EXPECT_EQ(t->detectedKey.load(), 0);
    EXPECT_EQ(t->detectedScale.load(), 0);
}

TEST(VoxKeyDetector, AFlatProfileDecidesNothing)
{
    auto t = std::make_unique<vox::Tuner>();
    // Each note counts for a twelfth of a step, so one round of twelve advances the clock by dt.
    // Five seconds is well past the 2.5 s wait, so it is the even weights that hold the decision
    // back.
    for (double s = 0.0; s < 5.0; s += dt)
        for (int j = 0; j < 12; ++j)
            t->updateKey(j, 0.01, dt / 12.0);
    EXPECT_EQ(t->detectedKey.load(), -1);
}

TEST(VoxKeyHistogram, ListensOnlyWhenArmedAndResetsOnRequest)
{
    vox::KeyHistogram h;
    h.add(3, 0.2f, 0.01f);
    EXPECT_EQ(h.total.load(), 0.0f);
    h.listening = true;
    h.add(3, 0.2f, 0.01f);
    // A note of -1 adds to neither the bins nor the total, which stays at 0.01.
    h.add(-1, 0.2f, 0.01f);
    EXPECT_FLOAT_EQ(h.bins[3].load(), 0.2f);
    EXPECT_FLOAT_EQ(h.total.load(), 0.01f);
    // The request is carried out by the next add: it clears the old bins, stores its own value and
    // lowers the flag, all in one call.
    h.resetRequest = true;
    h.add(5, 0.1f, 0.01f);
    EXPECT_EQ(h.bins[3].load(), 0.0f);
    EXPECT_FLOAT_EQ(h.bins[5].load(), 0.1f);
    EXPECT_FALSE(h.resetRequest.load());
}

// Builds evenly spaced points whose pitch lies 0.1 above their note, so a test can tell which of
// the two a segment reports. A note of -1 makes unvoiced points.
std::vector<PitchPoint> voiced(double from, int count, float note, double spacing = 0.005)
{
    std::vector<PitchPoint> p;
    for (int i = 0; i < count; ++i)
        p.push_back({from + i * spacing, note + 0.1f, note});
    return p;
}

TEST(VoxNoteSegments, ANoteNeedsSixteenPointsAndEndsOneSpacingAfterItsLast)
{
    for (const int count : {15, 16})
    {
        auto points = voiced(1.0, count, 60.0f);
        // An unvoiced point 0.2 s later closes the note. Sixteen points run from 1.0 to 1.075 s,
        // so the note ends at 1.08 s and does not stretch across the gap.
        const auto after = voiced(points.back().time + 0.2, 1, -1.0f);
        points.insert(points.end(), after.begin(), after.end());
        const auto notes = vox::segmentNotes(points);
        if (count == 15)
            EXPECT_TRUE(notes.empty());
        else
        {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_DOUBLE_EQ(notes[0].start, 1.0);
            EXPECT_NEAR(notes[0].end, 1.0 + 16 * 0.005, 1e-9);
            EXPECT_EQ(notes[0].note, 60.0f);
        }
    }
    EXPECT_TRUE(vox::segmentNotes({}).empty());
}

TEST(VoxNoteSegments, MovesToANewNoteAfterFourPointsAndSurvivesTwoUnvoiced)
{
    auto points = voiced(0.0, 30, 60.0f);
    points.push_back({points.back().time + 0.005, -1.0f, -1.0f});
    points.push_back({points.back().time + 0.005, -1.0f, -1.0f});
    auto more = voiced(points.back().time + 0.005, 3, 60.0f);
    points.insert(points.end(), more.begin(), more.end());
    more = voiced(points.back().time + 0.005, 3, 62.0f); // three away: still the same note
    points.insert(points.end(), more.begin(), more.end());
    // One point of 60 breaks the run of 62, so the three earlier points no longer count towards
    // the change.
    more = voiced(points.back().time + 0.005, 1, 60.0f);
    points.insert(points.end(), more.begin(), more.end());
    more = voiced(points.back().time + 0.005, 20, 62.0f);
    points.insert(points.end(), more.begin(), more.end());
    const auto notes = vox::segmentNotes(points);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].note, 60.0f);
    EXPECT_EQ(notes[1].note, 62.0f);
    // The new note is dated from the first point of its unbroken run, not from the fourth, which
    // confirms it. Nothing follows that run, so the end of the list closes the note too.
    EXPECT_NEAR(notes[1].start, points[points.size() - 20].time, 1e-9);
}

TEST(VoxPitchHistory, ALoopKeepsOnlyItsNewestPass)
{
    auto history = std::make_unique<vox::PitchHistory>();
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 400; ++i)
            history->push(i * 0.01, 60.0f + pass, 60.0f + pass); // beats 0 to 4, twice
    for (int i = 0; i < 100; ++i)
        history->push(4.0 + i * 0.01, 70.0f, 70.0f);
    // Going back to beat 0 makes the second pass replace the first. The copy then holds 400 points
    // at 61 and 100 at 70, in time order.
    const auto points = vox::VoxEngine::copyPitchHistory(*history);
    ASSERT_EQ(points.size(), 500u);
    for (size_t i = 0; i < 400; ++i)
        ASSERT_EQ(points[i].pitch, 61.0f) << i;
    EXPECT_EQ(points.back().pitch, 70.0f);
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_LE(points[i - 1].time, points[i].time);
}

} // namespace
} // namespace quorvane
