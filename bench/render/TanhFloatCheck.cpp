// Holds the inline tanh to the C library's: every one of the 2^32 floats, with denormals as they are and
// flushed as on the audio thread, through the four-lane, pair and single forms. About five minutes a pass.
//
//   qv_tanh_check      prints the floats that differ (at most ten per pass) and fails when any does
#include "processor/dsp/TanhFloat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

namespace
{

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

bool same(float a, float b)
{
    return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b));
}

uint64_t differences(bool flush)
{
    const unsigned saved = _mm_getcsr();
    if (flush)
        _mm_setcsr(saved | 0x8040u); // flush to zero, denormals are zero
    std::vector<float> in(1u << 16), out(in.size());
    uint64_t count = 0;
    for (uint64_t base = 0; base <= 0xffffffffull; base += in.size())
    {
        for (size_t i = 0; i < in.size(); ++i)
        {
            const auto b = (uint32_t)(base + i);
            std::memcpy(&in[i], &b, sizeof b);
        }
        out = in;
        quorvane::tanhInPlace(out.data(), (int)out.size());
        for (size_t i = 0; i < in.size(); i += 2)
        {
            const float expected[2] = {std::tanh(in[i]), std::tanh(in[i + 1])};
            float pair[2] = {in[i], in[i + 1]};
            quorvane::tanhPair(pair[0], pair[1]);
            for (size_t k = 0; k < 2; ++k)
            {
                const float x = in[i + k];
                if (same(out[i + k], expected[k]) && same(pair[k], expected[k]) &&
                    same(quorvane::tanhFloat(x), expected[k]))
                    continue;
                if (++count <= 10)
                    std::printf("%s: tanh(%a) is %a, the inline forms give %a / %a / %a\n",
                                flush ? "flushed" : "as is", (double)x, (double)expected[k],
                                (double)out[i + k], (double)pair[k], (double)quorvane::tanhFloat(x));
            }
        }
    }
    _mm_setcsr(saved);
    return count;
}

} // namespace

int main()
{
    uint64_t total = 0;
    for (const bool flush : {false, true})
    {
        const uint64_t n = differences(flush);
        std::printf("%s: %llu of 2^32 floats differ\n", flush ? "denormals flushed" : "denormals as they are",
                    (unsigned long long)n);
        total += n;
    }
    return total == 0 ? 0 : 1;
}
