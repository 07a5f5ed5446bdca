/*
 * Turns a moment of the audio analysis into the numbers and paths a painter draws. Times are first
 * mapped to beats or sample indexes, and pulses, cube twists, radar blips and meter readings are
 * derived from those. Nothing here keeps state between calls, so needle smoothing and other
 * history belong to the caller. Callers must supply an analysis with a non-zero beat length and
 * band averages, because these are divisors without a check.
 */
#include "PainterOps.h"

#include "FrameText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::viz
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

juce::Colour scaledAlpha(juce::Colour c, double factor)
{
    // The cap comes before the cast, since a byte would wrap above 255. Alpha 255 at 0.16 gives
    // 40.8, so 41.
    return c.withAlpha((juce::uint8)std::min(255L, std::lround(c.getAlpha() * factor)));
}

double gaussian(double p, double m, double w)
{
    // w is the distance from the centre m at which the bump has dropped to 1/e, not a standard
    // deviation.
    const double d = (p - m) / w;
    return std::exp(-d * d);
}
} // namespace

juce::uint8 alphaByte(double fraction)
{
    return (juce::uint8)std::clamp(std::lround(fraction * 255.0), 0L, 255L);
}

void strokeGlow(juce::Graphics& g, const juce::Path& path, juce::Colour glowColour, juce::Colour coreColour,
                float thickness)
{
    const auto stroke = [&](juce::Colour c, float width)
    {
        g.setColour(c);
        g.strokePath(
            path, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    // Widest first, so each narrower stroke lands on top. A thickness of 4 gives widths 20, 8.8
    // and 4.
    stroke(scaledAlpha(glowColour, 0.16), thickness * 5.0f);
    stroke(scaledAlpha(glowColour, 0.45), thickness * 2.2f);
    stroke(coreColour, thickness);
}

juce::Path arcPath(float cx, float cy, float radius, float fromAngle, float toAngle, int segments)
{
    juce::Path p;
    for (int i = 0; i <= segments; ++i)
    {
        // The max avoids dividing by zero: with no segments the path is the single point at
        // fromAngle.
        const double a = fromAngle + (toAngle - fromAngle) * (double)i / std::max(segments, 1);
        const juce::Point<float> pt{cx + (float)std::cos(a) * radius, cy + (float)std::sin(a) * radius};
        if (i == 0)
            p.startNewSubPath(pt);
        else
            p.lineTo(pt);
    }
    return p;
}

juce::Path wedgePath(float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path p;
    p.startNewSubPath(cx, cy);
    for (int k = 0; k <= 4; ++k)
    {
        const double a = fromAngle + k * (toAngle - fromAngle) / 4.0;
        p.lineTo(cx + (float)std::cos(a) * radius, cy + (float)std::sin(a) * radius);
    }
    p.closeSubPath();
    return p;
}

Point3 rotateAboutAxis(Point3 p, int axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis)
    {
    case 0:
        return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
    case 1:
        return {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
    default:
        return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    }
}

double ecgWave(double p)
{
    // The spike is summed at both 0 and 1, so the curve already climbs towards the next beat
    // before the phase wraps.
    return gaussian(p, 0.0, 0.012) + gaussian(p, 1.0, 0.012) - 0.3 * gaussian(p, 0.03, 0.012) -
           0.15 * gaussian(p, -0.02, 0.01) + 0.22 * gaussian(p, 0.3, 0.05) + 0.1 * gaussian(p, 0.88, 0.03);
}

double beatPosition(const AudioAnalysis& a, double t)
{
    return (t - a.beatOrigin) / a.beatSeconds;
}

double beatPulse(const AudioAnalysis& a, double t)
{
    const double b = beatPosition(a, t);
    // floor keeps the phase within 0 to 1 before the first beat too: beat -0.25 has phase 0.75.
    return std::exp(-7.0 * (b - std::floor(b)));
}

long long sampleIndexAt(const AudioAnalysis& a, double t)
{
    // floor, not truncation, so a time just before the start gives -1 and reads as silence instead
    // of sample 0.
    return (long long)std::floor((t - a.startTime) * a.sampleRate);
}

float sampleAt(const AudioAnalysis& a, long long k)
{
    if (k < 0 || k >= a.numSamples || k >= (long long)a.mono.size())
        return 0.0f;
    return a.mono[(size_t)k] * a.gain;
}

long long findRisingEdge(const AudioAnalysis& a, long long start)
{
    if (start > std::numeric_limits<int>::max() - 1500)
        return start;
    for (long long i = start; i < start + 1500; ++i)
    {
        if (i < 0 || i >= a.numSamples)
            continue;
        const float here = sampleAt(a, i);
        // Sample 0 has no predecessor and counts as a crossing if it is positive and rising.
        // Within the last six samples the look-ahead reads 0, so no edge is found there.
        if ((i == 0 || sampleAt(a, i - 1) <= 0.0f) && here > 0.0f && here < sampleAt(a, i + 6))
            return i;
    }
    return start;
}

float logBandPeak(const std::vector<float>& spectrum, double sampleRate, double f0, double f1)
{
    // Bounds round outwards, so a band between bins 2.3 and 2.6 still reads bins 2 and 3. Starting
    // at 1 leaves out the constant component.
    const int first = std::max(1, (int)std::floor(f0 * AudioAnalysis::fftSize / sampleRate));
    const int last =
        std::min((int)std::ceil(f1 * AudioAnalysis::fftSize / sampleRate), (int)spectrum.size() - 1);
    float peak = 0.0f;
    for (int k = first; k <= last; ++k)
        peak = std::max(peak, spectrum[(size_t)k]);
    return peak;
}

juce::String twistName(int axis, int layer, int direction)
{
    struct Face
    {
        const char* letter;
        int axis, layer;
    };
    static constexpr Face faces[] = {{"R", 0, 1},  {"L", 0, -1}, {"U", 1, 1}, {"D", 1, -1}, {"F", 2, 1},
                                     {"B", 2, -1}, {"M", 0, 0},  {"E", 1, 0}, {"S", 2, 0}};
    for (const auto& f : faces)
        if (f.axis == axis && f.layer == layer)
        {
            // A layer on the negative side is seen from the opposite end of the axis, which
            // reverses the sign of its unprimed turn: layer 1 with direction -1 is "R", layer -1
            // with direction -1 is "L'".
            const int plain = layer < 0 ? 1 : -1;
            return direction == plain ? juce::String(f.letter) : juce::String(f.letter) + "'";
        }
    return "R";
}

CubeTwist cubeTwistAt(double beat, double beatSeconds)
{
    // Each row is axis, layer, direction, and lasts two beats.
    static constexpr int loop[8][3] = {{0, 1, -1}, {1, 1, -1},  {0, 1, 1}, {1, 1, 1},
                                       {2, 1, -1}, {0, -1, -1}, {0, 0, 1}, {0, -1, 1}};
    CubeTwist twist;
    const double m = std::floor(beat / 2.0);
    // Adding 8 after the remainder keeps the index valid for negative beats: step -1 becomes entry
    // 7.
    twist.entry = (int)(((long long)m % 8 + 8) % 8);
    twist.axis = loop[twist.entry][0];
    twist.layer = loop[twist.entry][1];
    twist.direction = loop[twist.entry][2];
    twist.v = (beat - 2.0 * m) * beatSeconds / 0.24;
    // v runs past 1 once the turn is over, but the easing limits it, so the layer rests at a
    // quarter turn until the next entry. At beat 17.5 with 0.5 s beats, entry 0 has v = 3.125 and
    // angle -π/2.
    twist.angle = (double)easeInOutCubic((float)twist.v) * pi / 2.0 * twist.direction;
    twist.name = twistName(twist.axis, twist.layer, twist.direction);
    return twist;
}

float radarBlipRadius(float ratio)
{
    // Ratio 1.05 gives 10.9, and growth stops at 36, from a ratio of about 2.44.
    return std::min((ratio - 1.0f) * 18.0f, 26.0f) + 10.0f;
}

std::vector<RadarBlip> radarBlips(AudioAnalysis& a, double t, float sweepRadius, juce::Colour accent)
{
    std::vector<RadarBlip> blips;
    const double h = a.beatSeconds / 2.0;
    // Index of the latest half beat at or before t. The loop walks back from it, newest first,
    // over eight beats.
    const double c = std::floor(2.0 * beatPosition(a, t));
    for (int back = 0; back < 16; ++back)
    {
        const double n = c - back;
        const double e = a.beatOrigin + n * h;
        // Earlier half beats lie still further before the start, so the walk can end here.
        if (e < a.startTime)
            break;
        const double age = (t - e) / (8.0 * a.beatSeconds);
        // Full strength lasts about a third of a beat, then drops to 0.8 of the linear fade: four
        // beats old gives 0.4.
        const float fade = (float)(std::max(1.0 - age, 0.0) * (age < 0.04 ? 1.0 : 0.8));
        const float ratios[3] = {
            a.bandLevel(e + 0.01, AudioAnalysis::lowBandLo, AudioAnalysis::lowBandHi) / a.avgLow,
            a.bandLevel(e + 0.01, AudioAnalysis::midBandLo, AudioAnalysis::midBandHi) / a.avgMid,
            a.bandLevel(e + 0.01, AudioAnalysis::highBandLo, AudioAnalysis::highBandHi) / a.avgHigh};
        const float fractions[3] = {0.8f, 0.52f, 0.26f};
        const juce::Colour colours[3] = {accent, hotColour, radarGold};
        // An eighth of a turn per beat from the top, so the 16 half beats fill one circle without
        // overlapping. Two beats after the origin points right.
        const float angle = (float)((e - a.beatOrigin) / a.beatSeconds * 0.125 * 2.0 * pi - pi / 2.0);
        for (int band = 0; band < 3; ++band)
            if (ratios[band] >= 1.05f)
                blips.push_back({angle, sweepRadius * fractions[band], radarBlipRadius(ratios[band]), fade,
                                 colours[band]});
    }
    return blips;
}

float vuAngle(float db)
{
    // -20 dB to +3 dB spans 1.5 radians centred on straight up, which falls at -8.5 dB. Levels
    // outside that range are not limited here.
    return (float)(((db + 20.0) / 23.0 - 0.5) * 1.5 - pi / 2.0);
}

VuReading vuReading(const AudioAnalysis& a, const std::vector<float>& channel, double t)
{
    VuReading r;
    const int count = (int)(a.sampleRate * 0.08);
    if (count < 1)
        return r;
    const long long from = sampleIndexAt(a, t - 0.08);
    double sum = 0.0;
    for (int i = 0; i < count; i += 8)
    {
        const long long k = from + i;
        // Positions outside the recording count as zeros, so a window reaching over the start
        // reads lower.
        const float s = (k >= 0 && k < a.numSamples && k < (long long)channel.size())
                            ? channel[(size_t)k] * a.gain
                            : 0.0f;
        r.peak = std::max(r.peak, std::abs(s));
        sum += (double)s * s;
    }
    // The divisor equals the number of loop passes: a count of 10 reads offsets 0 and 8, and 10 /
    // 8 rounds up to 2.
    r.rms = (float)std::sqrt(sum / std::ceil(count / 8.0));
    return r;
}

float vuTargetDb(const VuReading& r)
{
    // The added 3 dB puts a full-scale sine (rms 0.707) at about 0. The tiny offset keeps silence
    // from taking the logarithm of zero, and the clamp then gives -22.
    return std::clamp(20.0f * std::log10(r.rms + 1e-6f) + 3.0f, -22.0f, 4.0f);
}

} // namespace quorvane::viz
