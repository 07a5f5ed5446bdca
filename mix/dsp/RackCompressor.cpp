/*
 * Levels the sound with one gain shared by both channels, so the stereo image stays put. For each
 * chunk the settings become time constants and a threshold that follows the running programme
 * level. Each sample then passes from detector to level in dB, wanted reduction, smoothed
 * reduction, make-up gain, saturation and dry/wet mix. The envelopes live in MixRack's members
 * between chunks, so the chunks of a stream must arrive in order, and resetCompressor starts a new
 * stream.
 */
#include "MixRack.h"

#include "RackBiquadPair.h"
#include "RackMath.h"
#include "RackMathPair.h"
#include "RackTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{

namespace
{
constexpr int fet = 1, opto = 2, bus = 3, variMu = 4;

// Seconds, slowest first, indexed by the step k that compress takes from the speed setting.
constexpr double busAttack[6] = {0.03, 0.01, 0.003, 0.001, 0.0003, 0.0001};
constexpr double busRelease[6] = {0.0, 0.0, 1.2, 0.6, 0.3, 0.1}; // 0: programme-dependent
constexpr double variMuAttack[6] = {0.0002, 0.0004, 0.0004, 0.0004, 0.0002, 0.0002};
constexpr double variMuRelease[6] = {0.3, 0.2, 5.0, 2.0, 0.8, 0.3};

float levelDb(double amplitude) noexcept
{
    // The floor meets the formula, since 1e-6 is -120 dB, and it keeps zero away from log2, which
    // needs a positive, normal value.
    return amplitude > 1e-6 ? (float)(20.0 / rackmath::log2of10 * rackmath::log2(amplitude)) : -120.0f;
}

// Wanted gain reduction in dB (0 or more) for a level over the threshold; slope is 1 / ratio - 1.
float staticReduction(float over, float knee, float slope) noexcept
{
    if (2.0f * over < -knee)
        return 0.0f;
    // Inside the knee a parabola joins the flat part to the straight line. With knee 6 and slope
    // -0.5, a level at the threshold gives 9 * 0.5 / 12 = 0.375 dB, and 3 dB over gives 1.5 dB,
    // just where the line takes over.
    if (2.0f * std::abs(over) <= knee)
        return -(knee / 2.0f + over) * (knee / 2.0f + over) * slope / (2.0f * knee);
    return -over * slope;
}

float toward(float value, float target, float rising, float falling) noexcept
{
    return value + (target - value) * (target > value ? rising : falling);
}
} // namespace

void MixRack::resetCompressor() noexcept
{
    makeupGain = 1.0f;
    // A mean square of 0.016 is about -18 dB, so the first threshold after a reset is relative to
    // a plausible level and not to silence.
    programLevel = 0.016;
    peakEnv = msEnv = fastGr = slowGr = grDb = grTracker = makeupDb = 0.0f;
    compSaturation = {};
    filters[0].clearState();
    filters[1].clearState();
}

void MixRack::compress(float* const* ch, int nc, int n) noexcept
{
    if (n < 1)
    {
        gainReductionDb.store(0.0f, std::memory_order_relaxed);
        return;
    }
    const double fs = sampleRate;
    // For times that hold for the whole chunk. The 10 microsecond floor keeps a release of 0 from
    // dividing by zero.
    const auto coef = [fs](double seconds)
    { return (float)(1.0 - std::exp(-1.0 / (std::max(seconds, 1e-5) * fs))); };
    const auto moving = [fs](double seconds) { return rackmath::smoothing(seconds, fs); }; // every sample
    const int model = settings.compType;
    const float a = settings.compAmount / 100.0f;
    const float s = settings.compSpeed / 100.0f;
    const bool allIn = settings.compAmount > 85.0f;
    // Six steps from 0 to 5: a speed of 50 gives 2.995, so step 2. The 5.99 lets only the very top
    // of the range reach step 5.
    const int k = std::clamp((int)(5.99f * s), 0, 5);

    float knee = 6.0f, ratio = 2.0f, drive = 0.0f;
    double attack = 0.01, release = 0.1, detector = 0.008;
    switch (model)
    {
    case fet:
        knee = allIn ? 8.0f : 4.0f;
        ratio = allIn ? 20.0f : 4.0f + 8.0f * a;
        // From 0.8 ms at speed 0 down to 20 microseconds at 100; the release likewise runs from
        // 1.1 s to about 50 ms.
        attack = 0.0008 * std::pow(0.025, s);
        release = 1.1 * std::pow(0.0455, s);
        drive = allIn ? 0.12f : 0.04f;
        detector = 0.0004;
        break;
    case opto:
        knee = 12.0f;
        ratio = 3.0f + 3.0f * a;
        attack = 0.013 - 0.006 * s;
        drive = 0.1f;
        break;
    case bus:
        knee = allIn ? 3.0f : 6.0f;
        // The ratio climbs from 2 to 4 as the amount reaches 85, then jumps to 10 beyond it.
        ratio = allIn ? 10.0f : 2.0f + 2.0f * std::min(a / 0.85f, 1.0f);
        attack = busAttack[k];
        release = busRelease[k];
        detector = 0.002;
        makeBiquad(filters[0], 1, 60.0, 0.707, 0.0);
        makeBiquad(filters[1], 1, 60.0, 0.707, 0.0);
        break;
    case variMu:
        knee = 20.0f;
        attack = variMuAttack[k];
        release = variMuRelease[k];
        drive = 0.22f + 0.15f * a;
        break;
    default:
        break;
    }

    const float cAttack = coef(attack), cRelease = coef(release), cDetector = coef(detector);
    const float c60ms = coef(0.06), c3s = coef(3.0), c1500ms = coef(1.5), c800ms = coef(0.8);
    const float c3sProgram = c3s;
    const float variMuFastRelease = coef(k == 0 ? 0.3 : 0.2), variMuSlowRelease = coef(10.0);
    const float programDb =
        (float)std::max(20.0 * std::log10(std::sqrt(std::max(programLevel, 1e-12))), -60.0);
    // Worked out once per chunk, so the programme level gathered below takes effect in the next
    // one. An amount of 40 puts the threshold 0.8 dB under the programme level, and 100 puts it 14
    // dB under.
    const float threshold = programDb + 8.0f - 22.0f * a;
    const float fixedSlope = 1.0f / ratio - 1.0f; // VARI-MU's ratio moves with the level

    // The saturation curve's fixed terms, worked out once per chunk.
    const double satWidth = 2.5 * drive + 1.0;
    // Subtracting the curve's value at the 0.18 bias maps silence to 0, and dividing by its slope
    // there gives quiet signals unity gain.
    const double satOffset = rackmath::tanh(0.18 * satWidth);
    const double satScale = (1.0 - satOffset * satOffset) * satWidth;

    // The state in locals: the output's float stores could alias the members, which would then be read
    // again from memory every sample.
    float peak = peakEnv, ms = msEnv, fast = fastGr, slow = slowGr, gr = grDb, tracker = grTracker;
    float makeup = makeupDb, makeupG = makeupGain;
    auto saturation = compSaturation;
    LinearRamp mixRamp = compMixRamp;
#if defined(__SSE2__)
    // Copies the coefficients as well as the state, so it must come after makeBiquad in the switch
    // above.
    RackBiquadPair sideChain(filters[0], filters[1]); // BUS only
#endif
    float* left = ch[0];
    float* right = nc > 1 ? ch[1] : nullptr;
    float meter = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float xL = left[i];
        const float xR = right != nullptr ? right[i] : xL;
        const float meanSquare = (xL * xL + xR * xR) * 0.5f;

        double amplitude;
        if (model == fet)
        {
            const float v = std::max(std::abs(xL), std::abs(xR));
            // Rises at once and falls with the detector time, so no peak is missed.
            peak = v > peak ? v : peak + (v - peak) * cDetector;
            amplitude = peak;
        }
        else
        {
            float power = meanSquare;
            if (model == bus)
            {
#if defined(__SSE2__)
                double h[2];
                _mm_storeu_pd(h, sideChain.run(_mm_set_pd((double)xR, (double)xL)));
                const double hL = h[0];
                const double hR = right != nullptr ? h[1] : hL;
#else
                const double hL = filters[0].run(xL);
                const double hR = right != nullptr ? filters[1].run(xR) : hL;
#endif
                // The louder filtered channel sets the reduction for both.
                power = (float)std::max(hL * hL, hR * hR);
            }
            ms += (power - ms) * cDetector;
            // A sine's mean square is half its squared peak, so the factor of root 2 makes this
            // detector read a sine at its peak, as the FET detector does.
            amplitude = 1.414 * std::sqrt(std::max((double)ms, 1e-12));
        }
        const float level = levelDb(amplitude);

        // Below about -80 dB the programme level is held, so a pause doesn't drag the threshold
        // down.
        if (meanSquare > 1e-8f)
            programLevel += (meanSquare - programLevel) * c3sProgram;

        const float over = level - threshold;
        // VARI-MU's ratio grows with the overshoot: 1.5 at the threshold, 3.3 at 10 dB over, and 8
        // from about 36 dB.
        const float slope =
            model == variMu ? 1.0f / std::min(1.5f + 0.18f * std::max(over, 0.0f), 8.0f) - 1.0f : fixedSlope;
        const float target = staticReduction(over, knee, slope);

        float g = gr;
        // Deeper reduction recovers more slowly: 6 dB stretches the release by 1.5, and 12 dB or
        // more doubles it.
        if (model == fet || (model == variMu && k >= 2))
            g = toward(g, target, cAttack, moving((1.0 + std::min(g / 12.0f, 1.0f)) * release));
        else if (model == opto)
        {
            tracker += (std::min(g / 10.0f, 1.0f) - tracker) * c3s;
            // Long, heavy reduction lengthens the slow half's release: at speed 50 from 0.9 s up
            // to 13.5 s, once the tracker has settled at 10 dB or more. The fast half still lets
            // go in 60 ms.
            const double t = (1.0 + 14.0 * tracker) * (1.3 - 0.8 * s);
            fast = toward(fast, target, cAttack, c60ms);
            slow = toward(slow, target, cAttack, moving(t));
            g = (fast + slow) * 0.5f;
        }
        else if (model == variMu)
        {
            tracker += (std::min(g / 8.0f, 1.0f) - tracker) * c3s;
            const float slowRelease = k == 0 ? moving(10.0 + 15.0 * tracker) : variMuSlowRelease;
            fast = toward(fast, target, cAttack, variMuFastRelease);
            slow = toward(slow, target, 0.05f * cAttack, slowRelease);
            // A short peak mostly moves the fast part: fast 5 and slow 1 give 3.4 dB. Once fast
            // falls below slow, the slow part alone holds the reduction.
            g = std::max(slow, 0.6f * fast + 0.4f * slow);
        }
        else if (release > 0.0)
            g = toward(g, target, cAttack, cRelease);
        else
        {
            // Here the tracker holds dB, not a 0 to 1 share. The release runs from 0.12 s to 1.22
            // s at a sustained 6 dB.
            const float t = tracker;
            tracker += (g - tracker) * c800ms;
            g = toward(g, target, cAttack, moving(0.12 + 1.1 * std::min(t / 6.0f, 1.0f)));
        }
        gr = g;
        meter = std::max(meter, g);

        float reduction;
        // Make-up gain is frozen in quiet passages, so it neither drifts back to 0 nor swells
        // between phrases.
        if (level > -50.0f)
        {
            makeup += (g - makeup) * c1500ms;
#if defined(__SSE2__)
            alignas(16) double gains[2];
            // The low lane holds the make-up and the high lane the reduction, matching gains[0]
            // and gains[1].
            _mm_store_pd(gains, rackmath::dbToGainPair(
                                    _mm_set_pd((double)-g, (double)std::min(0.95f * makeup, 18.0f))));
            makeupG = (float)gains[0];
            reduction = (float)gains[1];
#else
            makeupG = rackmath::dbToGain(std::min(0.95f * makeup, 18.0f));
            reduction = rackmath::dbToGain(-g);
#endif
        }
        else
            reduction = rackmath::dbToGain(-g);
        const float gain = (-g <= -100.0f ? 0.0f : reduction) * makeupG;
        float y[2] = {gain * xL, gain * xR};

        for (int c = 0; c < 2 && drive > 0.0f; ++c)
        {
            if (model == fet)
            {
                const float d = (std::min(g / 10.0f, 1.0f) + 0.3f) * drive;
                // The curve is symmetric, so it adds no offset and needs no DC filter; its share
                // grows with the reduction, up to 1.3 times drive.
                y[c] += ((float)rackmath::tanh(2.0 * y[c]) / 2.0f - y[c]) * d;
            }
            else
            {
                const double u = (rackmath::tanh((y[c] + 0.18) * satWidth) - satOffset) / satScale;
                const double sat = y[c] + (u - y[c]) * drive;
                double& prev = saturation[(size_t)(2 * c)];
                double& out = saturation[(size_t)(2 * c + 1)];
                // The bias makes the curve lopsided, which creates DC; this one-pole high-pass
                // removes it and needs its last input and output for each channel.
                out = sat - prev + 0.9995 * out;
                prev = sat;
                y[c] = (float)out;
            }
        }

        const float q = mixRamp.next();
        left[i] = q * y[0] + (1.0f - q) * xL;
        if (right != nullptr)
            right[i] = q * y[1] + (1.0f - q) * xR;
    }
    peakEnv = peak;
    msEnv = ms;
    fastGr = fast;
    slowGr = slow;
    grDb = gr;
    grTracker = tracker;
    makeupDb = makeup;
    makeupGain = makeupG;
    compSaturation = saturation;
    // The ramp advanced in a local copy, so without this the next chunk would repeat the same
    // stretch of the fade.
    compMixRamp = mixRamp;
#if defined(__SSE2__)
    if (model == bus)
    {
        RackBiquad unused; // a mono chunk leaves the right filter as it was
        sideChain.store(filters[0], right != nullptr ? filters[1] : unused);
    }
#endif
    gainReductionDb.store(meter, std::memory_order_relaxed);
}

} // namespace quorvane::mix
