/*
 * Holds the settings that the mode-layer mapping fills in for a cube position and FX mode. The
 * mapping starts from these defaults and each mode overwrites just some of them, so a default is
 * also what a mode leaves when it doesn't set a field. With the defaults alone, as for a solved
 * cube, no stage is on.
 */
#pragma once

#include "CubeFxConfig.h"

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// Stages of the mode-layer engine, by index.
enum ModeLayerStage : int
{
    stageTape = 0,
    stageReel = 1,
    stageDelay = 2,
    stageReverb = 3,
    stageTapeStop = 4,
    stageMuffle = 5,
    stagePitch = 6,
    stageVox = 7,
    stageDrums = 8,
    stageSlice = 9,
    numModeLayerStages = 10
};

// The names are looked up by stage index, so their order must match the enum.
inline constexpr const char* modeLayerStageNames[numModeLayerStages] = {
    "TAPE", "REEL", "DELAY", "REVERB", "TAPE STOP", "MUFFLE", "PITCH", "VOX", "DRUMS", "SLICE"};

// Configuration of the mode-layer engine for one cube position and FX mode.
struct ModeLayerConfig
{
    bool stages[numModeLayerStages] = {};
    float tapeAmount = 0.7f;
    double delayBeats = 0.75;
    float delayFeedback = 0.45f;
    float delayMix = 0.5f;
    float reverbMix = 0.4f;
    int32_t cycleBars = 1;
    double cycleBeats = 1.0;
    bool allowFx[numCubeFxEffects] = {}; // which 10-effect engine effects the mode lets through
    float muffleHz = 1400.0f;
    float muffleDepth = 1.0f;
    int32_t muffleMode = 0;
    float pitchSemitones = -5.0f;
    float pitchLevel = 0.6f;
    float voxToneHz = 900.0f;
    float voxLowHz = 85.0f;
    float voxDrive = 1.3f;
    float voxAmount = 0.4f;
    float voxMix = 0.25f;
    float drumLevels[6] = {};
    int32_t drumMain = 0;
    int32_t drumVariant = 0;
    // Two patterns of 16 steps; the mapping writes 0 for a step without a move and 1 to 8
    // otherwise.
    uint8_t sliceMoves[2][16] = {};
    uint8_t sliceOffsets[2][16] = {};
    int32_t glitch = 0;
    // Set when the colour layer has been derived; without it, fields such as toneHz and tiltDb
    // keep their defaults.
    bool colourOn = false;
    int32_t reverbType = 0;
    int32_t delayCentred = 0;
    float delayToneHz = 3000.0f;
    float toneHz = 9000.0f;
    float colourDrive = 1.0f;
    float tiltDb = 0.0f;
    float lowCutHz = 20.0f;
    float width = 1.0f;
};

static_assert(std::is_trivially_copyable_v<ModeLayerConfig>);

} // namespace quorvane
