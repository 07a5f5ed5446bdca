/*
 * Turns a cube position into effect settings by drawing from seeded random streams, so the same
 * stickers give the same configuration. One stream, seeded by the FNV hash, sets the band effects,
 * splits and rates; a second sets the reverse chance and stutter steps; a third, with its own
 * label, sets warp and reverse. Draws are taken in a fixed order, so adding, removing or moving
 * one changes every later value of that stream.
 */
#include "CubeFxMapping.h"

#include "FxHash.h"
#include "Mulberry32.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr double sprayRateTable[8] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};
// 1.0 is listed twice, which gives it half of the draws.
constexpr double freezeRateTable[4] = {0.5, 1.0, 1.0, 2.0};

// The order in which the eight band effects take their switch and amount draws.
constexpr int bandEffectOrder[8] = {fxCrystal, fxFreeze, fxSpray,   fxDrift,
                                    fxCrush,   fxFold,   fxStutter, fxPressure};

int derivedAmount(double r, double d) noexcept
{
    // The top of the range grows with the distance: r = 0.5 and d = 0.5 give 25 + 0.5 * 55 = 52.5,
    // rounded to 53.
    return roundHalfUp(25.0 + r * (35.0 + 40.0 * d));
}

void writeCode(uint32_t hash, char code[10]) noexcept
{
    static constexpr char hex[] = "0123456789ABCDEF";
    char digits[8];
    // Digits are taken from the highest four bits down, so 0x1A2B3C4D becomes "1A2B-3C4D".
    for (int i = 0; i < 8; ++i)
        digits[i] = hex[(hash >> (28 - 4 * i)) & 0xFu];
    for (int i = 0; i < 4; ++i)
    {
        code[i] = digits[i];
        code[5 + i] = digits[4 + i];
    }
    code[4] = '-';
    code[9] = 0;
}
} // namespace

CubeFxConfig deriveCubeFxConfig(const CubeState& cube) noexcept
{
    CubeFxConfig cfg;
    cfg.distance = cube.distance();
    if (cfg.distance == 0)
        return cfg;

    char stickers[stickerBufferSize];
    cube.stickerString(stickers);
    const uint32_t positionHash = fnv1a(stickers, CubeState::numStickers);
    Mulberry32 a(positionHash);
    Mulberry32 s(stickerHash(stickers));
    const double d = cfg.distance / 48.0;

    const double onChance = 0.3 + 0.55 * d;
    for (const int effect : bandEffectOrder)
    {
        const double rOn = a.next();
        // The amount is drawn even for an effect that stays off, so each effect uses two draws.
        const double rAmount = a.next();
        cfg.slots[effect].on = onChance > rOn;
        cfg.slots[effect].amount = derivedAmount(rAmount, d);
    }

    // At least two of the eight band effects play; a forced one keeps the amount drawn above.
    auto countOn = [&cfg]
    {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            n += cfg.slots[i].on ? 1 : 0;
        return n;
    };
    for (int on = countOn(); on < 2;)
    {
        // A pick that is already on is drawn again, so the number of draws here depends on the
        // position.
        const int i = pickIndex(a.next(), 8);
        if (!cfg.slots[i].on)
        {
            cfg.slots[i].on = true;
            ++on;
        }
    }

    // The split is spread evenly over five octaves from 70 Hz: a draw of 0.5 gives 70 * 2^2.5,
    // rounded to 396.
    cfg.splitHz = (double)roundHalfUp(70.0 * std::pow(2.0, 5.0 * a.next()));
    // Both widths are rounded to quarter octaves; a draw of 0.5 gives 3.25 up.
    cfg.splitUpOctaves = roundHalfUp((5.5 * a.next() + 0.5) * 4.0) * 0.25;
    cfg.splitDownOctaves = roundHalfUp((4.0 * a.next() + 0.5) * 4.0) * 0.25;
    const double bleedA = a.next();
    const double bleedB = a.next();
    // Multiplying two draws favours low bleed: 0.5 and 0.5 give 20 percent, not 40.
    cfg.bandBleed = (double)roundHalfUp(bleedA * bleedB * 80.0);
    for (auto& rate : cfg.sprayRates)
        rate = sprayRateTable[pickIndex(a.next(), 8)];
    a.next(); // this draw has no field; later fields keep their place in the stream
    cfg.freezeRate = freezeRateTable[pickIndex(a.next(), 4)];
    const double density = 0.5 * a.next() + 0.2;

    cfg.reverseChance = 0.7 * s.next();
    for (auto& step : cfg.stutterSteps)
        step = density > s.next() ? 1 : 0;

    // The label goes after the 54 sticker characters, which stay as they were.
    Mulberry32 w(labelledStreamSeed(stickers, "|warp"));
    const double warpChance = 0.14 + 0.42 * d;
    const double rWarpOn = w.next();
    const double rWarpAmount = w.next();
    const double rReverseOn = w.next();
    const double rReverseAmount = w.next();
    cfg.slots[fxWarp] = {warpChance > rWarpOn, derivedAmount(rWarpAmount, d)};
    cfg.slots[fxReverse] = {warpChance > rReverseOn, derivedAmount(rReverseAmount, d)};

    bool anyWarpStep = false;
    for (int n = 0; n < 16; ++n)
    {
        const double r = w.next();
        // Steps 0, 4, 8 and 12 are likeliest, then the other even steps, then the odd ones.
        const double chance = n % 4 == 0 ? 0.55 : (n % 2 == 0 ? 0.3 : 0.12);
        cfg.warpSteps[n] = r < chance ? 1 : 0;
        anyWarpStep = anyWarpStep || cfg.warpSteps[n] != 0;
    }
    if (!anyWarpStep)
        cfg.warpSteps[0] = 1;
    cfg.warpLengthShift = pickIndex(w.next(), 4);

    writeCode(positionHash, cfg.code);
    return cfg;
}

} // namespace quorvane
