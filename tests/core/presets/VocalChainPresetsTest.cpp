/*
 * Checks the vocal chain rows of the built-in preset table against expected texts and against
 * variants worked out again from each family's Lead. A vox text is a list of key=value items
 * joined by semicolons; variant() splits the Lead's text, edits or appends items and joins them
 * again. Texts are compared exactly, so the order of items and the spelling of numbers count as
 * much as the values. Rows are addressed by fixed index, so adding or moving a row ahead of them
 * makes these tests fail.
 */
#include "VocalPresetRows.h"
#include "presets/builtin/BuiltinPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace quorvane
{
namespace
{

const std::vector<PresetData>& table()
{
    return getBuiltinPresets();
}

// A category written as "further N", with N from 1 to 4, stands for the category of a fixed row:
// "further 2" takes that of row 2710. Rows marked so are held to sharing that row's category.
juce::String categoryFor(const char* category)
{
    const juce::String c(category);
    if (!c.startsWith("further "))
        return c;
    const int firstRows[4] = {2708, 2710, 2734, 2740};
    return table()[(size_t)firstRows[c.getTrailingIntValue() - 1]].category;
}

// The five variant rules, worked out here on millionths so that every product is exact.
struct Item
{
    juce::String key, value;
};
using Items = std::vector<Item>;

// Keeps the order of the items. One without "=" gets its whole text as key and an empty value.
Items itemsOf(const juce::String& text)
{
    Items items;
    for (const auto& part : juce::StringArray::fromTokens(text, ";", ""))
        items.push_back(
            {part.upToFirstOccurrenceOf("=", false, false), part.fromFirstOccurrenceOf("=", false, false)});
    return items;
}

juce::String textOf(const Items& items)
{
    juce::StringArray parts;
    for (const auto& i : items)
        parts.add(i.key + "=" + i.value);
    return parts.joinIntoString(";");
}

// Gives the first match or null. The pointer leads into the vector, so a later push_back can leave
// it dangling; variant() uses each one before it appends.
Item* find(Items& items, const char* key)
{
    for (auto& i : items)
        if (i.key == key)
            return &i;
    return nullptr;
}

bool has(const Items& items, const char* key)
{
    return std::any_of(items.begin(), items.end(), [key](const Item& i) { return i.key == key; });
}

// Reads a decimal text as a whole number of millionths: "-19.5" gives -19500000 and "0.22" gives
// 220000. The sign is taken from the text, since the whole part of "-0.5" is 0 and would lose it.
// More than six decimals fail the test.
int64_t millionths(const juce::String& number)
{
    const bool negative = number.startsWithChar('-');
    const juce::String digits = negative ? number.substring(1) : number;
    const juce::String whole = digits.upToFirstOccurrenceOf(".", false, false);
    juce::String fraction = digits.fromFirstOccurrenceOf(".", false, false);
    EXPECT_LE(fraction.length(), 6) << number;
    fraction = fraction.paddedRight('0', 6);
    const int64_t v = whole.getLargeIntValue() * 1000000 + fraction.getLargeIntValue();
    return negative ? -v : v;
}

// The reverse of millionths(), without trailing zeros: 68000 is padded to "068000" and becomes
// "0.068", and 2000000 becomes "2". A value that passes through here loses a spelling such as
// "2.0", so items that no rule touches must keep their own text.
juce::String shortest(int64_t millionthsValue)
{
    const bool negative = millionthsValue < 0;
    const int64_t v = negative ? -millionthsValue : millionthsValue;
    juce::String text = juce::String(v / 1000000);
    juce::String fraction = juce::String(v % 1000000).paddedLeft('0', 6);
    while (fraction.endsWithChar('0'))
        fraction = fraction.dropLastCharacters(1);
    if (fraction.isNotEmpty())
        text << "." << fraction;
    return (negative ? "-" : "") + text;
}

// Multiplies one number of each listed item by a factor given in millionths; the map holds the
// position of that number in the colon list. With 450000, plate=1.8:0.22:400:7000 gives 220000 x
// 450000 = 99000000000, which is 99 thousandths, so 0.099. Keys outside the map, such as slaps and
// e16, stay as they are.
void scaleSpace(Items& items, int64_t factor)
{
    const std::map<juce::String, int> scaled = {{"pp", 2}, {"tape", 2}, {"plate", 1}, {"room", 1}};
    for (auto& i : items)
    {
        const auto it = scaled.find(i.key);
        if (it == scaled.end())
            continue;
        auto numbers = juce::StringArray::fromTokens(i.value, ":", "");
        const int64_t product = millionths(numbers[it->second]) * factor; // in 10^-12
        // 0.15 x 0.45 is 67500000000 here; adding half a thousandth gives 68000000000 and so 68,
        // where plain division would give 67. This rounds half up as long as the product is not
        // negative.
        const int64_t thousandths = (product + 500000000) / 1000000000;   // half up
        numbers.set(it->second, shortest(thousandths * 1000));
        i.value = numbers.joinIntoString(":");
    }
}

// Adds a signed step given as text: -19 and "-0.5" make -19.5. The items must hold a level.
void changeLevel(Items& items, const char* by)
{
    auto* level = find(items, "level");
    level->value = shortest(millionths(level->value) + millionths(by));
}

// Works out the text a variant must have from the Lead's text. For lp2, pp and chorus, a key the
// Lead has is changed where it stands and a missing one is appended, so the order of the push_back
// calls is part of the rule. The Lead must hold c2, hpf and level, which are changed but not
// added.
juce::String variant(const juce::String& leadText, int which)
{
    const Items lead = itemsOf(leadText);
    Items v = lead;
    const auto leadHas = [&lead](const char* key) { return has(lead, key); };
    switch (which)
    {
    case 0: // Verse
        find(v, "c2")->value = shortest(millionths(find(v, "c2")->value) + 1000000);
        scaleSpace(v, 450000);
        if (!leadHas("slaps"))
            v.push_back({"slaps", "55:0.08:0"});
        break;
    case 1: // Hook Double
        changeLevel(v, "-0.5");
        scaleSpace(v, 1200000);
        v.push_back({"double", "0.42"});
        v.push_back({"micro", "0.22"});
        break;
    case 2: // Adlib
        // No amount is scaled here: pp gets fixed numbers, while plate and room keep the Lead's.
        find(v, "hpf")->value = "220";
        changeLevel(v, "-1");
        if (auto* lp2 = find(v, "lp2"))
            lp2->value = "7500";
        if (auto* pp = find(v, "pp"))
            pp->value = "0.5:0.45:0.32:0.55";
        v.push_back({"hp2", "350"});
        if (!leadHas("lp2"))
            v.push_back({"lp2", "7500"});
        v.push_back({"dry", "0.6"});
        v.push_back({"double", "0.35"});
        if (!leadHas("pp"))
            v.push_back({"pp", "0.5:0.45:0.32:0.55"});
        break;
    case 3: // Backing Stack
        find(v, "hpf")->value = "200";
        changeLevel(v, "-1.5");
        scaleSpace(v, 1300000);
        if (auto* chorus = find(v, "chorus"))
            chorus->value = "0.25";
        v.push_back({"hp2", "280"});
        v.push_back({"dry", "0.6"});
        v.push_back({"layers", "7:0.28,12:0.24"});
        if (!leadHas("chorus"))
            v.push_back({"chorus", "0.25"});
        v.push_back({"double", "0.4"});
        break;
    default: // Dry Comp
    {
        // Filters the Lead's items, so those that remain keep their order and exact spelling.
        const juce::StringArray dropped{"pp", "tape", "plate", "room", "slaps", "chorus", "flange", "e16"};
        v.clear();
        for (const auto& i : lead)
            if (!dropped.contains(i.key))
                v.push_back(i);
    }
    }
    return textOf(v);
}

// The order is shared with the cases of variant() and with the table, where name k stands k + 1
// rows after the Lead.
const char* const variantNames[5] = {"Verse", "Hook Double", "Adlib", "Backing Stack", "Dry Comp"};

// A missing name fails the test but still gives an empty static preset, so the caller's reference
// stays valid and its other checks run.
const PresetData& rowNamed(const juce::String& name)
{
    const auto* p = findPresetByName(table(), name);
    EXPECT_NE(p, nullptr) << name;
    static const PresetData none;
    return p != nullptr ? *p : none;
}

juce::String valueOf(const juce::String& vox, const char* key)
{
    auto items = itemsOf(vox);
    const auto* i = find(items, key);
    return i != nullptr ? i->value : juce::String("<absent>");
}

TEST(VocalChainPresets, SinglePresetsStandAsWritten)
{
    for (const auto& want : test::vocalSingleRows)
    {
        const auto& p = table()[(size_t)want.row];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(p.name, want.name);
        EXPECT_EQ(p.category, categoryFor(want.category));
        EXPECT_EQ(p.vox, want.vox);
    }
}

TEST(VocalChainPresets, FamiliesFollowFromTheirLead)
{
    int row = 2728;
    for (const auto& family : test::vocalFamilyRows)
    {
        // The families lie without gaps, six rows each. A wrong first row ends the test, as the
        // indexes after it would point at other presets.
        ASSERT_EQ(family.firstRow, row);
        const auto& lead = table()[(size_t)row];
        EXPECT_EQ(lead.name, juce::String(family.family) + " Lead");
        EXPECT_EQ(lead.vox, family.lead);
        for (int k = 0; k < 6; ++k)
        {
            const auto& p = table()[(size_t)(row + k)];
            EXPECT_EQ(p.category, categoryFor(family.category)) << p.name;
            if (k > 0)
            {
                EXPECT_EQ(p.name, juce::String(family.family) + " " + variantNames[k - 1]);
                // Worked out from the expected Lead, not from the table's own, so a changed Lead
                // in the table can't carry over into the expectation.
                EXPECT_EQ(p.vox, variant(family.lead, k - 1)) << p.name;
            }
        }
        row += 6;
    }
    // Twelve families of six rows make 72, so a family missing from the expected rows shows here.
    EXPECT_EQ(row, 2800);
}

// Full texts for one family, written out instead of computed, so a mistake shared by the table and
// variant() would show. The Backing Stack has 0.15 x 1.3 = 0.195 in pp, 0.22 x 1.3 = 0.286 in
// plate and -19 - 1.5 = -20.5 as level.
TEST(VocalChainPresets, MelodicTrapComesOutAsWorkedThrough)
{
    const char* const expected[5] = {
        "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=7;"
        "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19;pp=0.75:0.3:0.068:"
        "0.7;"
        "plate=1.8:0.099:400:7000;slaps=55:0.08:0",
        "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=6;"
        "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19.5;pp=0.75:0.3:0.18:"
        "0.7;"
        "plate=1.8:0.264:400:7000;double=0.42;micro=0.22",
        "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=220;c1=-22:4:5:90:4;c2=6;"
        "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-20;pp=0.5:0.45:0.32:0."
        "55;"
        "plate=1.8:0.22:400:7000;hp2=350;lp2=7500;dry=0.6;double=0.35",
        "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=200;c1=-22:4:5:90:4;c2=6;"
        "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-20.5;"
        "pp=0.75:0.3:0.195:0.7;plate=1.8:0.286:400:7000;hp2=280;dry=0.6;layers=7:0.28,12:0.24;chorus=0.25;"
        "double=0.4",
        "tune=1;speed=6;trans=20;vib=0.35;human=0.25;amount=1;flex=0.3;key=-1;hpf=120;c1=-22:4:5:90:4;c2=6;"
        "drive=2.0;gritmix=0.25;exc=0.7;eq=1:220:-4,1:1200:-1,1:3800:3,2:9000:5;level=-19",
    };
    for (int k = 0; k < 5; ++k)
    {
        const juce::String name = juce::String("Melodic Trap ") + variantNames[k];
        EXPECT_EQ(rowNamed(name).vox, expected[k]) << name;
        EXPECT_EQ(table()[(size_t)(2729 + k)].name, name);
    }
}

TEST(VocalChainPresets, VariantRulesKeepTheirEdgeCases)
{
    // 0.25 x 0.45 = 0.1125 exactly, rounded half up; a float product would give 0.112.
    EXPECT_EQ(valueOf(rowNamed("Hyperpop Verse").vox, "plate"), "1.6:0.113:500:9000");
    // A Lead with "slaps" keeps it and gets none appended; the Verse of "Rage" scales only "room".
    for (const char* family : {"Rage", "Hyperpop", "Afrobeats", "Pop Punk"})
    {
        const auto lead = rowNamed(juce::String(family) + " Lead").vox;
        const auto verse = rowNamed(juce::String(family) + " Verse").vox;
        EXPECT_EQ(valueOf(verse, "slaps"), valueOf(lead, "slaps")) << family;
        EXPECT_EQ(juce::StringArray::fromTokens(verse, ";", "").size(),
                  juce::StringArray::fromTokens(lead, ";", "").size())
            << family;
    }
    EXPECT_EQ(valueOf(rowNamed("Rage Verse").vox, "room"), "0.3:0.054");
    // "Cloud Rap Adlib" changes lp2 in place; "Rage Adlib" appends pp as its last item.
    const auto cloudAdlib = rowNamed("Cloud Rap Adlib").vox;
    EXPECT_EQ(valueOf(cloudAdlib, "lp2"), "7500");
    // The same first and last position means the key stands once, so no second lp2 was appended.
    EXPECT_EQ(cloudAdlib.indexOf("lp2="), cloudAdlib.lastIndexOf("lp2="));
    EXPECT_TRUE(rowNamed("Rage Adlib").vox.endsWith(";pp=0.5:0.45:0.32:0.55"));
    // "Plugg Backing Stack" changes chorus in place.
    const auto pluggStack = rowNamed("Plugg Backing Stack").vox;
    EXPECT_EQ(valueOf(pluggStack, "chorus"), "0.25");
    EXPECT_EQ(pluggStack.indexOf("chorus="), pluggStack.lastIndexOf("chorus="));
    // hp2 is the first item a Backing Stack appends, so a chorus ahead of it is the Lead's own.
    EXPECT_LT(pluggStack.indexOf("chorus="), pluggStack.indexOf("hp2="));
    // "e16" is never scaled, and the Dry Comp drops it.
    EXPECT_EQ(valueOf(rowNamed("Reggaeton Verse").vox, "e16"), "0.25:0.1");
    EXPECT_EQ(valueOf(rowNamed("Reggaeton Verse").vox, "plate"), "1.4:0.081:400:7000");
    EXPECT_EQ(valueOf(rowNamed("Reggaeton Dry Comp").vox, "e16"), "<absent>");
    // Tone keys stay in the Dry Comp.
    EXPECT_EQ(valueOf(rowNamed("Cloud Rap Dry Comp").vox, "lp2"), "9000");
    EXPECT_EQ(valueOf(rowNamed("Rage Dry Comp").vox, "grit"), "2.0");
    EXPECT_EQ(valueOf(rowNamed("Pop Punk Dry Comp").vox, "grit"), "2.5");
}

TEST(VocalChainPresets, StringsShareTheirLeadingKeysAndReadableTuples)
{
    const juce::StringArray leading{"tune", "speed", "trans", "vib",   "human",   "amount", "flex", "key",
                                    "hpf",  "c1",    "c2",    "drive", "gritmix", "exc",    "eq",   "level"};
    // Keys the vocal-chain parser reads, with the numbers each item of them needs (0: a single number).
    const std::map<juce::String, int> known = {
        {"tune", 0}, {"speed", 0}, {"trans", 0},  {"vib", 0},    {"human", 0},  {"amount", 0},  {"flex", 0},
        {"key", 0},  {"hpf", 0},   {"c1", 5},     {"c2", 0},     {"drive", 0},  {"gritmix", 0}, {"exc", 0},
        {"eq", 3},   {"level", 0}, {"plate", 4},  {"double", 0}, {"pp", 4},     {"slaps", 3},   {"hp2", 0},
        {"dry", 0},  {"room", 2},  {"chorus", 0}, {"lp2", 0},    {"layers", 2}, {"grit", 0},    {"micro", 0},
        {"tape", 3}, {"e16", 2},   {"flange", 0}, {"thick", 0},  {"shimmer", 0}};
    // Counts of rows that carry a key after the sixteen leading ones. Comparing whole maps also
    // fails when an unlisted key turns up or a listed one is gone; a key used twice in one row
    // would count twice.
    const std::map<juce::String, int> optionalRows = {
        {"plate", 67}, {"double", 52}, {"pp", 40},    {"slaps", 37},  {"hp2", 33},   {"dry", 32},
        {"room", 31},  {"chorus", 27}, {"lp2", 25},   {"layers", 16}, {"grit", 15},  {"micro", 15},
        {"tape", 12},  {"e16", 7},     {"flange", 6}, {"thick", 1},   {"shimmer", 1}};
    std::map<juce::String, int> rowsWith;
    int tuned = 0;
    for (int row = 2700; row < 2800; ++row)
    {
        const auto& p = table()[(size_t)row];
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.moves.isEmpty() && p.seq.isEmpty() && !p.seqRun && p.rack.isEmpty());
        EXPECT_EQ(p.intensity, 50.0f);
        EXPECT_EQ(p.fxMode, 7);
        EXPECT_EQ(p.seqRate, 1);
        EXPECT_TRUE(p.category.endsWith(" VOCAL CHAIN"));
        const auto items = itemsOf(p.vox);
        // Needed before the first sixteen items are read by index; a shorter text ends the test.
        ASSERT_GE(items.size(), 16u);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(items[(size_t)k].key, leading[k]);
        EXPECT_EQ(items[7].value, "-1");
        tuned += items[0].value == "1" ? 1 : 0;
        for (size_t k = 0; k < items.size(); ++k)
        {
            const auto& item = items[k];
            const auto it = known.find(item.key);
            ASSERT_NE(it, known.end()) << item.key;
            if (k >= 16)
                ++rowsWith[item.key];
            // The values of these keys are comma lists, so eq=1:220:-4,1:1200:-1 is two entries of
            // three numbers. For other keys a comma stays inside the number and fails the
            // character check.
            const bool list = item.key == "eq" || item.key == "layers" || item.key == "slaps";
            const auto entries =
                list ? juce::StringArray::fromTokens(item.value, ",", "") : juce::StringArray(item.value);
            for (const auto& entry : entries)
            {
                const auto numbers = juce::StringArray::fromTokens(entry, ":", "");
                const int want = it->second > 0 ? it->second : 1;
                EXPECT_EQ(numbers.size(), want) << item.key << "=" << item.value;
                // The test for emptiness is needed because containsOnly() is true for an empty
                // string, as between the colons of "1::2".
                for (const auto& n : numbers)
                    EXPECT_TRUE(n.isNotEmpty() && n.containsOnly("-.0123456789"))
                        << item.key << "=" << item.value;
            }
        }
    }
    EXPECT_EQ(tuned, 98);
    EXPECT_EQ(rowsWith, optionalRows);
}

} // namespace
} // namespace quorvane
