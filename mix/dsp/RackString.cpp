/*
 * Turns a RackSettings into one line of text and back. The text is a list of key=value items split
 * by semicolons, where a band's value is itself a comma-separated list. Both directions go through
 * the same numbered fields, read and written as doubles, so the writer and the parser share one
 * table of keys and one order of band values. Parsing changes the settings it is given and leaves
 * alone what the text doesn't mention, except that an "eq" item first clears the bands.
 */
#include "RackString.h"

#include <cmath>

namespace quorvane::mix
{

namespace
{
// Indexes the rackWide table, so the two must keep the same order. The text carries keys, so
// moving a field in both places doesn't break saved text.
enum RackWideField
{
    fOn,
    fEqModel,
    fAutoGain,
    fEqOut,
    fCompType,
    fCompAmount,
    fCompSpeed,
    fCompMix,
    fTape,
    fDrift,
    fOrder,
    fGainScale,
    fPhase,
    fResolution,
    fAttack,
    fRelease
};

// This order is the order of the values inside a band item, which carry no keys. Moving a field
// would change the meaning of saved text; one added at the end stays readable, as the parser
// accepts shorter lists.
enum BandField
{
    bOn,
    bType,
    bFreq,
    bGain,
    bQ,
    bSlope,
    bStereo,
    bDynamic,
    bRange,
    bThreshold
};

struct KeyAndId
{
    const char* key;
    const char* parameterId;
};

constexpr KeyAndId rackWide[numRackWideFields] = {
    {"on", "rackOn"},   {"eq", "eqType"},    {"au", "eqAuto"},    {"eo", "eqOut"},
    {"c", "compType"},  {"ca", "compAmt"},   {"cs", "compSpeed"}, {"cm", "compMix"},
    {"tp", "rackTape"}, {"dr", "rackDrift"}, {"or", "rackOrder"}, {"gs", "eqScale"},
    {"ph", "eqPhase"},  {"rs", "eqRes"},     {"da", "eqAtk"},     {"dl", "eqRel"}};

// Fits in an int32_t with room to spare, so the cast in asIndex can't overflow.
constexpr double maxIndexMagnitude = 1.0e9;

bool asSwitch(double v) noexcept
{
    return v >= 0.5;
}

int32_t asIndex(double v) noexcept
{
    if (!std::isfinite(v))
        v = v > 0.0 ? maxIndexMagnitude : -maxIndexMagnitude;
    // Rounds to the nearest whole number, so 2.99 gives 3 where a plain cast would give 2.
    return (int32_t)std::nearbyint(juce::jlimit(-maxIndexMagnitude, maxIndexMagnitude, v));
}

float asFloat(double v) noexcept
{
    return (float)v;
}

// "1.50", never "-0.00".
juce::String fixed(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // A value that would round to zero is made exactly 0, which drops its sign: with two decimals
    // -0.004 becomes "0.00", while -0.006 still gives "-0.01".
    if (std::abs(v) * scale < 0.5)
        v = 0.0;
    return juce::String(v, decimals);
}

// Values come from saved or hand-written text; NaN reads as 0 like any other non-number.
double readNumber(const juce::String& text)
{
    const double v = text.getDoubleValue();
    return std::isnan(v) ? 0.0 : v;
}

struct Item
{
    juce::String key, value;
};

Item splitItem(const juce::String& item)
{
    const int eq = item.indexOfChar('=');
    // An item without "=" is a key with an empty value, which reads as 0: "on" alone switches the
    // rack off.
    if (eq < 0)
        return {item.trim(), {}};
    return {item.substring(0, eq).trim(), item.substring(eq + 1)};
}

// Keeps empty pieces, because band values are found by position: "1,,500" gives three pieces, and
// the 500 stays third. Empty text gives one empty piece.
juce::StringArray splitAt(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const int at = text.indexOfChar(start, separator);
        if (at < 0)
        {
            parts.add(text.substring(start));
            return parts;
        }
        parts.add(text.substring(start, at));
        start = at + 1;
    }
}

// 1..24 for "b1".."b24" (leading zeros allowed, as in "b05"); 0 for anything else.
int bandNumber(const juce::String& key)
{
    // At most two digits can follow the b, so the number stays below 100; "b0", "b25" and "b005"
    // all give 0.
    if (key.length() < 2 || key.length() > 3 || key[0] != 'b')
        return 0;
    const auto digits = key.substring(1);
    if (!digits.containsOnly("0123456789"))
        return 0;
    const int n = digits.getIntValue();
    return n >= 1 && n <= numEqBands ? n : 0;
}
} // namespace

// The field must be from 0 to numRackWideFields - 1, as nothing is checked here. The text returned
// is a literal and needs no freeing.
const char* rackWideKey(int field) noexcept
{
    return rackWide[field].key;
}

const char* rackWideParameterId(int field) noexcept
{
    return rackWide[field].parameterId;
}

double getRackWideValue(const RackSettings& s, int field) noexcept
{
    switch (field)
    {
    case fOn:
        return s.rackOn ? 1.0 : 0.0;
    case fEqModel:
        return s.eq.model;
    case fAutoGain:
        return s.eq.autoGain ? 1.0 : 0.0;
    case fEqOut:
        return s.eq.outputDb;
    case fCompType:
        return s.compType;
    case fCompAmount:
        return s.compAmount;
    case fCompSpeed:
        return s.compSpeed;
    case fCompMix:
        return s.compMix;
    case fTape:
        return s.tape;
    case fDrift:
        return s.drift;
    case fOrder:
        return s.order;
    case fGainScale:
        return s.eq.gainScale;
    case fPhase:
        return s.eq.phaseMode;
    case fResolution:
        return s.eq.resolution;
    case fAttack:
        return s.eq.dynAttackMs;
    case fRelease:
        return s.eq.dynReleaseMs;
    default:
        return 0.0;
    }
}

// The inverse of getRackWideValue: switches turn on from 0.5, choices are rounded, and an unknown
// field changes nothing.
void setRackWideValue(RackSettings& s, int field, double v) noexcept
{
    switch (field)
    {
    case fOn:
        s.rackOn = asSwitch(v);
        break;
    case fEqModel:
        s.eq.model = asIndex(v);
        break;
    case fAutoGain:
        s.eq.autoGain = asSwitch(v);
        break;
    case fEqOut:
        s.eq.outputDb = asFloat(v);
        break;
    case fCompType:
        s.compType = asIndex(v);
        break;
    case fCompAmount:
        s.compAmount = asFloat(v);
        break;
    case fCompSpeed:
        s.compSpeed = asFloat(v);
        break;
    case fCompMix:
        s.compMix = asFloat(v);
        break;
    case fTape:
        s.tape = asFloat(v);
        break;
    case fDrift:
        s.drift = asFloat(v);
        break;
    case fOrder:
        s.order = asIndex(v);
        break;
    case fGainScale:
        s.eq.gainScale = asFloat(v);
        break;
    case fPhase:
        s.eq.phaseMode = asIndex(v);
        break;
    case fResolution:
        s.eq.resolution = asIndex(v);
        break;
    case fAttack:
        s.eq.dynAttackMs = asFloat(v);
        break;
    case fRelease:
        s.eq.dynReleaseMs = asFloat(v);
        break;
    default:
        break;
    }
}

double getBandValue(const EqBand& b, int field) noexcept
{
    switch (field)
    {
    case bOn:
        return b.on ? 1.0 : 0.0;
    case bType:
        return b.type;
    case bFreq:
        return b.freqHz;
    case bGain:
        return b.gainDb;
    case bQ:
        return b.q;
    case bSlope:
        return b.slope;
    case bStereo:
        return b.stereo;
    case bDynamic:
        return b.dynamic ? 1.0 : 0.0;
    case bRange:
        return b.rangeDb;
    case bThreshold:
        return b.thresholdDb;
    default:
        return 0.0;
    }
}

void setBandValue(EqBand& b, int field, double v) noexcept
{
    switch (field)
    {
    case bOn:
        b.on = asSwitch(v);
        break;
    case bType:
        b.type = asIndex(v);
        break;
    case bFreq:
        b.freqHz = asFloat(v);
        break;
    case bGain:
        b.gainDb = asFloat(v);
        break;
    case bQ:
        b.q = asFloat(v);
        break;
    case bSlope:
        b.slope = asIndex(v);
        break;
    case bStereo:
        b.stereo = asIndex(v);
        break;
    case bDynamic:
        b.dynamic = asSwitch(v);
        break;
    case bRange:
        b.rangeDb = asFloat(v);
        break;
    case bThreshold:
        b.thresholdDb = asFloat(v);
        break;
    default:
        break;
    }
}

juce::String formatRackString(const RackSettings& settings)
{
    juce::StringArray items;
    for (int f = 0; f < numRackWideFields; ++f)
        items.add(juce::String(rackWideKey(f)) + "=" + fixed(getRackWideValue(settings, f), 2));

    for (int n = 1; n <= numEqBands; ++n)
    {
        const auto& band = settings.eq.bands[(size_t)(n - 1)];
        // Bands that are off are left out with their other values. The "eq" item written above
        // makes the parser switch them off again.
        if (!band.on)
            continue;
        juce::StringArray values;
        for (int f = 0; f < numBandFields; ++f)
            values.add(fixed(getBandValue(band, f), 3));
        // A default band 5 that is switched on becomes
        // "b5=1.000,0.000,1000.000,0.000,1.000,1.000,0.000,0.000,-6.000,-30.000".
        items.add("b" + juce::String(n) + "=" + values.joinIntoString(","));
    }
    return items.joinIntoString(";");
}

void parseRackString(const juce::String& text, RackSettings& settings)
{
    const auto items = splitAt(text, ';');

    // An "eq" item marks text that describes the whole equaliser, so bands it doesn't list must
    // end up off. This needs its own pass before any value is set: in "b1=1;eq=0" a reset made on
    // reaching "eq" would wipe band 1. Text such as "ca=60" leaves the bands as they were.
    for (const auto& item : items)
        if (splitItem(item).key == "eq")
        {
            for (auto& band : settings.eq.bands)
            {
                band.on = false;
                // A short band item may stop before this value, and an old dynamic setting must
                // not survive in it.
                band.dynamic = false;
            }
            settings.eq.gainScale = 100.0f;
            break;
        }

    // Items apply in order, so the last of two with the same key wins. Unknown keys are skipped.
    for (const auto& item : items)
    {
        const auto [key, value] = splitItem(item);
        for (int f = 0; f < numRackWideFields; ++f)
            if (key == rackWideKey(f))
                setRackWideValue(settings, f, readNumber(value));

        if (const int n = bandNumber(key))
        {
            auto& band = settings.eq.bands[(size_t)(n - 1)];
            const auto pieces = splitAt(value, ',');
            // Values past the end of a short list keep what the band had: "b3=1,0,500" sets the
            // first three only. An empty list still has one piece, which reads as 0, so "b3="
            // switches the band off.
            for (int f = 0; f < numBandFields && f < pieces.size(); ++f)
                setBandValue(band, f, readNumber(pieces[f]));
        }
    }
}

} // namespace quorvane::mix
