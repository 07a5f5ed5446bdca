/*
 * Pins three layers that build on each other: the FNV-1a sticker hash, the Mulberry32 number
 * stream it seeds, and the effect configuration that deriveCubeFxConfig draws from that stream.
 * The solved cube is a special case with fixed defaults; scrambled cubes are checked for ranges
 * and then against a replay of the first sixteen draws. The replay matches only while the mapping
 * takes its draws in the same order, so a reordered or added draw changes the result for a given
 * position.
 */
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/FxHash.h"
#include "processor/cube/Mulberry32.h"
#include "support/CubeMoves.h"
#include "support/FxConfigMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorvane
{
namespace
{

using test::cubeFromMoves;
using test::sameConfig;
using test::scrambledCube;

TEST(FxHash, KnownVectors)
{
    char solved[stickerBufferSize];
    CubeState().stickerString(solved);
    EXPECT_EQ(stickerHash(solved), 0x782428EAu);

    EXPECT_EQ(fnv1a("", 0), 0x811C9DC5u);
    EXPECT_EQ(fnv1a("a", 1), 0xE40C292Cu);
    EXPECT_EQ(fnv1a("foobar", 6), 0xBF9CF968u);

    // The label goes after the 54 characters and is hashed with them, without a terminator.
    char buffer[stickerBufferSize];
    std::memcpy(buffer, solved, CubeState::numStickers);
    // 54 stickers plus 5 label characters make 59 bytes, so sizeof(expected) is exactly the length
    // to hash.
    char expected[CubeState::numStickers + 5];
    std::memcpy(expected, solved, CubeState::numStickers);
    std::memcpy(expected + CubeState::numStickers, "|warp", 5);
    EXPECT_EQ(labelledStreamSeed(buffer, "|warp"), fnv1a(expected, sizeof(expected)));
}

TEST(FxHash, MulberryDrawNComesFromSeedPlusNTimesIncrement)
{
    for (const uint32_t seed : {0u, 1u, 0x782428EAu, 0xFFFFFFFFu})
    {
        Mulberry32 stream(seed);
        for (uint32_t n = 1; n <= 40; ++n)
        {
            const double r = stream.next();
            // The state moves by a fixed step per draw, so draw n equals the first draw of a
            // stream seeded n - 1 steps further on. The unsigned sum may wrap: seed 0xFFFFFFFF
            // with n = 2 gives 0x6D2B79F4.
            Mulberry32 single(seed + (n - 1) * 0x6D2B79F5u);
            EXPECT_EQ(r, single.next());
            EXPECT_GE(r, 0.0);
            EXPECT_LT(r, 1.0);
        }
    }
}

TEST(CubeFxMapping, SolvedCubeGivesTheDefaults)
{
    const auto cfg = deriveCubeFxConfig(CubeState());
    EXPECT_TRUE(sameConfig(cfg, CubeFxConfig{}));
    EXPECT_STREQ(cfg.code, "CLEAN");
    for (const auto& slot : cfg.slots)
    {
        EXPECT_FALSE(slot.on);
        EXPECT_EQ(slot.amount, 50);
    }
}

TEST(CubeFxMapping, EveryPositionStaysInItsRanges)
{
    constexpr double sprayTable[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
    bool sawNoWarpOrReverse = false;
    for (unsigned seed = 0; seed < 3000; ++seed)
    {
        const auto cube = scrambledCube(seed, 1 + (int)(seed % 20));
        // Some scrambles may cancel out; a solved cube gets the defaults, whose code is not a
        // hash.
        if (cube.distance() == 0)
            continue;
        const auto cfg = deriveCubeFxConfig(cube);
        SCOPED_TRACE(seed);

        EXPECT_EQ(cfg.distance, cube.distance());
        int bandOn = 0;
        for (int i = 0; i < 8; ++i)
            bandOn += cfg.slots[i].on ? 1 : 0;
        EXPECT_GE(bandOn, 2);
        for (const auto& slot : cfg.slots)
            EXPECT_TRUE(slot.amount >= 25 && slot.amount <= 100) << slot.amount;

        EXPECT_TRUE(cfg.splitHz >= 70 && cfg.splitHz <= 2240 && cfg.splitHz == std::floor(cfg.splitHz));
        EXPECT_TRUE(cfg.splitUpOctaves >= 0.5 && cfg.splitUpOctaves <= 6.0);
        // Quarter octaves are exact in binary, so the remainder can be compared with zero
        // directly.
        EXPECT_EQ(std::fmod(cfg.splitUpOctaves, 0.25), 0.0);
        EXPECT_TRUE(cfg.splitDownOctaves >= 0.5 && cfg.splitDownOctaves <= 4.5);
        EXPECT_EQ(std::fmod(cfg.splitDownOctaves, 0.25), 0.0);
        EXPECT_TRUE(cfg.bandBleed >= 0 && cfg.bandBleed <= 80 && cfg.bandBleed == std::floor(cfg.bandBleed));
        for (const double rate : cfg.sprayRates)
            EXPECT_NE(std::find(std::begin(sprayTable), std::end(sprayTable), rate), std::end(sprayTable));
        EXPECT_TRUE(cfg.reverseChance >= 0 && cfg.reverseChance < 0.7);
        EXPECT_TRUE(cfg.freezeRate == 0.5 || cfg.freezeRate == 1.0 || cfg.freezeRate == 2.0);
        EXPECT_TRUE(cfg.warpLengthShift >= 0 && cfg.warpLengthShift <= 3);
        EXPECT_TRUE(
            std::any_of(std::begin(cfg.warpSteps), std::end(cfg.warpSteps), [](int s) { return s == 1; }));

        char expectedCode[16];
        // Eight digits plus terminator, split in the middle: hash 782428EA would read 7824-28EA.
        char hex[9];
        std::snprintf(hex, sizeof(hex), "%08X", fnv1a(test::stickerText(cube).data(), 54));
        std::snprintf(expectedCode, sizeof(expectedCode), "%.4s-%.4s", hex, hex + 4);
        EXPECT_STREQ(cfg.code, expectedCode);

        sawNoWarpOrReverse = sawNoWarpOrReverse || (!cfg.slots[fxWarp].on && !cfg.slots[fxReverse].on);
    }
    // Warp and reverse are not forced on, so at least one position must leave both off.
    EXPECT_TRUE(sawNoWarpOrReverse);
}

// Draws 2k+1 and 2k+2 of the position's stream decide band effect k; the forced effects must keep
// the amount of draw 2k+2 rather than take a fresh one.
TEST(CubeFxMapping, ForcedEffectsKeepTheirDrawnAmount)
{
    // Draw pair k belongs to slot order[k], so the first pair decides slot 4 and the fifth slot 0.
    constexpr int order[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    int forcedPositions = 0;
    for (unsigned seed = 0; seed < 4000 && forcedPositions < 5; ++seed)
    {
        // One to three moves tend to keep the distance, and with it the chance of an effect, low,
        // so positions with fewer than two effects turn up.
        const auto cube = scrambledCube(seed, 1 + (int)(seed % 3));
        if (cube.distance() == 0)
            continue;
        const double d = cube.distance() / 48.0;
        Mulberry32 a(fnv1a(test::stickerText(cube).data(), 54));
        bool drawnOn[8];
        int drawnAmount[8];
        int onCount = 0;
        for (int k = 0; k < 8; ++k)
        {
            // At distance 12, d is 0.25: the chance is 0.4375 and the amount runs from 25 to 70.
            drawnOn[order[k]] = (0.3 + 0.55 * d) > a.next();
            drawnAmount[order[k]] = (int)std::floor(25 + a.next() * (35 + 40 * d) + 0.5);
            onCount += drawnOn[order[k]] ? 1 : 0;
        }
        const auto cfg = deriveCubeFxConfig(cube);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(cfg.slots[i].amount, drawnAmount[i]) << "seed " << seed << " slot " << i;
            // One-way check: a slot drawn off may still be on because it was forced.
            if (drawnOn[i])
            {
                EXPECT_TRUE(cfg.slots[i].on);
            }
        }
        if (onCount < 2)
            ++forcedPositions;
    }
    EXPECT_GT(forcedPositions, 0) << "no position needed the at-least-two rule";
}

TEST(CubeFxMapping, SamePositionByDifferentTwistsGivesTheSameConfiguration)
{
    struct Case
    {
        const char* a;
        const char* b;
    };
    // R and L commute; two quarter turns either way are the same half turn; four turns are none.
    const Case cases[] = {
        {"0 2", "2 0"}, {"0 0 4", "1 1 4"}, {"4 4 4 4 6 9", "6 9"}, {"12 14", "12 14 16 17"}};
    for (const auto& c : cases)
    {
        const auto ca = cubeFromMoves(c.a), cb = cubeFromMoves(c.b);
        ASSERT_EQ(ca, cb) << c.a;
        const auto fa = deriveCubeFxConfig(ca);
        EXPECT_TRUE(sameConfig(fa, deriveCubeFxConfig(cb))) << c.a;
        // Rules out a trivial match of two solved cubes, both holding the defaults.
        EXPECT_STRNE(fa.code, "CLEAN");
    }
}

} // namespace
} // namespace quorvane
