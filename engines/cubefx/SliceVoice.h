#pragma once

#include <cstdint>

namespace quorvane
{

// One slice of the 10-effect engine's input history played back as a grain, slice or event.
struct SliceVoice
{
    enum Kind : int32_t
    {
        spray = 0,
        freeze = 1,
        stutter = 2,
        event = 3 // WARP or REVERSE
    };
    enum Envelope : int32_t
    {
        linearFades = 0,  // fades in and out over max(fade, 1) samples
        sliceFades = 1,   // fades in and out over fade samples
        swell = 2,        // exponential swell 0.08 -> 1.15, then a linear fade
        holdThenFade = 3, // fade in, hold, fade out over the last 30 %
    };

    bool active = false;
    int32_t kind = spray;
    int64_t start = 0;
    int32_t length = 0;
    int32_t age = 0;
    double readPos = 0.0;
    double rate = 1.0;
    double endRate = 1.0;
    double glideSamples = 0.0;
    bool reverse = false;
    bool glide = false;
    float gain = 1.0f;
    float fade = 1.0f;
    float pan = 0.0f;
    int32_t envelope = linearFades;
    float leftToLeft = 1.0f, rightToLeft = 0.0f, rightToRight = 1.0f, leftToRight = 0.0f;
};

} // namespace quorvane
