/*
 * Checks how presets are judged as kept or skipped by the time they stay in use, and how the two
 * lists of names are stored as text. Loading a preset stamps it with the fake clock's time and
 * judges the one stamped before it; a tick can judge the preset still in use. The results go
 * through a file in the temporary home, read back either as parsed lists or as raw bytes. The
 * stamp outlives a single load, so a test that starts a fresh sequence has to release it first.
 */
#include "../services/FileSizeLimit.h"
#include "PresetLibraryFixture.h"

namespace quorvane::test
{
namespace
{

using TasteListsTest = PresetLibraryTest;

juce::File tasteFile()
{
    return temporaryHome().getChildFile("Music/QUORVANE/Presets/for-you.txt");
}

juce::String joined(const juce::StringArray& names)
{
    return names.joinIntoString(",");
}

// Loads the presets one after the other, each held for the given time before the next.
struct Step
{
    const char* name;
    // Added to the clock after the load. The last step's time has no effect, as no load follows to
    // judge it.
    juce::uint32 heldMs;
};

// Under 4,000 ms the replaced preset is skipped, from 40,000 ms it is kept, and in between neither
// list changes. Loading the same name again doesn't restart its time: 2,000 + 2,500 ms make 4,500
// and pass the skip limit, while 1,000 + 1,000 ms stay below it. A new judgement moves a name from
// one list to the other.
TEST_F(TasteListsTest, JudgementsFollowHowLongAPresetWasInUse)
{
    struct Case
    {
        const char* title;
        std::vector<Step> steps;
        const char* kept;
        const char* skipped;
    };
    const Case cases[] = {
        {"replaced after 3 s", {{"A", 3000}, {"B", 0}}, "", "A"},
        {"replaced after 3,999 ms", {{"A", 3999}, {"B", 0}}, "", "A"},
        {"replaced after 4 s", {{"A", 4000}, {"B", 0}}, "", ""},
        {"replaced after 10 s", {{"A", 10000}, {"B", 0}}, "", ""},
        {"replaced after 39,999 ms", {{"A", 39999}, {"B", 0}}, "", ""},
        {"replaced after 40 s", {{"A", 40000}, {"B", 0}}, "A", ""},
        {"INIT replaced at once", {{"INIT", 0}, {"B", 0}}, "", ""},
        {"INIT kept for minutes", {{"INIT", 300000}, {"B", 0}}, "", ""},
        {"reloaded: time keeps counting", {{"A", 2000}, {"A", 2500}, {"B", 0}}, "", ""},
        {"reloaded: still skipped", {{"A", 1000}, {"A", 1000}, {"B", 0}}, "", "A"},
        {"skipped then kept", {{"A", 100}, {"B", 100}, {"A", 50000}, {"C", 0}}, "A", "B"},
        {"kept then skipped", {{"A", 50000}, {"B", 50000}, {"A", 100}, {"C", 0}}, "B", "A"},
        {"line break never judged", {{"X\r\nK Y", 100}, {"B", 50000}, {"X\nY", 0}}, "B", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Each case starts without lists and without a preset in use. If the stamp stayed, the
        // last preset of the case before, held for 0 ms, would be judged as skipped by the first
        // load here.
        folder().deleteRecursively();
        releaseCurrentPresetStamp();
        for (const auto& step : c.steps)
        {
            notePresetLoaded(preset(step.name));
            fakeMilliseconds += step.heldMs;
        }
        const auto lists = loadTasteLists();
        EXPECT_EQ(joined(lists.kept), c.kept);
        EXPECT_EQ(joined(lists.skipped), c.skipped);
        EXPECT_EQ(currentPresetStamp().name, c.steps.back().name);
    }
}

TEST_F(TasteListsTest, TickKeepsThePresetInUseOnce)
{
    notePresetLoaded(preset("A"));
    fakeMilliseconds += 39999;
    tickTaste();
    EXPECT_FALSE(tasteFile().exists());

    fakeMilliseconds += 1;
    tickTaste();
    EXPECT_EQ(bytesOf(tasteFile()), "K A\r\n");
    EXPECT_TRUE(currentPresetStamp().counted);

    // Counted: neither a second tick nor the next load judges it again.
    auto lists = loadTasteLists();
    // Emptying the kept list by hand makes a second judgement visible: A has been in use for 40 s
    // and would come back if the counted flag were ignored.
    lists.kept.clear();
    saveTasteLists(lists);
    tickTaste();
    notePresetLoaded(preset("B"));
    EXPECT_EQ(bytesOf(tasteFile()), "");
}

TEST_F(TasteListsTest, CounterWrappingAroundStillMeasuresTheTime)
{
    // The clock goes from 4,294,966,295 to 1,999; unsigned subtraction still gives 3,000 ms, under
    // the skip limit.
    fakeMilliseconds = 0xFFFFFFFFu - 1000;
    notePresetLoaded(preset("Wrapped Skip"));
    fakeMilliseconds += 3000; // past the wrap
    notePresetLoaded(preset("After"));
    EXPECT_EQ(joined(loadTasteLists().skipped), "Wrapped Skip");

    // The jump of the clock makes a huge gap since "After" was stamped. Without the release it
    // would be judged as kept and join the list checked below.
    releaseCurrentPresetStamp();
    fakeMilliseconds = 0xFFFFFFFFu - 500;
    notePresetLoaded(preset("Wrapped Keep"));
    fakeMilliseconds += 39000;
    tickTaste();
    EXPECT_FALSE(currentPresetStamp().counted);
    fakeMilliseconds += 1000;
    tickTaste();
    EXPECT_EQ(joined(loadTasteLists().kept), "Wrapped Keep");
}

TEST_F(TasteListsTest, FileHoldsKeptThenSkippedWithCrLfAndCapsAtSixty)
{
    TasteLists lists;
    for (int i = 0; i < 60; ++i)
        lists.kept.add("k" + juce::String(i));
    for (int i = 0; i < 70; ++i)
        lists.skipped.add("s" + juce::String(i));
    // Saving doesn't shorten: the 70 skipped names are written in full. The cap of 60 applies when
    // a judgement adds a name.
    saveTasteLists(lists);
    EXPECT_TRUE(bytesOf(tasteFile()).startsWith("K k0\r\nK k1\r\n"));
    EXPECT_TRUE(bytesOf(tasteFile()).contains("\r\nK k59\r\nS s0\r\nS s1\r\n"));

    // Keeping a new name drops the oldest kept name; skipped is only shortened by a skip.
    notePresetLoaded(preset("New"));
    fakeMilliseconds += 40000;
    tickTaste();
    lists = loadTasteLists();
    ASSERT_EQ(lists.kept.size(), 60);
    EXPECT_EQ(lists.kept[0], "k1");
    EXPECT_EQ(lists.kept[59], "New");
    EXPECT_EQ(lists.skipped.size(), 70);

    // The tick has already counted "New", so this load judges nothing. "Quick" is replaced at 0 ms
    // and makes 71 names; dropping the oldest 11 leaves s11 to s69 and "Quick".
    notePresetLoaded(preset("Quick"));
    notePresetLoaded(preset("Next"));
    lists = loadTasteLists();
    ASSERT_EQ(lists.skipped.size(), 60);
    EXPECT_EQ(lists.skipped[0], "s11");
    EXPECT_EQ(lists.skipped[59], "Quick");
    EXPECT_EQ(lists.kept.size(), 60);

    // The exact bytes of a small file; both lists empty make an empty file.
    saveTasteLists({juce::StringArray("Old", "Newer"), juce::StringArray("Gone")});
    EXPECT_EQ(bytesOf(tasteFile()), "K Old\r\nK Newer\r\nS Gone\r\n");
    saveTasteLists({});
    EXPECT_EQ(bytesOf(tasteFile()), "");
}

TEST_F(TasteListsTest, ReaderTakesOnlyKAndSLinesAsTheyAre)
{
    // Lines end at CR LF, LF or a lone CR. What follows the capital letter and one space is the
    // name, untrimmed, so "S " gives an empty name. A lower-case letter, another letter or a
    // missing space drops the line.
    writeRaw(tasteFile(),
             "K  Two Spaces \r\nS Skip\nk lower\n\nKept without space\rS \r\nX Y\r\nK Dup\nK Dup\n");
    const auto lists = loadTasteLists();
    EXPECT_EQ(lists.kept, juce::StringArray(" Two Spaces ", "Dup", "Dup"));
    EXPECT_EQ(lists.skipped, juce::StringArray("Skip", ""));
}

TEST_F(TasteListsTest, NamesWithLineBreaksAreNeverWritten)
{
    // Written as it stands, "X\r\nK Y" would be read back as two kept names, X and Y.
    saveTasteLists({juce::StringArray("Fine", "X\r\nK Y"), juce::StringArray("A\nS B", "Also Fine")});
    EXPECT_EQ(bytesOf(tasteFile()), "K Fine\r\nS Also Fine\r\n");
}

TEST_F(TasteListsTest, FailedWriteKeepsTheLists)
{
    saveTasteLists({juce::StringArray("Old"), {}});
    {
        // The block holds the limit for the second save alone. Afterwards the 7 bytes of the first
        // save must still be there, neither cut short nor replaced.
        const FileSizeLimit limit(6);
        saveTasteLists({juce::StringArray("Old", "Longer name"), {}});
    }
    EXPECT_EQ(bytesOf(tasteFile()), "K Old\r\n");
}

TEST_F(TasteListsTest, EveryLoadRecordsThePresetEventWithItsModeName)
{
    const std::pair<int, const char*> modes[] = {{0, "STUDIO"},      {1, "CHAOS"},
                                                 {2, "AFTER HOURS"}, {3, "VOCAL TEXTURE"},
                                                 {4, "DRUMS"},       {5, "BEAT QUORVANE"},
                                                 {6, "GLITCH"},      {7, "VOCAL CHAIN"},
                                                 {8, "MORE FX"},     {9, "?"},
                                                 {11, "?"},          {-1, "?"}};
    juce::StringArray expected;
    for (const auto& [mode, name] : modes)
    {
        notePresetLoaded(preset("Silk", "", mode));
        expected.add("Silk|" + juce::String(name));
    }
    EXPECT_EQ(presetEvents(), expected);

    // The detail is cut to the usage limit.
    notePresetLoaded(preset(juce::String::repeatedString("n", 90)));
    // Name and mode are joined before the cut, so a name of 90 characters leaves no room for the
    // mode.
    EXPECT_EQ(presetEvents()[expected.size()], juce::String::repeatedString("n", 80));
}

TEST_F(TasteListsTest, StampIsReleasedAndMadeAfresh)
{
    notePresetLoaded(preset("A"));
    EXPECT_EQ(currentPresetStamp().name, "A");
    // A has been held for 0 ms, so without the release the load of B would skip it and create the
    // file.
    releaseCurrentPresetStamp();
    EXPECT_TRUE(currentPresetStamp().name.isEmpty());
    notePresetLoaded(preset("B")); // nothing stamped before: no judgement
    EXPECT_FALSE(tasteFile().exists());
}

} // namespace
} // namespace quorvane::test
