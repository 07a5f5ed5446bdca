#include "FdnReverb.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
// Prime line lengths at 44.1 kHz.
constexpr int baseLengths[FdnReverb::numLines] = {1031, 1327, 1523, 1801, 2053, 2399, 2803, 3203};
constexpr double baseRate = 44100.0;
constexpr float hadamardScale = 0.35355338f; // 1 / sqrt(8) keeps the mix lossless
constexpr float inputScale = 0.5f;

// Unnormalised 8-point Walsh-Hadamard transform in natural order.
void hadamard(std::array<float, FdnReverb::numLines>& h) noexcept
{
    for (size_t span = 1; span < h.size(); span *= 2)
        for (size_t start = 0; start < h.size(); start += 2 * span)
            for (size_t i = start; i < start + span; ++i)
            {
                const float a = h[i];
                const float b = h[i + span];
                h[i] = a + b;
                h[i + span] = a - b;
            }
}
} // namespace

void FdnReverb::prepare(double newSampleRate, double decaySeconds, double dampingHz, float newOutputGain)
{
    sampleRate = newSampleRate;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // A rate far below 44.1 kHz still gets one sample per line, so the indexing stays valid.
        lengths[i] = std::max(1, (int32_t)(baseLengths[i] * sampleRate / baseRate));
        lines[i].assign((size_t)lengths[i], 0.0f);
        positions[i] = 0;
        dampState[i] = 0.0f;
    }
    retune(decaySeconds, dampingHz, newOutputGain);
}

void FdnReverb::retune(double decaySeconds, double dampingHz, float newOutputGain) noexcept
{
    outputGain = newOutputGain;
    const auto d = (float)std::exp(-2.0 * 3.141592653589793 * dampingHz / sampleRate);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        damping[i] = d;
        lineGains[i] = (float)std::pow(10.0, -3.0 * lengths[i] / (decaySeconds * sampleRate));
    }
}

void FdnReverb::process(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (lines[0].empty())
    {
        // Never prepared: an empty network has no output.
        std::fill(left, left + numSamples, 0.0f);
        std::fill(right, right + numSamples, 0.0f);
        return;
    }

    std::array<float, numLines> y{};
    std::array<float, numLines> h{};
    for (int j = 0; j < numSamples; ++j)
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = lines[i][(size_t)positions[i]];

        h = y;
        hadamard(h);

        const float inL = left[j];
        const float inR = right[j];
        for (size_t i = 0; i < h.size(); ++i)
        {
            const float v = h[i] * hadamardScale * lineGains[i];
            dampState[i] = v + damping[i] * (dampState[i] - v);
            lines[i][(size_t)positions[i]] = dampState[i] + inputScale * ((i & 1) == 0 ? inL : inR);
            if (++positions[i] >= lengths[i])
                positions[i] = 0;
        }

        left[j] = (y[0] + y[2] + y[4] + y[6]) * outputGain;
        right[j] = (y[1] + y[3] + y[5] + y[7]) * outputGain;
    }
}

void FdnReverb::clear() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    dampState.fill(0.0f);
}

} // namespace quorvane
