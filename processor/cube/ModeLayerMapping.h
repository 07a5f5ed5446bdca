#pragma once

#include "CubeState.h"
#include "ModeLayerConfig.h"

namespace quorvane
{

// The mode-layer engine's configuration for a cube position in an FX mode (0 STUDIO .. 8 MORE FX; any other
// value is treated as STUDIO). The solved cube gives the defaults in every mode. Pure and allocation-free.
ModeLayerConfig deriveModeLayerConfig(const CubeState& cube, int fxMode) noexcept;

// Fills the colour fields of cfg. stickerBuffer holds the 54 sticker characters with stickerLabelRoom bytes
// to spare after them; the colour stream's label is written there.
void deriveColourLayer(char* stickerBuffer, ModeLayerConfig& cfg) noexcept;

} // namespace quorvane
