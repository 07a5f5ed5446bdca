#pragma once

#include "FxSlot.h"

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// Effect indices of the 10-effect engine; the names are also the meter labels.
enum CubeFxEffect : int
{
    fxCrush = 0,
    fxFold = 1,
    fxStutter = 2,
    fxPressure = 3,
    fxCrystal = 4,
    fxFreeze = 5,
    fxSpray = 6,
    fxDrift = 7,
    fxWarp = 8,
    fxReverse = 9,
    numCubeFxEffects = 10
};

inline constexpr const char* cubeFxEffectNames[numCubeFxEffects] = {
    "CRUSH", "FOLD", "STUTTER", "PRESSURE", "CRYSTAL", "FREEZE", "SPRAY", "DRIFT", "WARP", "REVERSE"};

// Configuration of the 10-effect engine derived from a cube position; the defaults are the solved cube's.
struct CubeFxConfig
{
    FxSlot slots[numCubeFxEffects] = {};
    int32_t distance = 0;
    double splitHz = 180.0;
    double splitUpOctaves = 3.0;
    double splitDownOctaves = 2.0;
    double bandBleed = 0.0; // percent; the engine uses value / 100 * 0.8
    double sprayRates[3] = {1.0, 2.0, 0.5};
    double reverseChance = 0.2;
    double freezeRate = 1.0;
    int32_t stutterSteps[16] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    int32_t warpSteps[16] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    int32_t warpLengthShift = 0;
    char code[10] = {'C', 'L', 'E', 'A', 'N', 0, 0, 0, 0, 0};
};

static_assert(std::is_trivially_copyable_v<CubeFxConfig>);

} // namespace quorvane
