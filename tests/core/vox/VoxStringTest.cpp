/*
 * Checks the text form of the vox settings in both directions. parseVoxParams turns a string of
 * key=value segments, split by semicolons, into a VoxParams record, while formatVoxValue writes
 * one key of a record back as text. getVoxValue and setVoxValue work on the string itself without
 * building a record. Most cases sit in tables that a loop runs through, so a new edge case is a
 * new row. The last test covers how the record hands over its lists when moved.
 */
#include "vox/dsp/VoxParams.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using vox::parseVoxParams;
using vox::VoxParams;

// Each case: a string and a check of what it parsed to.
struct ParseCase
{
    const char* text;
    // A std::function lets a row hold either the shared isDefault or its own lambda.
    std::function<void(const VoxParams&)> check;
};

// Compares with a freshly built record rather than fixed numbers, so a changed default needs no
// edit here.
void isDefault(const VoxParams& p)
{
    const VoxParams d;
    EXPECT_EQ(p.speed, d.speed);
    EXPECT_EQ(p.trans, d.trans);
    EXPECT_EQ(p.c1, d.c1);
    EXPECT_EQ(p.tune, d.tune);
    EXPECT_TRUE(p.eq.empty());
    EXPECT_TRUE(p.layers.empty());
    EXPECT_TRUE(p.slaps.empty());
}

TEST(VoxString, ParserEdgeCases)
{
    const std::vector<ParseCase> cases{
        {"", isDefault},
        {";;;;", isDefault},
        {"speed 12 trans 20", isDefault},
        {" speed = 12 ; trans=20 ",
         [](const VoxParams& p)
         {
             // Blanks around keys, values and separators are dropped, but the equals sign is
             // required: the row above without one leaves the defaults.
             EXPECT_EQ(p.speed, 12.0f);
             EXPECT_EQ(p.trans, 20.0f);
         }},
        {"Speed=12", isDefault},
        {"c1=-18:4",
         [](const VoxParams& p) {
             // Two of the five parts are too few, so the whole default stays and -18 is not taken
             // over alone.
             EXPECT_EQ(p.c1, (std::array<float, 5>{-20, 3, 10, 120, 3}));
         }},
        {"c1=-18:4:5:80:2,1:1:1:1:1",
         [](const VoxParams& p) {
             // c1 holds one group, so what follows the comma is ignored.
             EXPECT_EQ(p.c1, (std::array<float, 5>{-18, 4, 5, 80, 2}));
         }},
        {"wob=1:2",
         [](const VoxParams& p) {
             // The third part is optional here: 0.12 is its default.
             EXPECT_EQ(p.wob, (std::array<float, 3>{1, 2, 0.12f}));
         }},
        {"pp=1:0.5:0.3",
         [](const VoxParams& p) {
             EXPECT_EQ(p.pp, (std::array<float, 4>{1, 0.5f, 0.3f, 0}));
         }},
        {"eq=1:100:3,,2:300", [](const VoxParams& p) { ASSERT_EQ(p.eq.size(), 1u); }},
        {"eq=1:100:3;speed=3;eq=2:9000:5",
         [](const VoxParams& p)
         {
             // Repeated eq keys add to the list, whereas a repeated speed replaces the earlier
             // value.
             ASSERT_EQ(p.eq.size(), 2u);
             EXPECT_EQ(p.eq[1].type, 2);
             EXPECT_EQ(p.eq[1].freqHz, 9000.0f);
         }},
        {"eq=1.9:100:3,-0.5:200:1",
         [](const VoxParams& p)
         {
             ASSERT_EQ(p.eq.size(), 2u);
             // Fractions are cut toward zero, not rounded: 1.9 gives 1 and -0.5 gives 0.
             EXPECT_EQ(p.eq[0].type, 1);
             EXPECT_EQ(p.eq[1].type, 0);
         }},
        {"slaps=60:0.12,30:0.1:1,40:0.2:0.5",
         [](const VoxParams& p)
         {
             ASSERT_EQ(p.slaps.size(), 3u);
             // The optional third part must exceed 0.5 to set wide: left out or exactly 0.5 it
             // stays false, 1 sets it.
             EXPECT_FALSE(p.slaps[0].wide);
             EXPECT_TRUE(p.slaps[1].wide);
             EXPECT_FALSE(p.slaps[2].wide);
         }},
        {"tune=0.5", [](const VoxParams& p) { EXPECT_FALSE(p.tune); }},
        {"tune=0.51;auto=0.2",
         [](const VoxParams& p)
         {
             // Flags are read as numbers and turn on above one half, so 0.5 is off and 0.51 is on.
             EXPECT_TRUE(p.tune);
             EXPECT_FALSE(p.autoKey);
         }},
        {"key=3.9", [](const VoxParams& p) { EXPECT_EQ(p.key, 3); }},
        {"key=-1.5", [](const VoxParams& p) { EXPECT_EQ(p.key, -1); }},
        {"speed=abc;trans=7x",
         [](const VoxParams& p)
         {
             // A value without a leading number reads as 0; one with trailing text keeps its
             // number, so 7x gives 7.
             EXPECT_EQ(p.speed, 0.0f);
             EXPECT_EQ(p.trans, 7.0f);
         }},
        // Numbers a float cannot hold read as 0, as text without a number does.
        {"speed=nan;trans=inf;vib=1e999;out=-1e39;key=1e30",
         [](const VoxParams& p)
         {
             EXPECT_EQ(p.speed, 0.0f);
             EXPECT_EQ(p.trans, 0.0f);
             EXPECT_EQ(p.vib, 0.0f);
             EXPECT_EQ(p.out, 0.0f);
             // 1e30 fits a float but not an int, so only the sign of the result is checked.
             EXPECT_GT(p.key, 0);
         }},
        {"speed=1;speed=2;c1=-10:2:1:1:1;c1=5",
         [](const VoxParams& p)
         {
             // The last valid value wins. The later c1=5 has too few parts and leaves the earlier
             // group in place.
             EXPECT_EQ(p.speed, 2.0f);
             EXPECT_EQ(p.c1[0], -10.0f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        c.check(parseVoxParams(c.text));
    }
}

TEST(VoxString, ReadingAndSettingOneKey)
{
    struct SetCase
    {
        const char *text, *key, *value, *expected;
    };
    // Setting a key writes the value where the key first stood and drops its later duplicates. An
    // empty value removes the key, and a key not found is added at the end. Empty segments vanish,
    // but one without an equals sign, like x, is kept.
    const SetCase sets[]{{"a=1; b=2 ;a=3", "a", "5", "a=5;b=2"},
                         {"a=1; b=2 ;a=3", "a", "", "b=2"},
                         {"b=2", "a", "5", "b=2;a=5"},
                         {"x;;b=2;", "b", "3", "x;b=3"},
                         {"", "a", "", ""}};
    for (const auto& s : sets)
        EXPECT_EQ(vox::setVoxValue(s.text, s.key, s.value), s.expected) << s.text;

    // The last duplicate is returned, which matches what the parser would use.
    EXPECT_EQ(vox::getVoxValue("a=1;a=2", "a"), "2");
    EXPECT_EQ(vox::getVoxValue("a;b=3", "a"), "");
    EXPECT_EQ(vox::getVoxValue(" a = 4 ;b=3", "a"), "4");
    EXPECT_EQ(vox::getVoxValue("b=3", "a"), "");
}

TEST(VoxString, FormatsKeysFromTheRecord)
{
    VoxParams p;
    EXPECT_EQ(vox::formatVoxValue(p, "tape"), "190:0.3:0");
    EXPECT_EQ(vox::formatVoxValue(p, "plate"), "2:0:300:6000");
    EXPECT_EQ(vox::formatVoxValue(p, "room"), "0.4:0");
    EXPECT_EQ(vox::formatVoxValue(p, "pp"), "0.5:0.4:0:0");
    EXPECT_EQ(vox::formatVoxValue(p, "c1"), "-20:3:10:120:3");
    EXPECT_EQ(vox::formatVoxValue(p, "tune"), "1");
    EXPECT_EQ(vox::formatVoxValue(p, "key"), "-1");
    EXPECT_EQ(vox::formatVoxValue(p, "trans"), "");
    // Layers at the end with no level to speak of are left out, and 0.0005 counts as none.
    p.layers = {{12.0f, 0.5f}, {7.0f, 0.0f}, {-12.0f, 0.0005f}};
    EXPECT_EQ(vox::formatVoxValue(p, "layers"), "12:0.5");
    // A silent layer ahead of an audible one is written, so the audible one keeps its place in the
    // list.
    p.layers = {{7.0f, 0.0f}, {12.0f, 0.5f}};
    EXPECT_EQ(vox::formatVoxValue(p, "layers"), "7:0,12:0.5");
    // Four significant digits are kept: 6000 above stays plain, while 14700 needs five places and
    // switches to exponent form.
    p.eq = {{1, 14700.0f, 12.0f}};
    EXPECT_EQ(vox::formatVoxValue(p, "eq"), "1:1.47e+04:12");
    p.doubler = 0.25f;
    EXPECT_EQ(vox::formatVoxValue(p, "double"), "0.25");
}

TEST(VoxString, MoveAssignmentTakesTheListsOver)
{
    auto a = parseVoxParams("speed=3;eq=1:100:3;layers=12:0.5;slaps=60:0.1");
    VoxParams b;
    b = std::move(a);
    EXPECT_EQ(b.speed, 3.0f);
    EXPECT_EQ(b.eq.size(), 1u);
    EXPECT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.slaps.size(), 1u);
    // The standard promises only a valid state for a moved-from vector, so empty lists are a rule
    // of VoxParams itself.
    EXPECT_TRUE(a.eq.empty() && a.layers.empty() && a.slaps.empty()); // NOLINT: moved-from is specified
    // Moves b into itself through a reference; emptying the source after the move must not lose
    // the lists.
    auto& self = b;
    b = std::move(self);
    EXPECT_EQ(b.eq.size(), 1u);
    EXPECT_EQ(b.slaps.size(), 1u);
}

} // namespace
} // namespace quorvane
