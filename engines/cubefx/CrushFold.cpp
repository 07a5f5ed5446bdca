#include "CrushFold.h"

#include <cmath>

namespace quorvane::cubefx
{

void CrushFold::prepare(double sampleRate) noexcept
{
    for (auto* r : {&crushWet, &crushDry, &crushGain, &foldDrive, &foldWet, &foldDry})
        prepareRamp(*r, sampleRate);
}

void CrushFold::reset() noexcept
{
    crushPhase[0] = crushPhase[1] = 0.0;
    crushHeld[0] = crushHeld[1] = 0.0f;
}

void CrushFold::setTargets(double aCrush, double aFold, double ic, double w, bool immediate) noexcept
{
    const bool crushOn = aCrush > 0.0;
    setRamp(crushWet, crushOn ? w : 0.0, immediate);
    setRamp(crushDry, crushOn ? 1.0 - w : 1.0, immediate);
    setRamp(crushGain, 1.0 + 0.6 * aCrush, immediate);
    if (crushOn || immediate)
    {
        // When CRUSH turns off these stay while its wet part fades.
        crushBits = 16.0 - 13.5 * aCrush;
        crushHold = 1.0 + 45.0 * aCrush * aCrush;
        quantiser = (float)std::pow(2.0, crushBits - 1.0);
    }

    const bool foldOn = aFold > 0.0;
    setRamp(foldDrive, std::pow(aFold, 1.0 + 1.2 * (1.0 - ic)) * 0.97 + 0.06, immediate);
    setRamp(foldWet, foldOn ? w : 0.0, immediate);
    setRamp(foldDry, foldOn ? 0.35 * w * (1.0 - aFold) + (1.0 - w) : 1.0, immediate);
}

float CrushFold::process(int channel, float y, const Frame& f) noexcept
{
    crushPhase[channel] += 1.0;
    if (crushPhase[channel] >= crushHold)
    {
        crushPhase[channel] -= crushHold;
        crushHeld[channel] = std::round(y * quantiser) / quantiser; // halves away from zero
    }
    y = f.crushGain * crushHeld[channel] * f.crushWet + y * f.crushDry;

    // With FOLD's wet part at exactly 0 its sine adds a zero of the dry part's sign (y's, as foldDry > 0),
    // so the sum is the dry part bit for bit; only an overflowing argument (a NaN sine) would differ.
    const float dryPart = y * f.foldDry;
    if (f.foldWet == 0.0f && f.foldDry > 0.0f && std::abs(y) < 1.0e30f)
        return dryPart;
    constexpr float foldScale = 17.0f * 3.14159265f * 0.5f;
    return std::sin(y * f.foldDrive * foldScale) * 0.7f * f.foldWet + dryPart;
}

} // namespace quorvane::cubefx
