#pragma once

#include "processor/cube/CubeFxConfig.h"
#include "processor/cube/CubeState.h"
#include "processor/cube/ModeLayerConfig.h"
#include "processor/cube/MoreFxConfig.h"

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// What the editor reads of the cube, copied whole under the snapshot lock.
struct CubeSnapshot
{
    CubeState cube;
    CubeFxConfig cubeFxConfig; // including meter edits
    ModeLayerConfig modeLayerConfig;
    MoreFxConfig moreFxConfig;
    int32_t moveCount = 0;
    int32_t historyLength = 0;
    char lastTwistName[8] = {};
};

static_assert(std::is_trivially_copyable_v<CubeSnapshot>);

} // namespace quorvane
