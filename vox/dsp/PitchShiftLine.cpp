/*
 * Shifts pitch by reading a ring at a moving delay through two taps half a window apart. Their
 * sin² weights add up to 1, and each tap jumps back across the window while its own weight is near
 * zero. prepare() sizes the ring and must run before process().
 */
#include "PitchShiftLine.h"

#include "DelayLine.h"
#include "processor/dsp/SineSeries.h"

#include <algorithm>
#include <cmath>

namespace quorvane::vox
{

namespace
{

bool nearEdge(double phase) noexcept
{
    return phase < 0.03 || phase > 0.97;
}

// fmod(x, 1) without the library call where x lies in [0, 2), as the phases here do: there x - 1 is exact.
double fractionOf(double x) noexcept
{
    if (x >= 0.0 && x < 2.0)
        return x >= 1.0 ? x - 1.0 : x;
    return std::fmod(x, 1.0);
}
} // namespace

void PitchShiftLine::prepare(double sampleRate, double windowMs)
{
    window = baseWindow = sampleRate * windowMs * 0.001;
    int length = 1;
    while (length < 2 * (int)window + 12)
        length *= 2;
    ring.assign((size_t)length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
    phase = 0.0;
    targetWindow = 0.0;
}

void PitchShiftLine::clear() noexcept
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    phase = 0.0;
    window = baseWindow;
}

float PitchShiftLine::process(float x) noexcept
{
    ring[(size_t)writeIndex] = x;
    writeIndex = (writeIndex + 1) & mask;

    if (syncWindow.load(std::memory_order_relaxed) && targetWindow > 16.0 &&
        std::abs(targetWindow - window) > 0.5)
    {
        const double a = phase;
        const double b = fractionOf(phase + 0.5);
        bool switchedAtB = false;
        if (nearEdge(b) && armB)
        {
            armB = false;
            // Tap B is almost silent here, so the window can change while tap A keeps its delay:
            // window 1000, phase 0.5 and target 800 give phase 0.625, still 500 samples.
            phase = std::min(0.999, window * a / targetWindow);
            window = targetWindow;
            switchedAtB = true;
        }
        else if (nearEdge(a) && armA)
        {
            phase = fractionOf(std::min(0.999, window * b / targetWindow) + 0.5);
            window = targetWindow;
            armA = false;
        }
        if (!switchedAtB && !nearEdge(b))
            armB = true;
        if (!nearEdge(a))
            armA = true;
    }

    // The delay changes by 1 - ratio per sample, so the read position advances by ratio. At ratio
    // 2 the phase falls, and the floor below wraps it back into 0 .. 1.
    phase += (1.0 - (double)ratio) / window;
    phase -= std::floor(phase);
    const double b = fractionOf(phase + 0.5);

    const float tapA = DelayLine::readRing(ring.data(), mask, writeIndex, window * phase + 1.0);
    const float tapB = DelayLine::readRing(ring.data(), mask, writeIndex, window * b + 1.0);
    const double ga = sinOfPiTimes(phase), gb = sinOfPiTimes(b);
    return (float)(tapA * ga * ga + tapB * gb * gb);
}

} // namespace quorvane::vox
