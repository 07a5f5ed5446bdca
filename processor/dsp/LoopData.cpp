/*
 * Falls back to the default tempo and length when the stored ones are unusable, leaving the fields
 * unchanged.
 */
#include "LoopData.h"

#include <cmath>

namespace quorvane
{

double LoopData::playbackBpm() const noexcept
{
    return std::isfinite(bpm) && bpm > 0.0 ? bpm : defaultBpm;
}

int32_t LoopData::playbackBars() const noexcept
{
    return bars > 0 ? bars : defaultBars;
}

std::shared_ptr<LoopData> makeLoopData()
{
    return std::make_shared<LoopData>();
}

} // namespace quorvane
