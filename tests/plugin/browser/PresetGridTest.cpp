/*
 * Hands lists of presets to one PresetGrid and compares what rebuild() makes of them with fixed
 * section titles, counts, pixel sizes and click results. Likes and taste lists are saved first;
 * then build() moves a list into the fixture, points the grid at it and rebuilds. The sections
 * hold positions in that list, so they mean something only together with the list of the same
 * build. The helpers turn sections into strings that a failed check can print.
 */
#include "presets/ui/PresetGrid.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/TasteLists.h"
#include "presets/ui/PresetGroups.h"
#include "support/TemporaryHome.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <functional>

// The grid's sections, counts, layout and picking over small hand-made lists and the real built-ins.
namespace quorvane::test
{
namespace
{

PresetData preset(const juce::String& name, const juce::String& category, int pack = 0, int fxMode = 0)
{
    PresetData p;
    p.name = name;
    p.category = category;
    p.moves = "0 3 5";
    p.pack = pack;
    p.fxMode = fxMode;
    return p;
}

// The members are public because the case lambdas reach them through a PresetGridTest&. Each
// TEST_F body is a derived class, and C++ lets it use protected members only on objects of its own
// type.
class PresetGridTest : public ::testing::Test
{
public:
    // Likes and taste lists are gone after this, so a second call halfway through a test starts
    // afresh. The grid is left alone: its currentName and last sections stay until set or rebuilt.
    void SetUp() override
    {
        presetsFolder().deleteRecursively();
        releaseCurrentPresetStamp();
        applyThemePalette(0);
    }

    void like(std::initializer_list<const char*> names)
    {
        for (const auto* n : names)
            ASSERT_TRUE(toggleLiked(n));
    }

    PresetGrid& build(std::vector<PresetData> list, int tab, const juce::String& search = {},
                      const juce::String& moreLike = {}, int width = 1036)
    {
        // The grid keeps a bare pointer, so the list has to live in the fixture, which outlasts
        // this call, and not in the parameter.
        presets = std::move(list);
        grid.presets = &presets;
        grid.tab = tab;
        grid.searchText = search;
        grid.moreLikeName = moreLike;
        grid.rebuild(width);
        return grid;
    }

    // "TITLE:count" for every section, in display order, with "[label]" before a group label.
    std::string outline() const { return outlineLines().joinIntoString(" | ").toStdString(); }

    // A section without presets still shows up as "TITLE:0", while an absent one leaves no entry.
    // That keeps "MORE LIKE SOLO:0" apart from the empty outline of an unknown reference.
    juce::StringArray outlineLines() const
    {
        juce::StringArray out;
        for (const auto& s : grid.sections)
            out.add((s.groupLabel.isNotEmpty() ? "[" + s.groupLabel + "] " : juce::String()) + s.title + ":" +
                    juce::String((int)s.indices.size()));
        return out;
    }

    std::string namesIn(size_t section) const
    {
        juce::StringArray out;
        for (const int i : grid.sections[section].indices)
            out.add(presets[(size_t)i].name);
        return out.joinIntoString(" | ").toStdString();
    }

    std::vector<PresetData> presets;
    PresetGrid grid;
};

// Built-ins of two groups far apart, a user folder and a pack preset.
std::vector<PresetData> mixedList()
{
    // The order matters. Categories appear on ALL by first use, so MY PRESETS at 5 comes before
    // ANY at 6. "Dusty B" stands ahead of "dusty a", so only sorting can swap them, and "Echo A"
    // occurs twice, in different categories.
    return {preset("Dusty B", "MAKE IT DUSTY"), preset("Echo A", "ECHO THROWS"),
            preset("dusty a", "MAKE IT DUSTY"), preset("Vinyl Dust", "PUT IT ON VINYL"),
            preset("Vox One", "ON VOCALS"),     preset("Mine", "MY PRESETS"),
            preset("Pack Dusty", "ANY", 3),     preset("Echo A", "MY PRESETS")};
}

TEST_F(PresetGridTest, SectionsOfEachCase)
{
    struct Case
    {
        const char* what;
        std::function<void(PresetGridTest&)> run;
        std::string outline;
    };
    // A group label stands only on the first section of its group. On BY SOUND, PUT IT ON VINYL
    // moves up behind MAKE IT DUSTY, because both belong to LO-FI + VINTAGE, and has no label of
    // its own.
    const Case cases[] = {
        {"ALL keeps list order, no labels, names sorted naturally",
         [](PresetGridTest& t) { t.build(mixedList(), 2); },
         "MAKE IT DUSTY:2 | ECHO THROWS:1 | PUT IT ON VINYL:1 | ON VOCALS:1 | MY PRESETS:2 | ANY:1"},
        {"BY SOUND gathers a group's categories under one label",
         [](PresetGridTest& t) { t.build(mixedList(), 1); },
         "[LO-FI + VINTAGE] MAKE IT DUSTY:2 | PUT IT ON VINYL:1 | [SPACE + ECHO] ECHO THROWS:1 | [VOCALS] ON "
         "VOCALS:1 | [PACKS] ANY:1 | [MY PRESETS + FOLDERS] MY PRESETS:2"},
        {"a search matches names, categories and group titles in any case; liked matches first",
         [](PresetGridTest& t)
         {
             // Of the three liked names only "Pack Dusty" contains the search text, so LIKED holds
             // 1, and the preset is listed again under ANY. "Vinyl Dust" lacks the final y and is
             // found nowhere.
             t.like({"Pack Dusty", "Vinyl Dust", "Echo A"});
             t.build(mixedList(), 1, "dusty");
         },
         "\xe2\x99\xa5 LIKED:1 | MAKE IT DUSTY:2 | ANY:1"},
        {"a group title finds every preset of the group",
         [](PresetGridTest& t) { t.build(mixedList(), 2, "vocals"); }, "ON VOCALS:1"},
        {"LIKED holds the first preset of each liked name",
         [](PresetGridTest& t)
         {
             t.like({"Echo A", "Mine", "Nobody"});
             t.build(mixedList(), 3);
         },
         "\xe2\x99\xa5 LIKED:2"},
        {"LIKED without likes has no section", [](PresetGridTest& t) { t.build(mixedList(), 3); }, {}},
        {"MORE LIKE an unknown reference has no section",
         [](PresetGridTest& t) { t.build(mixedList(), 2, {}, "Nobody"); },
         {}},
        {"MORE LIKE a reference without candidates has an empty section",
         [](PresetGridTest& t) { t.build({preset("Solo", "ECHO THROWS")}, 2, {}, "Solo"); },
         "MORE LIKE SOLO:0"},
        {"a user folder called MOST LIKED is one section on ALL",
         [](PresetGridTest& t) {
             t.build(
                 {preset("One", "MOST LIKED"), preset("Two", "MOST LIKED"), preset("Three", "MOST LIKED")},
                 2);
         },
         "MOST LIKED:3"},
        {"and one section in a search, beside the liked matches",
         [](PresetGridTest& t)
         {
             // "One" has no t and is found through the T in MOST LIKED. The liked section goes by
             // name, so it holds "Two" alone.
             t.like({"Two"});
             t.build(
                 {preset("One", "MOST LIKED"), preset("Two", "MOST LIKED"), preset("Three", "MOST LIKED")}, 2,
                 "t");
         },
         "\xe2\x99\xa5 LIKED:1 | MOST LIKED:3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh start: the one without likes follows one that likes three names.
        SetUp();
        c.run(*this);
        EXPECT_EQ(outline(), c.outline);
    }
}

TEST_F(PresetGridTest, CountsLeaveOutForYouAndLikedButNotAFolderNamedLiked)
{
    like({"Two", "One"});
    // Both liked names contain an o, and "Three" is found through MOST. The sections hold 2 + 3
    // entries, but the liked ones are repeats, so shownCount() is 3.
    build({preset("One", "MOST LIKED"), preset("Two", "MOST LIKED"), preset("Three", "MOST LIKED")}, 0, "o");
    ASSERT_EQ(outline(), "\xe2\x99\xa5 LIKED:2 | MOST LIKED:3");
    EXPECT_EQ(grid.shownCount(), 3);
    EXPECT_EQ(grid.totalCount(), 3);
    EXPECT_EQ(namesIn(0), "One | Two");

    // The search "dusty": liked ones by name only, in any letter case.
    like({"Vinyl Dust", "dusty a"});
    build(mixedList(), 2, "DUSTY");
    EXPECT_EQ(namesIn(0), "dusty a");
    EXPECT_EQ(namesIn(1), "dusty a | Dusty B");
    EXPECT_EQ(grid.shownCount(), 3);
}

TEST_F(PresetGridTest, BestOfFollowsTheTableAndSkipsMissingGroups)
{
    const auto& builtins = getBuiltinPresets();
    build(builtins, 0);
    juce::StringArray titles;
    int found = 0;
    for (const auto& s : grid.sections)
    {
        titles.add(s.title);
        found += (int)s.indices.size();
    }
    EXPECT_EQ(titles.joinIntoString(",").toStdString(),
              "LO-FI + VINTAGE,MOVEMENT,SPACE + ECHO,GLITCH + CHOPS,DRUMS,808 + BASS,VOCALS,GUITAR + KEYS");
    EXPECT_EQ(found, 86); // 96 rows, the ten upper-case vocal names are no built-ins
    EXPECT_EQ(grid.presetAt(grid.sections[0].indices[0]).name, "Cubie Tape");
    EXPECT_EQ(grid.presetAt(grid.sections[6].indices[0]).name, "Pitched Layer");

    // A group none of whose rows is found has no section; the rest keep the table's order.
    std::vector<PresetData> some;
    for (const auto& p : builtins)
        if (p.name == "Slap Center" || p.name == "Cubie Tape" || p.name == "Error Layer")
            some.push_back(p);
    // An upper-case vocal name that the built-ins lack, supplied by hand to fill VOCALS. MOVEMENT,
    // GLITCH + CHOPS, DRUMS and 808 + BASS find nothing and drop out.
    some.push_back(preset("RAGE AIRY", "VOX RAGE MAINS", 0, 7));
    build(some, 0);
    EXPECT_EQ(outline(), "LO-FI + VINTAGE:1 | SPACE + ECHO:1 | VOCALS:1 | GUITAR + KEYS:1");
}

TEST_F(PresetGridTest, TheBuiltInWinsASharedName)
{
    auto list = mixedList(); // "Echo A" at 1 (ECHO THROWS) and at 7 (MY PRESETS)
    list.push_back(preset("Slap Center", "MY PRESETS"));
    // Inserting at the front moves every index up by one: "Echo A" now stands at 2 and 8, "Slap
    // Center" at 0 and 9.
    list.insert(list.begin(), preset("Slap Center", "ECHO THROWS"));
    like({"Echo A"});
    build(list, 3);
    ASSERT_EQ(grid.sections.size(), 1u);
    EXPECT_EQ(grid.sections[0].indices, std::vector<int>({2}));

    build(list, 0); // FOR YOU from the liked one, then its table group
    ASSERT_EQ(grid.sections.size(), 2u);
    EXPECT_EQ(grid.sections[1].title, "SPACE + ECHO");
    EXPECT_EQ(grid.sections[1].indices, std::vector<int>({0}));

    build(list, 0, {}, "Echo A");
    ASSERT_EQ(grid.sections.size(), 1u);
    EXPECT_EQ(grid.sections[0].group, 2); // the reference is the built-in ECHO THROWS one
    for (const int i : grid.sections[0].indices)
        EXPECT_NE(list[(size_t)i].name, "Echo A");
}

TEST_F(PresetGridTest, ForYouComesFromKeptAndLikedAndNeverRecommendsThem)
{
    const auto& builtins = getBuiltinPresets();
    TasteLists taste;
    // Four neighbours, each left out for its own reason: 3 is kept, 4 skipped, 5 liked and 6 the
    // current preset. All of it has to be in place before build().
    taste.kept.add(builtins[3].name);
    taste.skipped.add(builtins[4].name);
    saveTasteLists(taste);
    like({builtins[5].name.toRawUTF8()});
    grid.currentName = builtins[6].name;

    build(builtins, 0);
    ASSERT_FALSE(grid.sections.empty());
    const auto& forYou = grid.sections[0];
    EXPECT_EQ(forYou.title, "FOR YOU");
    EXPECT_EQ(forYou.group, forYouGroup);
    EXPECT_EQ(forYou.indices.size(), 12u);
    for (const int i : forYou.indices)
        for (int excluded : {3, 4, 5, 6})
            EXPECT_NE(builtins[(size_t)i].name, builtins[(size_t)excluded].name);
    EXPECT_EQ(grid.shownCount(), 86); // FOR YOU is not counted

    // Nothing kept or liked: no FOR YOU.
    SetUp();
    // currentName is still set from above, which shows that a current preset alone brings no FOR
    // YOU.
    build(builtins, 0);
    EXPECT_NE(grid.sections[0].title, "FOR YOU");
}

TEST_F(PresetGridTest, LayoutColumnsHeightsAndCells)
{
    std::vector<PresetData> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(preset("P" + juce::String(i), "MAKE IT DUSTY"));
    list.push_back(preset("Q", "ECHO THROWS"));

    // Columns are 172 px wide: 171 still gives one, 344 gives 2 and 1036 gives 6. The five presets
    // then need 5, 3 or 1 rows and the single one 1 row, so at 344 the height is 4 + 80 + 96 + 57
    // + 19 = 256.
    struct Case
    {
        int width, columns, height;
    };
    // Each section: a 48-px heading and gap plus 19 px a row; BY SOUND adds 40 per group label.
    for (const auto& c : {Case{171, 1, 4 + 40 + 48 + 5 * 19 + 40 + 48 + 19},
                          Case{344, 2, 4 + 80 + 96 + 3 * 19 + 19}, Case{1036, 6, 4 + 80 + 96 + 19 + 19}})
    {
        SCOPED_TRACE(c.width);
        build(list, 1, {}, {}, c.width);
        EXPECT_EQ(grid.columns(), c.columns);
        EXPECT_EQ(grid.getHeight(), c.height);
        EXPECT_EQ(grid.getWidth(), c.width);
    }
    build({}, 2, {}, {}, 344);
    EXPECT_EQ(grid.getHeight(), 10);
    EXPECT_TRUE(grid.sections.empty());

    // Cells are 166 wide in 172-px columns: the 6-px gaps pick nothing.
    build(list, 2, {}, {}, 344);
    const auto& first = grid.sections[0];
    // Cell 3 of a two-column grid is row 1, column 1: x is 1 * 172, and y is 34 px down to the
    // first row plus one row of 19.
    EXPECT_EQ(grid.cellBounds(first, 3), juce::Rectangle<int>(172, first.y + 34 + 19, 166, 19));
    const int rowY = first.y + 34 + 5;
    EXPECT_EQ(grid.cellAt(0, rowY), first.indices[0]);
    EXPECT_EQ(grid.cellAt(165, rowY), first.indices[0]);
    EXPECT_EQ(grid.cellAt(166, rowY), -1);
    EXPECT_EQ(grid.cellAt(171, rowY), -1);
    EXPECT_EQ(grid.cellAt(172, rowY), first.indices[1]);
    EXPECT_EQ(grid.cellAt(10, first.y + 10), -1); // the heading

    std::vector<int> picked;
    grid.onPick = [&](int i) { picked.push_back(i); };
    // Sends a click straight to mouseUp(), so no real pointer is needed. Press and release share
    // one position and the dragged flag is false, so it reads as a plain click.
    const auto at = [&](int x, int y)
    {
        const auto e = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                        {(float)x, (float)y}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid,
                                        juce::Time(), {(float)x, (float)y}, juce::Time(), 1, false);
        grid.mouseUp(e);
    };
    at(168, rowY);
    EXPECT_TRUE(picked.empty());
    at(180, rowY);
    ASSERT_EQ(picked, std::vector<int>({first.indices[1]}));
    EXPECT_EQ(grid.currentName, "P1");
}

} // namespace
} // namespace quorvane::test
