/*
 * Checks the text form of notes and the merging of a new take into stored notes and a stored pitch
 * curve. The time span of the take's points decides what is replaced: stored notes that overlap it
 * and stored points inside it go, and the rest stays. A new note can take over the edit of a
 * stored note it overlaps.
 */
#include "processor/VoxNoteMerge.h"
#include "processor/VoxNoteText.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using vox::PitchPoint;
using vox::VoxNote;

TEST(VoxNoteText, WritesFixedDecimalsAndReadsThemBack)
{
    const std::vector<VoxNote> notes{{1.5, 2.25, 60.0f, -1.0f}, {3.0, 3.123456, 61.5f, 0.0f}};
    const auto text = formatVoxNotes(notes);
    EXPECT_EQ(text, "1.5000:2.2500:60.00:-1.000,3.0000:3.1235:61.50:0.000");
    const auto back = parseVoxNotes(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back[0].start, 1.5);
    EXPECT_DOUBLE_EQ(back[0].end, 2.25);
    EXPECT_FLOAT_EQ(back[0].note, 60.0f);
    EXPECT_FLOAT_EQ(back[0].edit, -1.0f);
    // The text holds four decimals of a time, so 3.123456 comes back rounded.
    EXPECT_DOUBLE_EQ(back[1].end, 3.1235);
    EXPECT_EQ(formatVoxNotes({}), "");
    // Negative values that round to zero are written without a minus sign.
    EXPECT_EQ(formatVoxNotes({{-0.00001, 0.0, -0.001f, -0.0001f}}), "0.0000:0.0000:0.00:0.000");
}

TEST(VoxNoteText, ReaderSkipsShortAndNonFiniteItems)
{
    EXPECT_TRUE(parseVoxNotes("").empty());
    // Dropped are the item with three parts, the empty one and the three with nan or inf.
    const auto notes =
        parseVoxNotes("1:2:60:0,1:2:60,,nan:2:60:0,1:inf:60:0,1:2:60:nan,x:2:61:1,4:5:62:0.5:9");
    ASSERT_EQ(notes.size(), 3u); // extra parts past the fourth are ignored
    EXPECT_DOUBLE_EQ(notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ(notes[1].start, 0.0); // a part that is no number reads as 0
    EXPECT_FLOAT_EQ(notes[1].note, 61.0f);
    EXPECT_FLOAT_EQ(notes[2].edit, 0.5f);
}

std::vector<PitchPoint> points(double from, double to, double step = 0.01)
{
    std::vector<PitchPoint> p;
    // The steps add up with rounding errors; the small allowance keeps the end point, so 1.0 to
    // 2.0 by 0.25 gives five points.
    for (double t = from; t <= to + 1e-9; t += step)
        p.push_back({t, 60.0f, 60.0f});
    return p;
}

TEST(VoxNoteMerge, TakeOverlappingNothingKeepsEveryStoredNote)
{
    const std::vector<VoxNote> stored{{0.0, 1.0, 60.0f, 2.0f}, {5.0, 6.0, 62.0f, -1.0f}};
    const auto take = mergeVoxTake(stored, {}, points(2.0, 3.0), {{2.0, 3.0, 64.0f, 0.0f}});
    ASSERT_EQ(take.notes.size(), 3u);
    EXPECT_DOUBLE_EQ(take.notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(take.notes[1].start, 5.0);
    // The new note comes after the stored ones and is not sorted in by time.
    EXPECT_DOUBLE_EQ(take.notes[2].start, 2.0);
    EXPECT_FLOAT_EQ(take.notes[2].edit, 0.0f);
}

TEST(VoxNoteMerge, NewNotesInheritEditsOfCloseOverlappingNotes)
{
    // 1.4 semitones away passes, 1.5 does not.
    auto take = mergeVoxTake({{1.0, 2.0, 61.4f, 3.0f}}, {}, points(1.0, 2.0), {{1.0, 2.0, 60.0f, 0.0f}});
    // The stored note is replaced, but its edit lives on in the new one.
    ASSERT_EQ(take.notes.size(), 1u);
    EXPECT_FLOAT_EQ(take.notes[0].edit, 3.0f);
    take = mergeVoxTake({{1.0, 2.0, 61.5f, 3.0f}}, {}, points(1.0, 2.0), {{1.0, 2.0, 60.0f, 0.0f}});
    EXPECT_FLOAT_EQ(take.notes[0].edit, 0.0f);

    // Equal overlaps: the earlier stored note gives its edit; the larger overlap wins otherwise.
    const std::vector<VoxNote> tied{{0.5, 1.5, 60.0f, -2.0f}, {1.5, 2.5, 60.0f, 4.0f}};
    // Both stored notes overlap the new one by 0.5.
    take = mergeVoxTake(tied, {}, points(1.0, 2.0), {{1.0, 2.0, 60.0f, 0.0f}});
    EXPECT_FLOAT_EQ(take.notes[0].edit, -2.0f);
    const std::vector<VoxNote> uneven{{0.5, 1.2, 60.0f, -2.0f}, {1.3, 2.5, 60.0f, 4.0f}};
    // The overlaps are 0.2 and 0.7, so the second note gives its edit.
    take = mergeVoxTake(uneven, {}, points(1.0, 2.0), {{1.0, 2.0, 60.0f, 0.0f}});
    EXPECT_FLOAT_EQ(take.notes[0].edit, 4.0f);

    // Touching without overlap gives nothing.
    take = mergeVoxTake({{0.0, 1.0, 60.0f, 5.0f}}, {}, points(1.0, 2.0), {{1.0, 2.0, 60.0f, 0.0f}});
    EXPECT_FLOAT_EQ(take.notes[0].edit, 0.0f);
}

TEST(VoxNoteMerge, StoredNotesAndPointsInsideTheTakeAreReplaced)
{
    const std::vector<VoxNote> stored{
        {0.0, 0.9, 60.0f, 1.0f}, {0.9, 1.1, 60.0f, 1.0f}, {2.5, 3.0, 60.0f, 1.0f}};
    std::vector<PitchPoint> curve{{0.5, 59.0f, 59.0f}, {1.5, 59.0f, 59.0f}, {2.6, 59.0f, 59.0f}};
    const auto take = mergeVoxTake(stored, curve, points(1.0, 2.0, 0.25), {});
    // The note from 0.9 to 1.1 reaches over the start of the take and is dropped whole, not cut at
    // 1.0.
    ASSERT_EQ(take.notes.size(), 2u);
    EXPECT_DOUBLE_EQ(take.notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(take.notes[1].start, 2.5);
    // The stored point at 1.5 goes, and the five new ones are placed between 0.5 and 2.6 in order
    // of time.
    ASSERT_EQ(take.pitchCurve.size(), 2u + 5u);
    EXPECT_DOUBLE_EQ(take.pitchCurve.front().time, 0.5);
    EXPECT_DOUBLE_EQ(take.pitchCurve[1].time, 1.0);
    EXPECT_DOUBLE_EQ(take.pitchCurve.back().time, 2.6);
}

TEST(VoxNoteMerge, EmptyTakeChangesNothing)
{
    const std::vector<VoxNote> stored{{0.0, 1.0, 60.0f, 1.0f}};
    const std::vector<PitchPoint> curve{{0.5, 59.0f, 59.0f}};
    // Without points the take has no span, so nothing stored is replaced.
    const auto take = mergeVoxTake(stored, curve, {}, {});
    ASSERT_EQ(take.notes.size(), 1u);
    ASSERT_EQ(take.pitchCurve.size(), 1u);
}

} // namespace
} // namespace quorvane
