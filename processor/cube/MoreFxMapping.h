#pragma once

#include "CubeState.h"
#include "MoreFxConfig.h"

namespace quorvane
{

// The MORE FX engine's configuration for a cube position: one lead, up to two companions and a parameter set
// for every effect. The solved cube gives the defaults. Pure and allocation-free.
MoreFxConfig deriveMoreFxConfig(const CubeState& cube) noexcept;

} // namespace quorvane
