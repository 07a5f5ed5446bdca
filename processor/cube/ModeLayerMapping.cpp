/*
 * Derives the mode-layer settings from a cube position, with one builder for each family of FX
 * modes. Each builder starts from default settings and draws from a random stream seeded by the
 * sticker string plus its own label, so a change to one stream doesn't disturb the others. The
 * colour layer is a separate step laid over the studio settings, and the after-hours mode adjusts
 * those settings before and after it. Some draws are taken only when a condition holds, so the
 * order of the statements is part of the result.
 */
#include "ModeLayerMapping.h"

#include "FxHash.h"
#include "Mulberry32.h"

#include <algorithm>

namespace quorvane
{

namespace
{
constexpr int modeAfterHours = 2;
constexpr int modeVocalTexture = 3;
constexpr int modeDrums = 4;
constexpr int modeBeatQuorvane = 5;
constexpr int modeGlitch = 6;

// Repeated entries weight the pick: 0.75 takes two of the five places here, as -5 does two of six
// in pitchTable.
constexpr double studioDelayBeats[5] = {0.75, 0.75, 0.5, 1.0, 1.5};
constexpr int forcedStudioStages[3] = {stageTape, stageDelay, stageReverb};
constexpr double muffleHzTable[6] = {650, 900, 1200, 1600, 2200, 3200};
constexpr double pitchTable[6] = {-12, -7, -5, -5, -3, -2};
constexpr double voxToneTable[7] = {650, 800, 900, 1050, 1250, 1500, 1900};
constexpr double voxLowTable[4] = {60, 85, 120, 170};
constexpr double delayToneTable[6] = {1200, 1800, 2600, 3500, 5500, 9000};
constexpr double colourDelayBeats[4] = {0.25, 1.0 / 3.0, 2.0 / 3.0, 2.0};
constexpr double toneTable[6] = {3500, 5000, 7000, 9000, 12000, 15000};

// Entry k - 1 is the chance of move k once a step has one; each table adds up to 1.
constexpr double beatSliceWeights[8] = {0.3, 0.16, 0.06, 0.12, 0.18, 0.04, 0.1, 0.04};
constexpr double glitchSliceWeights[8] = {0.14, 0.12, 0.26, 0.18, 0.06, 0.16, 0.06, 0.02};

bool anyStageOn(const ModeLayerConfig& cfg) noexcept
{
    return std::any_of(std::begin(cfg.stages), std::end(cfg.stages), [](bool on) { return on; });
}

ModeLayerConfig studioLayer(char* stickers, double d) noexcept
{
    ModeLayerConfig w;
    Mulberry32 t(labelledStreamSeed(stickers, "|studio"));
    // The distance raises the chance of a stage, here from 45 percent near the solved cube towards
    // 70.
    w.stages[stageTape] = (0.45 + 0.25 * d) > t.next();
    w.tapeAmount = (float)(0.4 + 0.6 * t.next());
    w.stages[stageDelay] = (0.4 + 0.2 * d) > t.next();
    w.delayBeats = studioDelayBeats[pickIndex(t.next(), 5)];
    w.delayFeedback = (float)(0.3 + 0.3 * t.next());
    w.delayMix = (float)(0.35 + 0.25 * t.next());
    w.stages[stageReverb] = (0.45 + 0.2 * d) > t.next();
    w.reverbMix = (float)(0.25 + 0.25 * t.next());
    w.stages[stageReel] = (0.1 + 0.15 * d) > t.next();
    w.stages[stageTapeStop] = (0.08 + 0.12 * d) > t.next();
    w.cycleBars = t.next() >= 0.6 ? 2 : 1;
    w.cycleBeats = t.next() < 0.65 ? 1.0 : 2.0;

    // Reel and tape stop exclude each other. Reel stays on, so this can't leave the layer without
    // a stage.
    if (w.stages[stageReel])
        w.stages[stageTapeStop] = false;
    if (!anyStageOn(w))
        w.stages[forcedStudioStages[pickIndex(t.next(), 3)]] = true;

    const double allowChance = 0.22 + 0.2 * d;
    for (auto& allow : w.allowFx)
        allow = allowChance > t.next();
    return w;
}

void afterHoursLayer(char* stickers, ModeLayerConfig& w) noexcept
{
    Mulberry32 a(labelledStreamSeed(stickers, "|afterh"));
    // This mode lets none of the 10-effect engine's effects through, whatever the studio layer
    // drew.
    std::fill(std::begin(w.allowFx), std::end(w.allowFx), false);
    w.stages[stageTapeStop] = false;

    w.stages[stageMuffle] = a.next() < 0.88;
    w.muffleHz = (float)muffleHzTable[pickIndex(a.next(), 6)];
    w.muffleDepth = (float)(0.8 + 1.4 * a.next());
    const double rMode = a.next();
    // Mode 0 has a 50 percent chance, mode 2 has 30 and mode 4 has 20.
    w.muffleMode = rMode < 0.5 ? 0 : (rMode < 0.8 ? 2 : 4);
    w.stages[stagePitch] = a.next() < 0.42;
    w.pitchSemitones = (float)pitchTable[pickIndex(a.next(), 6)];
    w.pitchLevel = (float)(0.4 + 0.6 * a.next());

    // A reverb from the studio layer stays; otherwise it gets a second chance of 85 percent, and
    // tape likewise one of 50.
    if (!w.stages[stageReverb])
        w.stages[stageReverb] = a.next() < 0.85;
    if (!w.stages[stageTape])
        w.stages[stageTape] = a.next() < 0.5;
    w.tapeAmount = std::min(w.tapeAmount, 0.75f);
    if (w.stages[stageReel])
        w.stages[stageReel] = a.next() < 0.5;
    if (!w.stages[stageMuffle])
        w.stages[stageMuffle] = !w.stages[stagePitch];

    deriveColourLayer(stickers, w);
    // The cap has to follow the colour layer, which overwrites the tilt with a value of up to 4.5
    // dB.
    w.tiltDb = std::min(w.tiltDb, 1.5f);
}

ModeLayerConfig vocalTextureLayer(char* stickers) noexcept
{
    ModeLayerConfig v;
    v.stages[stageVox] = true;
    v.tapeAmount = 0.3f;
    Mulberry32 s(labelledStreamSeed(stickers, "|vocalt"));
    v.voxToneHz = (float)voxToneTable[pickIndex(s.next(), 7)];
    v.voxLowHz = (float)voxLowTable[pickIndex(s.next(), 4)];
    v.voxDrive = (float)(1.0 + 0.7 * s.next());
    v.voxAmount = (float)(0.15 + 0.7 * s.next());
    v.voxMix = (float)(0.1 + 0.5 * s.next());
    v.stages[stageReverb] = s.next() < 0.3;
    // The mix is drawn whether or not reverb is on, so the tape draw keeps its place.
    v.reverbMix = (float)(0.15 + 0.15 * s.next());
    v.stages[stageTape] = s.next() < 0.25;
    return v;
}

ModeLayerConfig drumsLayer(char* stickers) noexcept
{
    ModeLayerConfig v;
    v.stages[stageDrums] = true;
    Mulberry32 s(labelledStreamSeed(stickers, "|drumsx"));
    v.drumMain = pickIndex(s.next(), 6);
    // The main treatment gets at least 0.55, while a companion stays below 0.6.
    v.drumLevels[v.drumMain] = (float)(0.55 + 0.45 * s.next());
    if (s.next() >= 0.15)
    {
        const int companions = s.next() >= 0.6 ? 2 : 1;
        for (int c = 0; c < companions; ++c)
        {
            const int j = pickIndex(s.next(), 6);
            if (j == v.drumMain)
                continue; // a companion on the main treatment is dropped without a level draw
            const float level = (float)(0.2 + 0.4 * s.next());
            // Two companions may land on the same treatment; the louder level counts.
            v.drumLevels[j] = std::max(v.drumLevels[j], level);
        }
    }
    v.drumVariant = pickIndex(s.next(), 3);
    return v;
}

uint8_t sliceMove(Mulberry32& s, int step, bool beatQuorvane, double density,
                  const double (&weights)[8]) noexcept
{
    // The first step of a pattern stays plain and uses no draw.
    if (step == 0)
        return 0;
    // Step 8 of the beat variant is kept plain 60 percent of the time; the extra draw is taken on
    // that step alone.
    if (beatQuorvane && step == 8 && s.next() < 0.6)
        return 0;
    if (s.next() >= density)
        return 0;

    const double r = s.next();
    double cumulative = 0.0;
    for (int k = 1; k <= 8; ++k)
    {
        // The draw falls into the first running sum that reaches it: with the beat weights, 0.4 is
        // above 0.3 but within 0.46, so it picks move 2.
        cumulative += weights[k - 1];
        if (r <= cumulative)
            return (uint8_t)(k == 8 && step < 12 ? 1 : k);
    }
    // Reached if rounding leaves the sum of the weights just below a draw close to 1.
    return 0;
}

ModeLayerConfig sliceLayer(char* stickers, bool glitch) noexcept
{
    ModeLayerConfig v;
    v.stages[stageSlice] = true;
    v.glitch = glitch ? 1 : 0;
    Mulberry32 s(labelledStreamSeed(stickers, glitch ? "|glitch" : "|beatqu"));
    const double rDensity = s.next();
    const double density = glitch ? 0.38 + 0.22 * rDensity : 0.26 + 0.18 * rDensity;
    const auto& weights = glitch ? glitchSliceWeights : beatSliceWeights;

    for (int pattern = 0; pattern < 2; ++pattern)
        for (int step = 0; step < 16; ++step)
        {
            v.sliceMoves[pattern][step] = sliceMove(s, step, !glitch, density, weights);
            // An offset is drawn even for a step without a move, so the stream advances by one
            // here on each step.
            v.sliceOffsets[pattern][step] = (uint8_t)pickIndex(s.next(), 16);
        }
    // Half of the time the second pattern repeats the first one's moves but keeps its own offsets.
    if (s.next() < 0.5)
        std::copy(std::begin(v.sliceMoves[0]), std::end(v.sliceMoves[0]), std::begin(v.sliceMoves[1]));

    if (glitch)
    {
        const double ra = s.next();
        const double rb = s.next();
        v.stages[stageTape] = ra < 0.6;
        v.stages[stageReverb] = rb < 0.35;
        v.tapeAmount = 0.45f;
        v.reverbMix = 0.22f;
    }
    else
    {
        v.stages[stageDrums] = true;
        for (int pair = 0; pair < 3; ++pair)
        {
            const double ra = s.next();
            const double rb = s.next();
            // The pairs may pick the same drum, and then the last level stands, so one to three of
            // the first four drums sound.
            v.drumLevels[pickIndex(rb, 4)] = (float)(0.25 + 0.35 * ra);
        }
        v.drumVariant = 0;
    }
    return v;
}
} // namespace

void deriveColourLayer(char* stickerBuffer, ModeLayerConfig& cfg) noexcept
{
    Mulberry32 l(labelledStreamSeed(stickerBuffer, "|colour"));
    cfg.colourOn = true;

    const double rType = l.next();
    // The thresholds give types 0 to 3 chances of 34, 22, 24 and 20 percent.
    cfg.reverbType = rType < 0.34 ? 0 : (rType < 0.56 ? 1 : (rType < 0.8 ? 2 : 3));
    cfg.delayCentred = l.next() < 0.4 ? 1 : 0;
    cfg.delayToneHz = (float)delayToneTable[pickIndex(l.next(), 6)];
    // In 35 percent of cases this replaces the delay time already in cfg, so the studio layer has
    // to run first.
    if (l.next() < 0.35)
        cfg.delayBeats = colourDelayBeats[pickIndex(l.next(), 4)];
    cfg.toneHz = (float)toneTable[pickIndex(l.next(), 6)];
    const double rDriveA = l.next();
    const double rDriveB = l.next();
    // The product leans towards low drive: two draws of 0.5 give 0.95, while the range is 0.4 to
    // 2.6.
    cfg.colourDrive = (float)(0.4 + 2.2 * rDriveA * rDriveB);
    cfg.tiltDb = (float)(9.5 * l.next() - 5.0);
    const double rLowCut = l.next();
    cfg.lowCutHz = rLowCut < 0.7 ? 20.0f : (rLowCut < 0.9 ? 70.0f : 120.0f);
    const double rWidth = l.next();
    // The widest case takes one more draw, which shifts nothing because it is the last of the
    // stream.
    cfg.width = rWidth < 0.2 ? 0.55f : (rWidth < 0.6 ? 1.0f : (float)(1.2 + 0.4 * l.next()));
}

ModeLayerConfig deriveModeLayerConfig(const CubeState& cube, int fxMode) noexcept
{
    const int distance = cube.distance();
    if (distance == 0)
        return {};

    // The buffer has room for a label after the stickers; each layer writes its own there before
    // seeding.
    char stickers[stickerBufferSize];
    cube.stickerString(stickers);
    const double d = distance / 48.0;

    switch (fxMode)
    {
    case modeAfterHours:
    {
        auto w = studioLayer(stickers, d);
        // This call derives the colour layer itself, so it isn't derived again here.
        afterHoursLayer(stickers, w);
        return w;
    }
    case modeVocalTexture:
        return vocalTextureLayer(stickers);
    case modeDrums:
        return drumsLayer(stickers);
    case modeBeatQuorvane:
        return sliceLayer(stickers, false);
    case modeGlitch:
        return sliceLayer(stickers, true);
    default:
    {
        // STUDIO, CHAOS, VOCAL CHAIN, MORE FX and any unknown mode share the studio layer.
        auto w = studioLayer(stickers, d);
        deriveColourLayer(stickers, w);
        return w;
    }
    }
}

} // namespace quorvane
