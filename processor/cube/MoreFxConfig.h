#pragma once

#include "FxSlot.h"

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// Effect indices of the MORE FX engine; the names are also the meter labels.
enum MoreFxEffect : int
{
    mfxPump = 0,
    mfxSwirl = 1,
    mfxSweep = 2,
    mfxPan = 3,
    mfxVinyl = 4,
    mfxRadio = 5,
    mfxDirt = 6,
    mfxGateVerb = 7,
    mfxSwell = 8,
    mfxShimmer = 9,
    mfxSub = 10,
    mfxPunch = 11,
    mfxResonate = 12,
    mfxHarmony = 13,
    mfxRobot = 14,
    mfxBlur = 15,
    mfxChop = 16,
    mfxTime = 17,
    mfxChops = 18,
    numMoreFxEffects = 19
};

inline constexpr const char* moreFxEffectNames[numMoreFxEffects] = {
    "PUMP", "SWIRL", "SWEEP",    "PAN",     "VINYL", "RADIO", "DIRT", "GATE VERB", "SWELL", "SHIMMER",
    "SUB",  "PUNCH", "RESONATE", "HARMONY", "ROBOT", "BLUR",  "CHOP", "TIME",      "CHOPS"};

// GATE VERB, SWELL, SHIMMER and BLUR: at most one of them is on at a time.
constexpr bool isSpaceEffect(int index) noexcept
{
    return index == mfxGateVerb || index == mfxSwell || index == mfxShimmer || index == mfxBlur;
}

// Configuration of the MORE FX engine derived from a cube position; a parameter set for every effect.
struct MoreFxConfig
{
    FxSlot slots[numMoreFxEffects] = {};
    int32_t lead = -1;
    int32_t pumpRate = 1;
    float pumpCurve = 0.5f;
    int32_t swirlKind = 0;
    int32_t swirlPeriodBeats = 4;
    float swirlFeedback = 0.3f;
    int32_t sweepBars = 2;
    int32_t sweepKind = 0;
    float sweepResonance = 1.0f;
    bool sweepInverted = false;
    int32_t panRate = 2;
    int32_t panShape = 0;
    bool panSquareWave = false;
    float vinylCrackle = 0.5f;
    float vinylWow = 0.5f;
    float vinylToneHz = 8000.0f;
    int32_t radioBand = 0;
    float radioDrive = 0.3f;
    int32_t dirtType = 0;
    float dirtToneHz = 6000.0f;
    int32_t gateLength = 1;
    float gateVerbPreDelay = 0.0f;
    int32_t swellBeats = 1;
    float swellTone = 0.5f;
    float shimmerMix = 0.4f;
    bool shimmerFifth = false;
    float subDrive = 0.5f;
    float punchAttack = 0.5f;
    float punchSustain = 0.0f;
    int32_t resonateChord = 0;
    float resonateFeedback = 0.5f;
    float resonateTone = 0.5f;
    int32_t harmonyMode = 0;
    float harmonySpread = 0.5f;
    int32_t robotOctave = 0;
    int32_t robotCarrier = 0;
    float blurSize = 0.5f;
    int32_t blurFreezeBeats = 0;
    uint8_t chopLevels[16] = {};
    int32_t chopMode = 0;
    float chopSmooth = 0.3f;
    float chopDecay = 0.0f;
    uint8_t timeFills[16] = {};
    bool timeOddBarsOnly = false;
    uint8_t chopsOrder[16] = {}; // 255 = silent step
    int8_t chopsPitch[16] = {};
    int32_t chopsGrid = 2;
    float chopsReverbSend = 0.5f;
    float chopsLofi = 0.5f;
};

static_assert(std::is_trivially_copyable_v<MoreFxConfig>);

} // namespace quorvane
