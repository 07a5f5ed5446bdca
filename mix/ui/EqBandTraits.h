#pragma once

#include "mix/dsp/RackSettings.h"
#include "mix/dsp/RackTables.h"

namespace quorvane::mix
{

// What a band's type lets the graph show and edit.
inline bool gainType(int t) noexcept
{
    return t == bell || t == lowShelf || t == highShelf || t == tilt || t == flatTilt;
}
inline bool dynamicType(int t) noexcept
{
    return t == bell || t == lowShelf || t == highShelf || t == tilt;
}
inline bool cutType(int t) noexcept
{
    return t == lowCut || t == highCut;
}
inline bool movesDynamically(const EqBand& b) noexcept
{
    return b.on && b.dynamic && dynamicType(b.type);
}
// The gain the curve shows for a band, scaled by the panel's gain scale (per cent).
inline float displayedGain(const EqBand& b, float gainScale) noexcept
{
    return gainType(b.type) ? b.gainDb * gainScale / 100.0f : 0.0f;
}

} // namespace quorvane::mix
