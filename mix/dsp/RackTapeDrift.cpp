#include "MixRack.h"

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{

namespace
{
constexpr float offBelow = 1e-4f;
} // namespace

void MixRack::tape(float* const* ch, int nc, int n) noexcept
{
    if (tapeRamp.getCurrent() < offBelow && tapeRamp.getTarget() < offBelow)
        return;

    const float target = tapeRamp.getTarget();
    if (std::abs(target - lastTapeTarget) > 0.005f)
    {
        for (int c = 0; c < 2; ++c)
        {
            makeBiquad(filters[(size_t)(2 + c)], 2, std::min(75.0, 0.45 * sampleRate), 1.0, 1.8 * target);
            makeBiquad(filters[(size_t)(4 + c)], 0, 20000.0 - 12500.0 * target, 0.6, 0.0);
            makeBiquad(filters[(size_t)(6 + c)], 1, 22.0, 0.6, 0.0);
        }
        lastTapeTarget = target;
    }

    for (int i = 0; i < n; ++i)
    {
        const float d = tapeRamp.next();
        const double e = 1.3 - 1.02 * d;
        const double bias = 0.03 * d;
        const double off = std::tanh(bias / e) * e;
        const double makeUp = 1.0 + 0.32 * d;
        const float wet = std::min(4.0f * d, 1.0f);
        for (int c = 0; c < nc; ++c)
        {
            const float x = ch[c][i];
            const double u = filters[(size_t)(6 + c)].run(filters[(size_t)(2 + c)].run(x));
            const double v = std::tanh((u + bias) / e) * e - off;
            double& prev = tapeDc[(size_t)(2 * c)];
            double& out = tapeDc[(size_t)(2 * c + 1)];
            out = v - prev + 0.9995 * out;
            prev = v;
            const double shaped = filters[(size_t)(4 + c)].run(out);
            ch[c][i] = x + ((float)(shaped * makeUp) - x) * wet;
        }
    }
}

void MixRack::drift(float* const* ch, int nc, int n) noexcept
{
    driftGate.setTarget(driftRamp.getTarget() > offBelow ? 1.0f : 0.0f);
    if (driftRamp.getCurrent() < offBelow && driftRamp.getTarget() < offBelow && !driftGate.isRamping() &&
        driftGate.getCurrent() <= 0.0f)
    {
        feedDriftRings(ch, nc, n); // the ring stays current, so switching drift on plays no old audio
        return;
    }

    const double fs = sampleRate;
    const float flutter = (float)(4e-5 * fs);
    const float wow = (float)(0.0022 * fs);
    const float base = 1.1f * wow + flutter + 4.0f;
    const float rates[4] = {(float)(0.45 / fs), (float)(6.5 / fs), (float)(0.3 / fs), (float)(0.37 / fs)};
    constexpr int mask = driftRingSize - 1;

    for (int i = 0; i < n; ++i)
    {
        const float m = driftRamp.next();
        const float t = driftGate.next();
        const float W = noise[0].advance(rates[0]);
        const float F = noise[1].advance(rates[1]);
        const float L = noise[2].advance(rates[2]);
        const float S = noise[3].advance(rates[3]);
        const float gain = std::pow(10.0f, 0.45f * m * L / 20.0f);
        for (int c = 0; c < nc; ++c)
        {
            const float x = ch[c][i];
            auto& ring = driftRing[c];
            ring[(size_t)driftPos] = x;
            const float spread = c == 0 ? 0.08f * S : -0.08f * S;
            const float delay = base + m * (wow * (0.92f * W + spread) + flutter * F);
            const float r = (float)driftPos - delay;
            const float fl = std::floor(r);
            const int idx = (int)fl;
            const float f = r - fl;
            const float ym1 = ring[(size_t)((idx - 1) & mask)];
            const float y0 = ring[(size_t)(idx & mask)];
            const float y1 = ring[(size_t)((idx + 1) & mask)];
            const float y2 = ring[(size_t)((idx + 2) & mask)];
            const float value =
                y0 + f * ((y1 - ym1) * 0.5f + f * ((ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2) +
                                                   f * (1.5f * (y0 - y1) + 0.5f * (y2 - ym1))));
            ch[c][i] = value * gain * t + (1.0f - t) * x;
        }
        driftPos = (driftPos + 1) & mask;
    }
}

} // namespace quorvane::mix
