/*
 * Adds tape colour and a drifting pitch and level, in place, to blocks of one or two channels. The
 * tape stage filters each sample, bends it with a biased tanh, removes the offset, filters again
 * and blends with the dry input; the drift stage writes samples into a ring per channel and reads
 * them back at a wandering delay. Both work on local copies of the member state and store them
 * back after the block. The stereo SSE2 branches repeat the scalar formulas, so a change to one
 * needs the same change in the other.
 */
#include "MixRack.h"

#include "RackBiquadPair.h"
#include "RackMath.h"
#include "RackMathPair.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quorvane::mix
{

namespace
{
constexpr float offBelow = 1e-4f;
} // namespace

void MixRack::tape(float* const* ch, int nc, int n) noexcept
{
    // Both ends of the ramp must be off: a fade-out already has a target of zero but still needs
    // processing.
    if (tapeRamp.getCurrent() < offBelow && tapeRamp.getTarget() < offBelow)
        return;

    const float target = tapeRamp.getTarget();
    // The filters follow the ramp's target, not each sample. Comparing with the last designed
    // target lets small moves add up until they pass 0.005.
    if (std::abs(target - lastTapeTarget) > 0.005f)
    {
        for (int c = 0; c < 2; ++c)
        {
            // Slots 2 + c, 4 + c and 6 + c hold channel c's head bump, low-pass and high-pass. The
            // low-pass moves down with the amount: target 0.5 gives 20000 - 6250 = 13750 Hz.
            makeBiquad(filters[(size_t)(2 + c)], 2, std::min(75.0, 0.45 * sampleRate), 1.0, 1.8 * target);
            makeBiquad(filters[(size_t)(4 + c)], 0, 20000.0 - 12500.0 * target, 0.6, 0.0);
            makeBiquad(filters[(size_t)(6 + c)], 1, 22.0, 0.6, 0.0);
        }
        lastTapeTarget = target;
    }

    // The state in locals: the output's float stores could alias the members, which would then be read
    // again from memory every sample.
    LinearRamp ramp = tapeRamp;
    // Laid out as the DC blocker's previous input and previous output for the left channel, then
    // the same two for the right.
    auto dc = tapeDc;
    RackBiquad headBump[2] = {filters[2], filters[3]}, lowPass[2] = {filters[4], filters[5]};
    RackBiquad highPass[2] = {filters[6], filters[7]};
    // Starts at -1 so that the first amount from 0 upwards forces the offset to be computed.
    float offFor = -1.0f;
    double off = 0.0;
    int i = 0;
#if defined(__SSE2__)
    if (nc == 2)
    {
        RackBiquadPair bumpPair(headBump[0], headBump[1]), lowPair(lowPass[0], lowPass[1]);
        RackBiquadPair highPair(highPass[0], highPass[1]);
        // _mm_set_pd takes the high lane first, so the left channel sits in the low lane and the
        // right in the high one.
        __m128d dcPrev = _mm_set_pd(dc[2], dc[0]), dcOut = _mm_set_pd(dc[3], dc[1]);
        for (; i < n; ++i)
        {
            const float d = ramp.next();
            // e is the ceiling of the tanh, 1.3 at amount 0 and 0.28 at 1. Dividing by e before
            // the curve and multiplying after it leaves quiet signals near unity gain.
            const double e = 1.3 - 1.02 * d;
            const double bias = 0.03 * d;
            if (d != offFor)
            {
                // This is what the shaper gives for silence; subtracting it keeps the bias from
                // adding a constant. At d = 1, tanh(0.03 / 0.28) * 0.28 is about 0.0299.
                off = rackmath::tanh(bias / e) * e;
                offFor = d;
            }
            const double makeUp = 1.0 + 0.32 * d, perE = 1.0 / e;
            const float wet = std::min(4.0f * d, 1.0f);
            const float xL = ch[0][i], xR = ch[1][i];
            const __m128d u = highPair.run(bumpPair.run(_mm_set_pd((double)xR, (double)xL)));
            const __m128d y =
                rackmath::tanhPair(_mm_mul_pd(_mm_add_pd(u, _mm_set1_pd(bias)), _mm_set1_pd(perE)));
            const __m128d v = _mm_sub_pd(_mm_mul_pd(y, _mm_set1_pd(e)), _mm_set1_pd(off));
            // The difference removes constant offset, and 0.9995 puts the corner near 3.8 Hz at 48
            // kHz. dcPrev may be replaced only after this line has read it.
            dcOut = _mm_add_pd(_mm_sub_pd(v, dcPrev), _mm_mul_pd(_mm_set1_pd(0.9995), dcOut));
            dcPrev = v;
            double shaped[2];
            _mm_storeu_pd(shaped, _mm_mul_pd(lowPair.run(dcOut), _mm_set1_pd(makeUp)));
            ch[0][i] = xL + ((float)shaped[0] - xL) * wet;
            ch[1][i] = xR + ((float)shaped[1] - xR) * wet;
        }
        // The pairs carry the running filter state, so it must return to the single filters before
        // the common write-back below.
        bumpPair.store(headBump[0], headBump[1]);
        lowPair.store(lowPass[0], lowPass[1]);
        highPair.store(highPass[0], highPass[1]);
        _mm_storel_pd(&dc[0], dcPrev);
        _mm_storeh_pd(&dc[2], dcPrev);
        _mm_storel_pd(&dc[1], dcOut);
        _mm_storeh_pd(&dc[3], dcOut);
    }
#endif
    // After the stereo branch i is already n and this loop does nothing; it handles mono, and
    // stereo without SSE2.
    for (; i < n; ++i)
    {
        const float d = ramp.next();
        const double e = 1.3 - 1.02 * d;
        const double bias = 0.03 * d;
        if (d != offFor) // the bias offset only moves while the amount ramps
        {
            off = rackmath::tanh(bias / e) * e;
            offFor = d;
        }
        const double makeUp = 1.0 + 0.32 * d, perE = 1.0 / e;
        // Fully wet from amount 0.25 up. Below that the dry signal takes over gradually, so the
        // effect reaches zero without a step.
        const float wet = std::min(4.0f * d, 1.0f);
        for (int c = 0; c < nc; ++c)
        {
            const float x = ch[c][i];
            const double u = highPass[c].run(headBump[c].run(x));
            const double v = rackmath::tanh((u + bias) * perE) * e - off;
            double& prev = dc[(size_t)(2 * c)];
            double& out = dc[(size_t)(2 * c + 1)];
            out = v - prev + 0.9995 * out;
            prev = v;
            const double shaped = lowPass[c].run(out);
            ch[c][i] = x + ((float)(shaped * makeUp) - x) * wet;
        }
    }
    tapeRamp = ramp;
    tapeDc = dc;
    for (size_t c = 0; c < 2; ++c)
    {
        filters[2 + c] = headBump[c];
        filters[4 + c] = lowPass[c];
        filters[6 + c] = highPass[c];
    }
}

void MixRack::drift(float* const* ch, int nc, int n) noexcept
{
    // The read point lags by base even at amount 0, so a separate gate crossfades between dry and
    // delayed sound instead of jumping.
    driftGate.setTarget(driftRamp.getTarget() > offBelow ? 1.0f : 0.0f);
    // The gate must have closed as well, or its crossfade would be cut short.
    if (driftRamp.getCurrent() < offBelow && driftRamp.getTarget() < offBelow && !driftGate.isRamping() &&
        driftGate.getCurrent() <= 0.0f)
    {
        feedDriftRings(ch, nc, n); // the ring stays current, so switching drift on plays no old audio
        return;
    }

    const double fs = sampleRate;
    // Depths in samples: at 48 kHz flutter is 1.92, wow 105.6 and base 122.08. With m in 0..1 and
    // the wanders within -1..1, the delay stays at or above 0.1 * wow + 4, which leaves room for
    // the interpolation's two samples ahead.
    const float flutter = (float)(4e-5 * fs);
    const float wow = (float)(0.0022 * fs);
    const float base = 1.1f * wow + flutter + 4.0f;
    // Dividing by the sample rate turns rates per second into steps per sample, so the movement
    // keeps its speed at any rate.
    const float rates[4] = {(float)(0.45 / fs), (float)(6.5 / fs), (float)(0.3 / fs), (float)(0.37 / fs)};
    // The state in locals: the output's float stores could alias the members, which would then be read
    // again from memory every sample.
    LinearRamp ramp = driftRamp, gate = driftGate;
    auto wander = noise;
    int pos = driftPos;
    float* const rings[2] = {driftRing[0].data(), driftRing[1].data()};
    // The mask wraps negative indices too, -3 becoming driftRingSize - 3, which requires a
    // power-of-two ring size.
    constexpr int mask = driftRingSize - 1;

    for (int i = 0; i < n; ++i)
    {
        const float m = ramp.next();
        const float t = gate.next();
        // The wanders advance once per sample, not per channel, so both sides share one movement
        // and only S pulls them apart.
        const float W = wander[0].advance(rates[0]);
        const float F = wander[1].advance(rates[1]);
        const float L = wander[2].advance(rates[2]);
        const float S = wander[3].advance(rates[3]);
        const float gain = rackmath::dbToGain(0.45f * m * L);
#if defined(__SSE2__)
        if (nc == 2)
        {
            // Both channels' reads side by side, each lane in the scalar order below. The reads lie
            // more than 4 samples behind the write, so both writes may come first.
            const float xL = ch[0][i], xR = ch[1][i];
            rings[0][(size_t)pos] = xL;
            rings[1][(size_t)pos] = xR;
            const __m128 spread = _mm_setr_ps(0.08f * S, -0.08f * S, 0.0f, 0.0f);
            const __m128 wowPart = _mm_mul_ps(_mm_set1_ps(wow), _mm_add_ps(_mm_set1_ps(0.92f * W), spread));
            const __m128 delay = _mm_add_ps(
                _mm_set1_ps(base), _mm_mul_ps(_mm_set1_ps(m), _mm_add_ps(wowPart, _mm_set1_ps(flutter * F))));
            const __m128 r = _mm_sub_ps(_mm_set1_ps((float)pos), delay);
            const __m128i whole = _mm_cvttps_epi32(r);
            // floor(r): one less where truncation went up.
            const __m128i idx =
                _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), r)));
            // For r = -2.3, truncation gives -2, the comparison adds -1, idx is -3 and f is 0.7.
            const __m128 f = _mm_sub_ps(r, _mm_cvtepi32_ps(idx));
            const int i0 = _mm_cvtsi128_si32(idx), i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(idx, 1));
            const float* const ringL = rings[0];
            const float* const ringR = rings[1];
            const __m128 ym1 =
                _mm_setr_ps(ringL[(size_t)((i0 - 1) & mask)], ringR[(size_t)((i1 - 1) & mask)], 0.0f, 0.0f);
            const __m128 y0 = _mm_setr_ps(ringL[(size_t)(i0 & mask)], ringR[(size_t)(i1 & mask)], 0.0f, 0.0f);
            const __m128 y1 =
                _mm_setr_ps(ringL[(size_t)((i0 + 1) & mask)], ringR[(size_t)((i1 + 1) & mask)], 0.0f, 0.0f);
            const __m128 y2 =
                _mm_setr_ps(ringL[(size_t)((i0 + 2) & mask)], ringR[(size_t)((i1 + 2) & mask)], 0.0f, 0.0f);
            // Catmull-Rom cubic: f = 0 gives y0 and f towards 1 approaches y1, so the output stays
            // continuous when idx steps.
            const __m128 half = _mm_set1_ps(0.5f);
            const __m128 c3 = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y0, y1)),
                                         _mm_mul_ps(half, _mm_sub_ps(y2, ym1)));
            const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(ym1, _mm_mul_ps(_mm_set1_ps(2.5f), y0)),
                                                    _mm_mul_ps(_mm_set1_ps(2.0f), y1)),
                                         _mm_mul_ps(half, y2));
            const __m128 c1 = _mm_mul_ps(_mm_sub_ps(y1, ym1), half);
            const __m128 value = _mm_add_ps(
                y0, _mm_mul_ps(f, _mm_add_ps(c1, _mm_mul_ps(f, _mm_add_ps(c2, _mm_mul_ps(f, c3))))));
            const __m128 x = _mm_setr_ps(xL, xR, 0.0f, 0.0f);
            const __m128 out = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(value, _mm_set1_ps(gain)), _mm_set1_ps(t)),
                                          _mm_mul_ps(_mm_set1_ps(1.0f - t), x));
            alignas(16) float o[4];
            _mm_store_ps(o, out);
            ch[0][i] = o[0];
            ch[1][i] = o[1];
            // continue skips the step at the end of the loop, so the position must advance here.
            pos = (pos + 1) & mask;
            continue;
        }
#endif
        for (int c = 0; c < nc; ++c)
        {
            const float x = ch[c][i];
            float* const ring = rings[c];
            ring[(size_t)pos] = x;
            const float spread = c == 0 ? 0.08f * S : -0.08f * S;
            // With m = 0.5, W = 1 and S = F = 0 at 48 kHz, the delay is 122.08 + 0.5 * 105.6 *
            // 0.92 = 170.66 samples.
            const float delay = base + m * (wow * (0.92f * W + spread) + flutter * F);
            const float r = (float)pos - delay;
            // floor(r) without a library call: r stays within a few ring lengths of 0.
            const int idx = (int)r - ((float)(int)r > r ? 1 : 0);
            const float f = r - (float)idx;
            const float ym1 = ring[(size_t)((idx - 1) & mask)];
            const float y0 = ring[(size_t)(idx & mask)];
            const float y1 = ring[(size_t)((idx + 1) & mask)];
            const float y2 = ring[(size_t)((idx + 2) & mask)];
            const float value =
                y0 + f * ((y1 - ym1) * 0.5f + f * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) +
                                                   f * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
            ch[c][i] = value * gain * t + (1.0f - t) * x;
        }
        // Both rings share one position, so it moves only after the channel loop.
        pos = (pos + 1) & mask;
    }
    driftRamp = ramp;
    driftGate = gate;
    noise = wander;
    driftPos = pos;
}

} // namespace quorvane::mix
