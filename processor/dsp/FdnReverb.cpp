/*
 * Runs an eight-line feedback delay network over a stereo chunk in place. prepare sizes the lines
 * and then calls retune, which derives each line's gain from its length. For each sample, process
 * reads all eight lines, mixes them, applies gain and damping, adds the input and writes the
 * result back into the slots just read. Read positions and damping state carry over from one chunk
 * to the next, so the tail continues across calls. The SSE2 path and the plain loop keep the same
 * state.
 */
#include "FdnReverb.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quorvane
{

namespace
{
// Prime line lengths at 44.1 kHz.
constexpr int baseLengths[FdnReverb::numLines] = {1031, 1327, 1523, 1801, 2053, 2399, 2803, 3203};
constexpr double baseRate = 44100.0;
constexpr float hadamardScale = 0.35355338f; // 1 / sqrt(8) keeps the mix lossless
constexpr float inputScale = 0.5f;

#if !defined(__SSE2__)
// Unnormalised 8-point Walsh-Hadamard transform in natural order.
void hadamard(std::array<float, FdnReverb::numLines>& h) noexcept
{
    // The passes pair entries 1, 2 and 4 apart, so every output depends on every input. A lone 1
    // in h[0] becomes 1 in all eight entries, hence the scale by 1 / sqrt(8) afterwards.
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
#endif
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
    // Comes last because retune reads the rate and lengths set above.
    retune(decaySeconds, dampingHz, newOutputGain);
}

void FdnReverb::retune(double decaySeconds, double dampingHz, float newOutputGain) noexcept
{
    outputGain = newOutputGain;
    // One-pole coefficient: a lower corner gives a d nearer 1 and a darker tail. A 4410 Hz corner
    // at 44.1 kHz gives exp(-0.628), about 0.53.
    const auto d = (float)std::exp(-2.0 * 3.141592653589793 * dampingHz / sampleRate);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        damping[i] = d;
        // Makes the loop fall by 60 dB in decaySeconds, damping aside. With 1031 samples, 2 s and
        // 44.1 kHz the exponent is -0.035 and the gain about 0.922; longer lines get smaller
        // gains, so all decay at one pace.
        lineGains[i] = (float)std::pow(10.0, -3.0 * lengths[i] / (decaySeconds * sampleRate));
    }
}

void FdnReverb::process(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    // prepare gives every line at least one sample, so checking one line is enough.
    if (lines[0].empty())
    {
        // Never prepared: an empty network has no output.
        std::fill(left, left + numSamples, 0.0f);
        std::fill(right, right + numSamples, 0.0f);
        return;
    }

#if defined(__SSE2__)
    // The eight lines in two registers: each butterfly of the transform, each gain, the damping and the
    // feed are the same operations in the same order as in the plain loop below, lane by lane.
    float* data[numLines];
    for (size_t i = 0; i < lines.size(); ++i)
        data[i] = lines[i].data();
    const __m128 scale = _mm_set1_ps(hadamardScale), half = _mm_set1_ps(inputScale);
    const __m128 gainLo = _mm_loadu_ps(lineGains.data()), gainHi = _mm_loadu_ps(lineGains.data() + 4);
    const __m128 dampLo = _mm_loadu_ps(damping.data()), dampHi = _mm_loadu_ps(damping.data() + 4);
    __m128 stateLo = _mm_loadu_ps(dampState.data()), stateHi = _mm_loadu_ps(dampState.data() + 4);
    // _mm_set_epi32 takes the highest lane first, so this mask selects lanes 1 and 3.
    const __m128 oddLanes = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
    // h[i] = a + b, h[i + 1] = a - b over the pairs (0, 1) and (2, 3): b + a is a + b to the bit.
    const auto pairs = [oddLanes](__m128 x)
    {
        // For x = (1, 2, 3, 4) swapped is (2, 1, 4, 3), and the result is (3, -1, 7, -1).
        const __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 sum = _mm_add_ps(x, swapped), difference = _mm_sub_ps(swapped, x);
        return _mm_or_ps(_mm_andnot_ps(oddLanes, sum), _mm_and_ps(oddLanes, difference));
    };
    // The pairs (0, 2) and (1, 3).
    const auto halves = [](__m128 x)
    {
        // Continuing with (3, -1, 7, -1): the sums fill lanes 0 and 1, the differences lanes 2 and
        // 3, giving (10, -2, -4, 0).
        const __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2));
        return _mm_shuffle_ps(_mm_add_ps(x, swapped), _mm_sub_ps(swapped, x), _MM_SHUFFLE(3, 2, 1, 0));
    };
    auto pos = positions;
    for (int j = 0; j < numSamples; ++j)
    {
        alignas(16) float y[numLines];
        for (size_t i = 0; i < (size_t)numLines; ++i)
            y[i] = data[i][pos[i]];
        const __m128 lo = halves(pairs(_mm_load_ps(y))), hi = halves(pairs(_mm_load_ps(y + 4)));
        // The last butterfly, span 4, pairs the two registers lane by lane.
        const __m128 hLo = _mm_add_ps(lo, hi), hHi = _mm_sub_ps(lo, hi);
        const __m128 vLo = _mm_mul_ps(_mm_mul_ps(hLo, scale), gainLo);
        const __m128 vHi = _mm_mul_ps(_mm_mul_ps(hHi, scale), gainHi);
        stateLo = _mm_add_ps(vLo, _mm_mul_ps(dampLo, _mm_sub_ps(stateLo, vLo)));
        stateHi = _mm_add_ps(vHi, _mm_mul_ps(dampHi, _mm_sub_ps(stateHi, vHi)));
        const __m128 feed = _mm_mul_ps(half, _mm_setr_ps(left[j], right[j], left[j], right[j]));
        alignas(16) float w[numLines];
        _mm_store_ps(w, _mm_add_ps(stateLo, feed));
        _mm_store_ps(w + 4, _mm_add_ps(stateHi, feed));
        for (size_t i = 0; i < (size_t)numLines; ++i)
        {
            // Overwriting the slot just read makes the delay exactly lengths[i] samples.
            data[i][pos[i]] = w[i];
            if (++pos[i] >= lengths[i])
                pos[i] = 0;
        }
        // The output taps the lines before the mix; left[j] may be overwritten now because feed
        // already holds the input.
        left[j] = (y[0] + y[2] + y[4] + y[6]) * outputGain;
        right[j] = (y[1] + y[3] + y[5] + y[7]) * outputGain;
    }
    positions = pos;
    _mm_storeu_ps(dampState.data(), stateLo);
    _mm_storeu_ps(dampState.data() + 4, stateHi);
#else
    std::array<float, numLines> y{};
    std::array<float, numLines> h{};
    for (int j = 0; j < numSamples; ++j)
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = lines[i][(size_t)positions[i]];

        // The transform works in place, so y must stay intact for the output taps.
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
#endif
}

void FdnReverb::clear() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    // The positions can stay: in all-zero lines the starting slot makes no difference.
    dampState.fill(0.0f);
}

} // namespace quorvane
