#pragma once

#include "CubeFxConfig.h"
#include "CubeState.h"

namespace quorvane
{

// The 10-effect engine's configuration for a cube position; the solved cube gives the defaults.
// Pure and allocation-free, so it runs on the audio thread after every twist.
CubeFxConfig deriveCubeFxConfig(const CubeState& cube) noexcept;

} // namespace quorvane
