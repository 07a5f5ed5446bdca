#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane::vox
{

// tanh(x) as an odd rational function on [-7.9, 7.9], beyond which tanh is 1 to float precision: within
// 4e-7 of std::tanh everywhere and a few units in the last place, without the library call, so loops of it
// vectorise. Below 0.0004, x itself, as tanh's float is there.
inline float rationalTanh(float x) noexcept
{
    const float c = std::clamp(x, -7.90531110763549805f, 7.90531110763549805f);
    const float x2 = c * c;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return std::abs(x) < 0.0004f ? x : p * c / q;
}

} // namespace quorvane::vox
