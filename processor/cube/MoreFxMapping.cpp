/*
 * Turns a scrambled cube position into a full MORE FX setup by reading one pseudo-random stream
 * seeded from its stickers. The lead and its amount come first, then the companions, then
 * parameters for all effects, whether switched on or not, with the CHOPS steps near the end. Equal
 * positions give equal setups because the draws run in a fixed order. Adding, removing or moving a
 * draw therefore changes whatever is derived after it, so saved cubes would sound different.
 */
#include "MoreFxMapping.h"

#include "FxHash.h"
#include "Mulberry32.h"

#include <algorithm>

namespace quorvane
{

namespace
{
// The double just above 0.7: the two-companion threshold is this minus 0.2 d.
constexpr double twoCompanionBase = 0.7000000000000001;

constexpr int swirlPeriodTable[4] = {1, 2, 4, 8};
constexpr int sweepBarsTable[3] = {1, 2, 4};
constexpr float vinylToneTable[4] = {5000, 7000, 9000, 12000};
constexpr float dirtToneTable[4] = {3500, 5500, 8000, 12000};
constexpr int8_t chopsScales[3][6] = {{0, 3, 5, 7, 12, 12}, {0, 0, 5, 7, -12, 12}, {0, -5, -7, -12, -12, 0}};

// A run of steps, both ends included, and the code written to each of them.
struct TimeFill
{
    int first, last;
    uint8_t code;
};
constexpr TimeFill timeFillTable[8] = {{8, 15, 1},  {12, 15, 2}, {14, 15, 3}, {13, 15, 4},
                                       {13, 15, 5}, {4, 7, 1},   {6, 7, 7},   {8, 11, 6}};

bool isVoiceEffect(int index) noexcept
{
    return index == mfxHarmony || index == mfxRobot;
}

// Tests a candidate against what is already switched on. The voice rule looks at the lead only,
// while the space rule looks at every active slot, lead included.
bool companionRejected(const MoreFxConfig& cfg, int p) noexcept
{
    if (p == cfg.lead || cfg.slots[p].on)
        return true;
    if (isSpaceEffect(p))
        for (int i = 0; i < numMoreFxEffects; ++i)
            if (cfg.slots[i].on && isSpaceEffect(i))
                return true;
    return isVoiceEffect(p) && isVoiceEffect(cfg.lead);
}

// Level of step i for one of seven shapes. Shapes 1, 4 and 5 repeat every 4 steps, and the default
// ramp every 8.
uint8_t chopLevel(int shape, int i) noexcept
{
    const bool even = i % 2 == 0;
    switch (shape)
    {
    case 0:
        return even ? 100 : 15;
    case 1:
    {
        constexpr uint8_t levels[4] = {15, 60, 100, 60};
        return levels[i % 4];
    }
    case 2:
        // The condition groups as (i < 8 || even), so the first half is full level and the second
        // half alternates 100 and 20.
        return i < 8 || even ? 100 : 20;
    case 3:
        return i < 12 || even ? 100 : 0;
    case 4:
    {
        constexpr uint8_t levels[4] = {100, 25, 60, 25};
        return levels[i % 4];
    }
    case 5:
    {
        constexpr uint8_t levels[4] = {100, 55, 30, 15};
        return levels[i % 4];
    }
    default:
        // Rises from 20 at i % 8 == 0 to 100 at 7; step 3 gives 34.29 + 20, rounded to 54.
        return (uint8_t)roundHalfUp((i % 8) * 80 / 7.0 + 20.0);
    }
}

void deriveCompanions(Mulberry32& m, MoreFxConfig& cfg, double d) noexcept
{
    const double c = m.next();
    if (c < 0.15)
        return;
    // A position further from solved gets a second attempt more often: at distance 24, d is 0.5
    // and the threshold about 0.6 instead of 0.7.
    const int attempts = c >= twoCompanionBase - 0.2 * d ? 2 : 1;
    for (int a = 0; a < attempts; ++a)
    {
        // Both draws are made before the test, so a rejected candidate uses up as much of the
        // stream as an accepted one. It is not replaced, which is why two attempts may yield fewer
        // companions.
        const int p = pickIndex(m.next(), numMoreFxEffects);
        const int amount = roundHalfUp(20.0 + 40.0 * m.next());
        if (!companionRejected(cfg, p))
            cfg.slots[p] = {true, amount};
    }
}

// Builds the 16 steps in blocks of chopsGrid: the first step of a block draws a source and a
// pitch, and the rest copy it.
void deriveChops(Mulberry32& m, MoreFxConfig& cfg) noexcept
{
    const double rGrid = m.next();
    cfg.chopsGrid = rGrid < 0.45 ? 2 : (rGrid < 0.8 ? 1 : 4);
    const auto& scale = chopsScales[pickIndex(m.next(), 3)];
    const double silenceChance = 0.1 + 0.25 * m.next();
    const int g = cfg.chopsGrid;

    for (int s = 0; s < 16; ++s)
    {
        // Step 0 is always a block start, so s - 1 never goes below 0.
        if (s % g != 0)
        {
            cfg.chopsOrder[s] = cfg.chopsOrder[s - 1];
            cfg.chopsPitch[s] = cfg.chopsPitch[s - 1];
            continue;
        }
        // The first step is never silent, and the short circuit also means it spends no draw on
        // the question.
        const bool silent = s > 0 && m.next() < silenceChance;
        if (silent)
            cfg.chopsOrder[s] = 255;
        else if (m.next() < 0.3)
            cfg.chopsOrder[s] = (uint8_t)s;
        else
        {
            const int v = pickIndex(m.next(), 16);
            // Rounds the source down to a block start: v = 7 with a grid of 4 gives 4.
            cfg.chopsOrder[s] = (uint8_t)(v - v % g);
        }
        // Drawn for silent steps too, so silence does not skip this draw.
        cfg.chopsPitch[s] = scale[pickIndex(m.next(), 6)];
    }
}
} // namespace

MoreFxConfig deriveMoreFxConfig(const CubeState& cube) noexcept
{
    MoreFxConfig cfg;
    const int distance = cube.distance();
    // Must return before any draw: the solved cube keeps lead at -1 and the default parameters.
    if (distance == 0)
        return cfg;

    char stickers[stickerBufferSize];
    cube.stickerString(stickers);
    Mulberry32 m(labelledStreamSeed(stickers, "|morefx"));
    const double d = distance / 48.0;

    cfg.lead = pickIndex(m.next(), numMoreFxEffects);
    // The range widens with distance: at 24 the lead's amount lies between 55 and 90.
    cfg.slots[cfg.lead] = {true, roundHalfUp(55.0 + m.next() * (25.0 + 20.0 * d))};
    deriveCompanions(m, cfg, d);

    cfg.pumpRate = pickIndex(m.next(), 4);
    cfg.pumpCurve = (float)m.next();
    cfg.swirlKind = pickIndex(m.next(), 3);
    cfg.swirlPeriodBeats = swirlPeriodTable[pickIndex(m.next(), 4)];
    cfg.swirlFeedback = (float)(0.1 + 0.5 * m.next());
    cfg.sweepBars = sweepBarsTable[pickIndex(m.next(), 3)];
    // The second draw happens only when the first is 0.55 or more. Overall, kind 0 comes up about
    // 55% of the time, kind 2 about 27% and kind 1 about 18%.
    cfg.sweepKind = m.next() < 0.55 ? 0 : (m.next() >= 0.6 ? 2 : 1);
    const double rResA = m.next();
    const double rResB = m.next();
    // Multiplying two draws favours low resonance within the range 0.7 to 3.7.
    cfg.sweepResonance = (float)(0.7 + 3.0 * rResA * rResB);
    cfg.sweepInverted = m.next() < 0.4;
    cfg.panRate = pickIndex(m.next(), 4);
    cfg.panShape = pickIndex(m.next(), 3);
    cfg.panSquareWave = m.next() < 0.3;
    cfg.vinylCrackle = (float)(0.2 + 0.8 * m.next());
    cfg.vinylWow = (float)(0.1 + 0.9 * m.next());
    cfg.vinylToneHz = vinylToneTable[pickIndex(m.next(), 4)];
    cfg.radioBand = pickIndex(m.next(), 3);
    cfg.radioDrive = (float)(0.1 + 0.7 * m.next());
    cfg.dirtType = pickIndex(m.next(), 4);
    cfg.dirtToneHz = dirtToneTable[pickIndex(m.next(), 4)];
    cfg.gateLength = pickIndex(m.next(), 3);
    cfg.gateVerbPreDelay = (float)m.next();
    cfg.swellBeats = m.next() >= 0.7 ? 2 : 1;
    cfg.swellTone = (float)m.next();
    cfg.shimmerMix = (float)(0.25 + 0.45 * m.next());
    cfg.shimmerFifth = m.next() < 0.3;
    cfg.subDrive = (float)m.next();
    const double rAttackSign = m.next();
    const double rAttack = m.next();
    // Three quarters of positions get a positive attack of 0.3 to 1, the others -0.4 to -1. A draw
    // of 0.5 gives 0.65 or -0.7.
    cfg.punchAttack = (float)(rAttackSign < 0.75 ? 0.3 + 0.7 * rAttack : -(0.4 + 0.6 * rAttack));
    cfg.punchSustain = (float)(2.0 * m.next() - 1.0) * 0.8f;
    cfg.resonateChord = pickIndex(m.next(), 4);
    cfg.resonateFeedback = (float)m.next();
    cfg.resonateTone = (float)m.next();
    cfg.harmonyMode = pickIndex(m.next(), 5);
    cfg.harmonySpread = (float)m.next();
    cfg.robotOctave = pickIndex(m.next(), 3) - 1;
    cfg.robotCarrier = pickIndex(m.next(), 3);
    cfg.blurSize = (float)(0.2 + 0.8 * m.next());
    const double rFreeze = m.next();
    cfg.blurFreezeBeats = rFreeze < 0.5 ? 0 : (rFreeze < 0.8 ? 4 : 2);

    const int shape = pickIndex(m.next(), 7);
    for (int i = 0; i < 16; ++i)
        cfg.chopLevels[i] = chopLevel(shape, i);
    // Shapes 1 and 6 start at 15 and 20, so the first step is raised to full level here.
    cfg.chopLevels[0] = 100;
    const double rChopMode = m.next();
    cfg.chopMode = rChopMode < 0.5 ? 0 : (rChopMode < 0.7 ? 1 : (rChopMode < 0.85 ? 2 : 3));
    const double rSmoothA = m.next();
    const double rSmoothB = m.next();
    cfg.chopSmooth = (float)(rSmoothA * rSmoothB);
    // The amount is drawn only when decay is on, so later draws shift by one between the two
    // cases.
    cfg.chopDecay = m.next() < 0.4 ? (float)(0.4 + 0.6 * m.next()) : 0.0f;

    const int fills = m.next() >= 0.6 ? 2 : 1;
    // A later fill overwrites an earlier one where they overlap: {8, 15, 1} then {14, 15, 3}
    // leaves code 1 on steps 8 to 13 and 3 on 14 and 15. Steps outside the fills stay 0.
    for (int f = 0; f < fills; ++f)
    {
        const auto& fill = timeFillTable[pickIndex(m.next(), 8)];
        for (int s = fill.first; s <= fill.last; ++s)
            cfg.timeFills[s] = fill.code;
    }
    cfg.timeOddBarsOnly = m.next() < 0.45;

    deriveChops(m, cfg);
    cfg.chopsReverbSend = (float)(0.3 + 0.7 * m.next());
    cfg.chopsLofi = (float)m.next();
    return cfg;
}

} // namespace quorvane
