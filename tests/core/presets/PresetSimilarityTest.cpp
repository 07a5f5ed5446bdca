#include "presets/model/PresetSimilarity.h"
#include "PresetLibraryFixture.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetEffectTags.h"
#include "presets/model/PresetRecommendations.h"
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveList.h"

#include <set>

namespace quorvane::test
{
namespace
{

using PresetSimilarityTest = PresetLibraryTest;

constexpr uint64_t tenEffectBits = 0x3FF, stageBits = 0x3FF << 10, moreFxBits = 0x7FFFFull << 20;

PresetData record(const char* name, const char* category, const char* moves, int fxMode, float intensity,
                  int pack = 0)
{
    PresetData p;
    p.name = name;
    p.category = category;
    p.moves = moves;
    p.fxMode = fxMode;
    p.intensity = intensity;
    p.pack = pack;
    return p;
}

// A small library whose tags are known, chosen so that no two scores tie.
std::vector<PresetData> fixture()
{
    return {
        record("Alpha", "CAT A", "0 2", 0, 50),         // 0
        record("Bravo", "CAT A", "0", 0, 40),           // 1
        record("Charlie", "CAT B", "0 2 4", 0, 60),     // 2
        record("Delta", "CAT B", "17 13 9 5 1", 0, 20), // 3
        record("Echo", "CAT A", "0 2", 1, 50),          // 4
        record("Foxtrot", "CAT C", "2", 0, 90),         // 5
        record("Golf", "CAT C", "0", 8, 50),            // 6
        record("Hotel", "VOX", "", 7, 50),              // 7
        record("India", "CAT A", "0 2", 0, 50, 4),      // 8
        record("Juliet", "CAT B", "5 11", 0, 30),       // 9
        record("Alpha", "MY PRESETS", "12", 0, 50),     // 10
        record("Kilo", "CAT C", "3 9 15", 0, 45),       // 11
    };
}

TEST_F(PresetSimilarityTest, FixtureTagsAreTheEffectsThatLightUp)
{
    const uint64_t expected[] = {0x3400,      0x1400, 0x3430, 0x3402, 0x348d, 0x2000,
                                 0x804000000, 0,      0x3400, 0x2404, 0x410,  0x2821};
    const auto presets = fixture();
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(presetEffectTags(presets[i]), expected[i]) << presets[i].name << " " << presets[i].category;
}

TEST_F(PresetSimilarityTest, EachModeSetsOnlyItsOwnFamilyOfBits)
{
    // Every built-in preset: bits 0-9 are the effects that are on and let through by the mode
    // (all of them in CHAOS), 10-19 the mode's stages, 20-38 the MORE FX effects.
    for (const auto& p : getBuiltinPresets())
    {
        SCOPED_TRACE(p.name.toStdString());
        const auto tags = effectTagsOf(p.moves, p.fxMode);
        CubeState cube;
        for (const int code : parseMoveCodes(p.moves))
            cube.twist(moveIndexToTwist(code));

        if (p.fxMode == 7)
        {
            EXPECT_EQ(tags, 0u);
            continue;
        }
        EXPECT_EQ(tags & ~(tenEffectBits | stageBits | moreFxBits), 0u);
        if (p.fxMode == 8)
        {
            EXPECT_EQ(tags & (tenEffectBits | stageBits), 0u);
            const auto more = deriveMoreFxConfig(cube);
            for (int i = 0; i < numMoreFxEffects; ++i)
                EXPECT_EQ((tags >> (20 + i)) & 1, more.slots[i].on ? 1u : 0u) << i;
            continue;
        }
        EXPECT_EQ(tags & moreFxBits, 0u);
        const auto fx = deriveCubeFxConfig(cube);
        const auto layer = deriveModeLayerConfig(cube, p.fxMode);
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ((tags >> i) & 1, fx.slots[i].on && (p.fxMode == 1 || layer.allowFx[i]) ? 1u : 0u) << i;
            EXPECT_EQ((tags >> (10 + i)) & 1, layer.stages[i] ? 1u : 0u) << i;
        }
    }
}

TEST_F(PresetSimilarityTest, MoveTokensDecodeAsWhenThePresetIsApplied)
{
    // "abc" reads as 0, "-3" is face R turned like 0, "25" is face S turned like 17.
    for (const int mode : {0, 1, 2, 3, 4, 5, 6, 8})
    {
        EXPECT_EQ(effectTagsOf("abc -3 25 7", mode), effectTagsOf("0 0 17 7", mode)) << mode;
        EXPECT_EQ(effectTagsOf("  4   6 ", mode), effectTagsOf("4 6", mode)) << mode;
    }
    EXPECT_NE(effectTagsOf("abc -3 25 7", 8), effectTagsOf("1 1 16 7", 8));
    EXPECT_EQ(effectTagsOf("", 0), 0u);
    EXPECT_EQ(effectTagsOf("0 2 4", 12), effectTagsOf("0 2 4", 0)); // an unknown mode gates like STUDIO
}

TEST_F(PresetSimilarityTest, CacheKeepsTheFirstTagsOfEachCategoryAndName)
{
    auto p = record("Cubie Tape", "MAKE IT DUSTY", "0", 0, 35);
    const auto first = presetEffectTags(p);
    p.moves = "0 2 4";
    EXPECT_EQ(presetEffectTags(p), first);
    p.category = "OTHER";
    EXPECT_EQ(presetEffectTags(p), effectTagsOf("0 2 4", 0));
    // "A|B" + "C" and "A" + "B|C" share a key: the second keeps the first's tags.
    EXPECT_EQ(presetEffectTags(record("B|C", "A", "2", 8, 35)),
              presetEffectTags(record("C", "A|B", "0", 0, 35)));

    releaseFingerprintCache();
    p.category = "MAKE IT DUSTY";
    EXPECT_EQ(presetEffectTags(p), effectTagsOf("0 2 4", 0));
}

TEST_F(PresetSimilarityTest, SimilarityAddsModeCategoryAndIntensityTerms)
{
    const auto presets = fixture();
    struct Case
    {
        int a, b;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 1.25f},                     // itself: 1 + 0.15 + 0.10
        {0, 8, 1.25f},                     // same tags, mode and category
        {7, 7, 0.25f},                     // two VOCAL CHAIN presets: empty union counts 0, not 1
        {0, 6, 0.0f},                      // MORE FX shares no tag with STUDIO: nothing but intensity
        {6, 0, 0.0f},                      // symmetric
        {0, 1, 2.0f / 3 + 0.25f - 0.025f}, // 2 of 3 tags, same mode and category, 10 apart
        {0, 4, 3.0f / 7 + 0.10f},          // other mode, same category
        {0, 5, 1.0f / 3 + 0.15f - 0.1f},   // 1 of 3, same mode, 40 apart
        {3, 5, 0.25f + 0.15f - 0.175f},    // 1 of 4, 70 apart
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(presetSimilarity(presets[(size_t)c.a], presets[(size_t)c.b]), c.expected)
            << c.a << " vs " << c.b;

    // The lowest score: nothing shared and the whole intensity range apart.
    const auto loud = record("Loud", "ONE", "", 0, 100), quiet = record("Quiet", "TWO", "", 3, 0);
    EXPECT_FLOAT_EQ(presetSimilarity(loud, quiet), -0.25f);
}

TEST_F(PresetSimilarityTest, ForYouRanksByBestAndSecondBestSimilarity)
{
    const auto presets = fixture();
    TasteLists taste;
    taste.kept = juce::StringArray("Bravo", "Missing", "Hotel");
    taste.skipped = juce::StringArray("Foxtrot");
    const juce::StringArray liked("Bravo", "Delta");

    // Kept names newest first, then liked names newest first: Hotel is VOCAL CHAIN, Missing has no
    // preset; Bravo, both kept and liked, counts twice.
    const auto tasteIndices = collectTasteIndices(presets, taste, liked);
    EXPECT_EQ(tasteIndices, (std::vector<int>{1, 3, 1}));

    // Charlie is in use; Bravo, Delta and Foxtrot are judged; Hotel is vocal, India from a pack and
    // the second Alpha a repeated name.
    EXPECT_EQ(rankForYou(presets, "Charlie", liked, taste), (std::vector<int>{0, 9, 4, 11, 6}));

    const std::pair<int, float> scores[] = {
        {0, 1.20375013f}, {9, 0.756250024f}, {4, 0.486964285f}, {11, 0.278482169f}, {6, 0.0f}};
    for (const auto& [index, score] : scores)
        EXPECT_FLOAT_EQ(forYouScore(presets, tasteIndices, presets[(size_t)index]), score) << index;

    EXPECT_TRUE(rankForYou(presets, "Charlie", {}, {juce::StringArray("Hotel", "Nobody"), {}}).empty());
}

TEST_F(PresetSimilarityTest, MoreLikeRanksEverythingButTheReferencesName)
{
    const auto presets = fixture();
    EXPECT_EQ(moreLikeList(presets, "Alpha"), (std::vector<int>{1, 3, 2, 9, 4, 5, 11, 6}));
    EXPECT_FLOAT_EQ(presetSimilarity(presets[0], presets[1]), 0.891666770f);
    EXPECT_FLOAT_EQ(presetSimilarity(presets[0], presets[11]), 0.304166675f);
    EXPECT_TRUE(moreLikeList(presets, "alpha").empty());
    EXPECT_TRUE(moreLikeList(presets, "Nobody").empty());
}

TEST_F(PresetSimilarityTest, NonFiniteScoresStillSortToATotalOrder)
{
    auto presets = fixture();
    for (size_t i = 0; i < presets.size(); i += 2)
        presets[i].intensity = std::numeric_limits<float>::quiet_NaN();
    const auto ranked = moreLikeList(presets, "Bravo");
    EXPECT_EQ(std::set<int>(ranked.begin(), ranked.end()).size(), ranked.size());
    EXPECT_EQ(ranked.size(), 9u);
}

TEST_F(PresetSimilarityTest, CapsAndExclusionsOnTheBuiltInTable)
{
    auto presets = getBuiltinPresets();
    auto packed = presets[5];
    packed.pack = 2;
    packed.name = "From A Pack";
    presets.push_back(packed);
    auto copy = presets[3];
    copy.category = "MY PRESETS";
    presets.push_back(copy); // a user preset named like a built-in one

    TasteLists taste;
    juce::StringArray liked;
    int n = 0;
    for (const auto& p : presets)
    {
        if (p.fxMode == 7)
            continue;
        if (n < 30)
            taste.kept.add(p.name);
        else if (n < 60)
            liked.add(p.name);
        else if (n < 70)
            taste.skipped.add(p.name);
        else
            break;
        ++n;
    }

    // 24 taste presets: the 24 newest kept ones, no liked one.
    const auto tasteIndices = collectTasteIndices(presets, taste, liked);
    ASSERT_EQ(tasteIndices.size(), 24u);
    for (size_t i = 0; i < tasteIndices.size(); ++i)
        EXPECT_EQ(presets[(size_t)tasteIndices[i]].name, taste.kept[29 - (int)i]);

    const auto current = presets[1000].name;
    const auto forYou = rankForYou(presets, current, liked, taste);
    ASSERT_EQ(forYou.size(), 12u);
    std::set<juce::String> names;
    for (const int i : forYou)
    {
        const auto& p = presets[(size_t)i];
        EXPECT_NE(p.fxMode, 7);
        EXPECT_EQ(p.pack, 0);
        EXPECT_NE(p.name, current);
        EXPECT_FALSE(liked.contains(p.name) || taste.kept.contains(p.name) || taste.skipped.contains(p.name));
        EXPECT_TRUE(names.insert(p.name).second);
    }
    for (size_t i = 1; i < forYou.size(); ++i)
        EXPECT_GE(forYouScore(presets, tasteIndices, presets[(size_t)forYou[i - 1]]),
                  forYouScore(presets, tasteIndices, presets[(size_t)forYou[i]]));

    const auto moreLike = moreLikeList(presets, presets[3].name);
    ASSERT_EQ(moreLike.size(), 30u);
    for (const int i : moreLike)
    {
        EXPECT_NE(presets[(size_t)i].name, presets[3].name);
        EXPECT_NE(presets[(size_t)i].fxMode, 7);
        EXPECT_EQ(presets[(size_t)i].pack, 0);
    }
    for (size_t i = 1; i < moreLike.size(); ++i)
        EXPECT_GE(presetSimilarity(presets[3], presets[(size_t)moreLike[i - 1]]),
                  presetSimilarity(presets[3], presets[(size_t)moreLike[i]]));
}

TEST_F(PresetSimilarityTest, ForYouJudgesThePresetInUseAndReadsTheFile)
{
    const auto presets = fixture();
    notePresetLoaded(presets[1]); // Bravo
    fakeMilliseconds += 40000;
    ASSERT_TRUE(toggleLiked("Delta"));

    // Bravo is kept by the tick inside the list, so it forms the taste with Delta.
    const auto list = forYouList(presets, "Charlie", loadLikedNames());
    EXPECT_EQ(loadTasteLists().kept, juce::StringArray("Bravo"));
    EXPECT_FALSE(list.empty());
    for (const int i : list)
        EXPECT_NE(presets[(size_t)i].name, "Bravo");
}

} // namespace
} // namespace quorvane::test
