/*
 * Checks the small rules of the preset model apart from the table's content: how a category name
 * maps to a sound group, what a new PresetData holds, and how findPresetByName searches. The last
 * test joins the pieces by feeding the category of a found preset to categoryGroup.
 */
#include "presets/model/CategoryGroup.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/PresetData.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

// Known names must match exactly, so a trailing space gives -1. Free names reach group 6 by ending
// in "VOCAL CHAIN" or by starting with "VOX " and more text; "VOX" alone and lower case don't.
TEST(CategoryGroup, MapsCategoriesToSoundGroups)
{
    const struct
    {
        const char* category;
        int group;
    } cases[] = {{"MAKE IT DUSTY", 0},
                 {"WASH IT OUT", 0},
                 {"BOUNCE IT AROUND", 1},
                 {"RING IT OUT", 2},
                 {"FILTER SWEEPS", 3},
                 {"THROW ON HATS", 4},
                 {"MAKE IT PUNCH", 4},
                 {"80S GATED", 4},
                 {"THROW ON 808 + BASS", 5},
                 {"CLOUD VOCAL CHOPS", 6},
                 {"THROW ON GUITAR", 7},
                 {"MY VOCAL CHAIN", 6},
                 {"VOCAL CHAIN", 6},
                 {"VOX DREAMY", 6},
                 {"my vocal chain", -1},
                 {"vox dreamy", -1},
                 {"VOX", -1},
                 {"throw on hats", -1},
                 {"MY PRESETS", -1},
                 {"", -1},
                 {"THROW ON HATS ", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(categoryGroup(c.category), c.group) << c.category;
}

TEST(PresetRecord, NewRecordsHoldTheDefaults)
{
    const PresetData p;
    EXPECT_TRUE(p.name.isEmpty() && p.category.isEmpty() && p.moves.isEmpty() && p.seq.isEmpty() &&
                p.vox.isEmpty() && p.rack.isEmpty());
    EXPECT_FLOAT_EQ(p.intensity, 35.0f);
    EXPECT_FLOAT_EQ(p.mix, 100.0f);
    EXPECT_EQ(p.fxMode, 0);
    EXPECT_FALSE(p.seqRun);
    EXPECT_EQ(p.seqRate, 1);
    EXPECT_EQ(p.pack, 0);
    EXPECT_EQ(&getBuiltinPresets(), &getBuiltinPresets());
}

TEST(PresetTable, LooksUpNamesExactlyAndTakesTheFirstMatch)
{
    // Rows 0 and 2 share a name but not a category, so the category found tells which of them was
    // returned.
    std::vector<PresetData> table(3);
    table[0].name = "KICK PUSH";
    table[0].category = "MAKE IT PUNCH";
    table[1].name = "DUST";
    table[2].name = "KICK PUSH";
    table[2].category = "LATE NIGHT";
    ASSERT_NE(findPresetByName(table, "KICK PUSH"), nullptr);
    EXPECT_EQ(findPresetByName(table, "KICK PUSH")->category, "MAKE IT PUNCH");
    EXPECT_EQ(categoryGroup(findPresetByName(table, "KICK PUSH")->category), drumSoundGroup);
    EXPECT_EQ(findPresetByName(table, "Kick Push"), nullptr);
    EXPECT_EQ(findPresetByName(table, ""), nullptr);
}

} // namespace
} // namespace quorvane
