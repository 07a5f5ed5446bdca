/*
 * Turns a sample's smoothed peak above the threshold into a gain cut, then adds make-up; envelope
 * carries over between calls.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane::vox
{

// Peak-following compressor whose make-up gain applies at every level.
struct VoxCompressor
{
    float attack = 0.0f, release = 0.0f, envelope = 0.0f;
    float thresholdDb = -20.0f, ratio = 3.0f, makeupDb = 0.0f, gainDb = 0.0f;

    float process(float x) noexcept
    {
        const float a = std::abs(x);
        envelope = a + (envelope - a) * (a > envelope ? attack : release);
        const float levelDb = 20.0f * std::log10(envelope + 1e-9f);
        // With threshold -20, ratio 3 and a level of -8 dB, the cut is -12 * 2/3 = -8 dB.
        gainDb = std::min(0.0f, (thresholdDb - levelDb) * (1.0f - 1.0f / ratio));
        return x * std::pow(10.0f, (gainDb + makeupDb) / 20.0f);
    }
};

} // namespace quorvane::vox
