#pragma once

#include <array>
#include <cstdint>

namespace quorvane::mix
{

inline constexpr int numEqBands = 24;

// One equaliser band, in the units of its parameters.
struct EqBand
{
    bool on = false;
    int32_t type = 0;
    float freqHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    int32_t slope = 1;
    int32_t stereo = 0;
    bool dynamic = false;
    float rangeDb = -6.0f;
    float thresholdDb = -30.0f;
};

struct EqSettings
{
    int32_t model = 0;
    std::array<EqBand, numEqBands> bands{};
    bool autoGain = false;
    float outputDb = 0.0f;
    int32_t soloBand = -1;
    float gainScale = 100.0f;
    int32_t phaseMode = 0;
    int32_t resolution = 1;
    float dynAttackMs = 10.0f;
    float dynReleaseMs = 150.0f;

    // True when a FIR kernel designed for one would serve the other: the level detectors, their
    // timing and the output gain change no kernel.
    bool sameDesign(const EqSettings& other) const noexcept;
    // True when every field holds the same bits (a signed zero or a NaN payload counts as a change).
    bool identical(const EqSettings& other) const noexcept;
};

// The whole rack setting, rebuilt from the parameters before every chunk.
struct RackSettings
{
    bool rackOn = false;
    EqSettings eq{};
    int32_t compType = 0;
    float compAmount = 40.0f;
    float compSpeed = 50.0f;
    float compMix = 100.0f;
    float tape = 0.0f;
    float drift = 0.0f;
    int32_t order = 0;
};

} // namespace quorvane::mix
