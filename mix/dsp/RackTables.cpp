/*
 * Holds the fixed names and numbers behind the rack's choices, works out kernel lengths and
 * latency, and compares equaliser settings. Index lookups clamp, so a stray index reads an end of
 * the table and not memory beyond it. Lengths are given for 48 kHz and scaled to the actual rate;
 * the latency is derived from the same functions, so a changed linear-phase length moves the delay
 * with it.
 */
#include "RackTables.h"

#include "RackSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvane::mix
{

namespace
{
// N comes from the array, so the clamp follows the table's size. A table with fewer names than its
// constant still compiles and holds null pointers for the rest.
template <int N> const char* lookUp(const char* const (&names)[N], int index) noexcept
{
    return names[std::clamp(index, 0, N - 1)];
}

constexpr const char* bandTypeNames[numBandTypes] = {"BELL",     "LOW SHELF", "HIGH SHELF", "LOW CUT",
                                                     "HIGH CUT", "NOTCH",     "BAND PASS",  "TILT",
                                                     "ALL PASS", "FLAT TILT"};
constexpr const char* slopeNames[numSlopes] = {"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                               "24 dB/oct", "36 dB/oct", "48 dB/oct",
                                               "72 dB/oct", "96 dB/oct", "BRICKWALL"};
constexpr const char* phaseModeNames[numPhaseModes] = {"ZERO LATENCY", "NATURAL PHASE", "LINEAR PHASE"};
constexpr const char* resolutionNames[numResolutions] = {"LOW", "MEDIUM", "HIGH", "MAX"};
constexpr const char* stereoModeNames[numStereoModes] = {"STEREO", "LEFT", "RIGHT", "MID", "SIDE"};
constexpr const char* eqModelNames[numEqModels] = {"OFF", "TUBE", "CONSOLE", "PUNCH", "CLEAN"};
constexpr const char* compModelNames[numCompModels] = {"OFF", "FET", "OPTO", "BUS", "VARI-MU"};

// Pairs with slopeNames by position, at 6 dB/oct per order: 96 dB/oct is order 16.
constexpr int slopeOrders[numSlopes] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
constexpr int firBaseSizes[numResolutions] = {2048, 4096, 8192, 16384};
constexpr int naturalBaseSize = 8192;
constexpr int partitionSize = 256;

struct OrderTable
{
    int rows[numModuleOrders][4];

    OrderTable() noexcept
    {
        int row[4] = {0, 1, 2, 3};
        for (auto& r : rows)
        {
            // Copying before permuting puts the sorted row first; the permutation made after the
            // last row is not used.
            std::copy(row, row + 4, r);
            std::next_permutation(row, row + 4);
        }
    }
};

int powerOfTwoAtLeast(int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int scaledLength(int base, double sampleRate) noexcept
{
    // Rates below 24 kHz count as 24 kHz. With base 8192, 44.1 kHz gives 7526, which rounds up to
    // 8192, and 96 kHz gives 16384.
    const double scale = std::max(sampleRate / 48000.0, 0.5);
    return powerOfTwoAtLeast((int)std::nearbyint(base * scale));
}
} // namespace

const char* bandTypeName(int index) noexcept
{
    return lookUp(bandTypeNames, index);
}
const char* slopeName(int index) noexcept
{
    return lookUp(slopeNames, index);
}
const char* phaseModeName(int index) noexcept
{
    return lookUp(phaseModeNames, index);
}
const char* resolutionName(int index) noexcept
{
    return lookUp(resolutionNames, index);
}
const char* stereoModeName(int index) noexcept
{
    return lookUp(stereoModeNames, index);
}
const char* eqModelName(int index) noexcept
{
    return lookUp(eqModelNames, index);
}
const char* compModelName(int index) noexcept
{
    return lookUp(compModelNames, index);
}

int slopeOrder(int slopeIndex) noexcept
{
    return slopeOrders[std::clamp(slopeIndex, 0, numSlopes - 1)];
}

const int (*moduleOrders() noexcept)[4]
{
    // Built once, on the first call; later calls return the same rows.
    static const OrderTable table;
    return table.rows;
}

int firLength(int phaseMode, int resolution, double sampleRate) noexcept
{
    // Only LINEAR PHASE looks at the resolution; ZERO LATENCY also gets the natural-phase length.
    const int base = phaseMode == linearPhase ? firBaseSizes[std::clamp(resolution, 0, numResolutions - 1)]
                                              : naturalBaseSize;
    return scaledLength(base, sampleRate);
}

int longestFirLength(double sampleRate) noexcept
{
    return scaledLength(firBaseSizes[numResolutions - 1], sampleRate);
}

int naturalPreDelay(double sampleRate) noexcept
{
    return std::max((int)std::lround(64.0 * sampleRate / 48000.0), 32);
}

int eqLatency(int phaseMode, int resolution, double sampleRate) noexcept
{
    // Half the kernel plus one partition: MEDIUM at 48 kHz gives 4096 / 2 + 256 = 2304 samples.
    // NATURAL PHASE gives 64 + 256 = 320 there.
    if (phaseMode == linearPhase)
        return firLength(phaseMode, resolution, sampleRate) / 2 + partitionSize;
    if (phaseMode == naturalPhase)
        return naturalPreDelay(sampleRate) + partitionSize;
    return 0;
}

int powerOfTwoAbove(int n) noexcept
{
    int p = 1;
    // Equality keeps the loop going, so 8 gives 16, where powerOfTwoAtLeast gives 8.
    while (p <= n)
        p <<= 1;
    return p;
}

// Ignores the output gain, the dynamics times and each band's dynamic switch, range and threshold,
// so changing only those still counts as the same design.
bool EqSettings::sameDesign(const EqSettings& other) const noexcept
{
    if (model != other.model || autoGain != other.autoGain || soloBand != other.soloBand ||
        gainScale != other.gainScale || phaseMode != other.phaseMode || resolution != other.resolution)
        return false;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& a = bands[i];
        const auto& b = other.bands[i];
        if (a.on != b.on || a.type != b.type || a.freqHz != b.freqHz || a.gainDb != b.gainDb || a.q != b.q ||
            a.slope != b.slope || a.stereo != b.stereo)
            return false;
    }
    return true;
}

namespace
{
// Compares bit patterns: a NaN matches an identical NaN, while 0 and -0 differ, the reverse of ==.
bool sameBits(float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
} // namespace

// Also covers the fields sameDesign ignores. A field added to the settings needs a line here, or
// its changes go unnoticed.
bool EqSettings::identical(const EqSettings& other) const noexcept
{
    if (model != other.model || autoGain != other.autoGain || !sameBits(outputDb, other.outputDb) ||
        soloBand != other.soloBand || !sameBits(gainScale, other.gainScale) || phaseMode != other.phaseMode ||
        resolution != other.resolution || !sameBits(dynAttackMs, other.dynAttackMs) ||
        !sameBits(dynReleaseMs, other.dynReleaseMs))
        return false;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& a = bands[i];
        const auto& b = other.bands[i];
        if (a.on != b.on || a.type != b.type || !sameBits(a.freqHz, b.freqHz) ||
            !sameBits(a.gainDb, b.gainDb) || !sameBits(a.q, b.q) || a.slope != b.slope ||
            a.stereo != b.stereo || a.dynamic != b.dynamic || !sameBits(a.rangeDb, b.rangeDb) ||
            !sameBits(a.thresholdDb, b.thresholdDb))
            return false;
    }
    return true;
}

} // namespace quorvane::mix
