/*
 * Equalises one or two channels in place through a chain of bands, with level-dependent gain, a
 * solo listen, a colour stage and a smoothed output gain. Calls go in the order prepare,
 * updateDesign, process: prepare sizes the buffers and marks the design pending, and updateDesign
 * turns settings into per-band targets. With zero latency, process works in runs of up to 16
 * samples, where band filters glide to their targets, detectors follow the raw input, and the
 * bands run in series before the final gain. Other phase modes go to the FIR path, with kernels
 * requested from updateDesign. Filter states, the delay ring and the kernel pointers are shared by
 * both paths, so prepare and shutdown must not overlap a process call.
 */
#include "BandEq.h"

#include "RackTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::mix
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// updateBandFilters runs once per sub-block, so coefficients move at most every 16 samples. The
// size must match cascadeMaxBlock because runDetectors and applyBand keep stack buffers of that
// length.
constexpr int subBlock = 16;
static_assert(subBlock == cascadeMaxBlock);
constexpr double glideSeconds = 0.03;
constexpr double outputRampSeconds = 0.05;

// A type left out here gets a dynamic gain of 0 and no detector run, even when its dynamic flag is
// set.
bool isDynamicType(int type) noexcept
{
    return type == bell || type == lowShelf || type == highShelf || type == tilt;
}

// Every field a band's sections may read.
bool sameCurveInputs(const EqBand& a, const EqBand& b) noexcept
{
    // updateAutoGain reuses a cached curve while this holds, so a new field that shapes the
    // sections must be compared here too, or the cache goes stale. A NaN field compares unequal
    // and simply forces a new evaluation.
    return a.on == b.on && a.type == b.type && a.freqHz == b.freqHz && a.gainDb == b.gainDb && a.q == b.q &&
           a.slope == b.slope && a.stereo == b.stereo && a.dynamic == b.dynamic && a.rangeDb == b.rangeDb &&
           a.thresholdDb == b.thresholdDb;
}

// The finite test comes first because std::clamp lets a NaN through. The positive lower limit also
// keeps the ratio and logarithm in glide defined.
double clampFreq(double hz) noexcept
{
    return std::clamp(std::isfinite(hz) ? hz : 1000.0, 10.0, 30000.0);
}
// As with the frequency, the result is finite and above zero, which glide needs for its division.
double clampQ(double q) noexcept
{
    return std::clamp(std::isfinite(q) ? q : 1.0, 0.025, 40.0);
}

// Log-domain glide toward a target; true when the value changed.
bool glide(double& value, double target, double step, bool movedWhenStill) noexcept
{
    // movedWhenStill lets the caller demand a redesign although the value has arrived;
    // updateBandFilters passes true for a band that has no valid design yet.
    if (value == target)
        return movedWhenStill; // the common case costs no logarithm
    const double r = target / value;
    // The distance is relative: at 1000 Hz the value snaps to its target once it is within about
    // 0.1 Hz. Without the snap the glide would approach for ever and the filter would be
    // redesigned on every run.
    if (std::abs(std::log(r)) > 1e-4)
    {
        // Moves a fixed fraction of the way in octaves: from 1000 Hz toward 2000 Hz with a step of
        // 0.011 the result is 1000 * 2^0.011, about 1007.7 Hz.
        value *= std::pow(r, step);
        return true;
    }
    value = target;
    return movedWhenStill;
}

#if defined(__SSE2__)
// One dynamic band's detector for a run of samples: its band-pass on both lanes, the larger magnitude, the
// envelope.
struct DetectorJob
{
    // Both pointers must give n readable samples; a mono view points second at a silent buffer. In
    // every two-lane register below, the low lane belongs to first and the high lane to second.
    const float* first;
    const float* second;
    __m128d b0, b1, b2, a1, a2, s0, s1;
    __m128d lanes; // all ones in the lanes the level is taken from
    // Only the lowest float is used; the scalar instructions in runDetectorGroup leave the other
    // three alone.
    __m128 envelope;
    bool stereo;
};

// J detectors together, sample by sample, their state in registers: they are independent, so their filters
// overlap. Branch-free: the attack or release coefficient is picked by a mask, and a mono view's second
// lane is masked to +0, which never wins the maximum over the first lane's magnitude (nor over a NaN).
template <int J> void runDetectorGroup(DetectorJob* jobs, int n, __m128 attack, __m128 release) noexcept
{
    // Only the sign bit is set, so the and-not further down clears it and yields the absolute
    // value.
    const __m128d signBits = _mm_set1_pd(-0.0);
    __m128d s0[J], s1[J];
    __m128 envelope[J];
    for (int j = 0; j < J; ++j)
    {
        // Local copies let the compiler hold the states in registers over the whole run; they go
        // back into the jobs after the last sample.
        s0[j] = jobs[j].s0;
        s1[j] = jobs[j].s1;
        envelope[j] = jobs[j].envelope;
    }
    for (int i = 0; i < n; ++i)
    {
#pragma GCC unroll 4
        for (int j = 0; j < J; ++j)
        {
            const DetectorJob& job = jobs[j];
            const __m128d x =
                _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(job.first + i), _mm_load_ss(job.second + i)));
            // Transposed direct form II. The s0 update reads the old s1, so s1 has to be
            // overwritten last.
            const __m128d y = _mm_add_pd(_mm_mul_pd(job.b0, x), s0[j]);
            s0[j] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(job.b1, x), _mm_mul_pd(job.a1, y)), s1[j]);
            s1[j] = _mm_sub_pd(_mm_mul_pd(job.b2, x), _mm_mul_pd(job.a2, y));
            const __m128d a = _mm_and_pd(_mm_andnot_pd(signBits, y), job.lanes);
            // std::max(first, second): the second only where it is greater.
            const __m128d level = _mm_max_sd(_mm_unpackhi_pd(a, a), a);
            // The envelope is single precision, so the level is narrowed before the comparison,
            // just as in the scalar version of the detector.
            const __m128 l = _mm_cvtsd_ss(_mm_setzero_ps(), level);
            const __m128 e = envelope[j];
            const __m128 rising = _mm_cmpgt_ss(l, e);
            // The mask is all ones when the level is above the envelope, which keeps attack and
            // drops release; otherwise the and-not keeps release.
            const __m128 c = _mm_or_ps(_mm_and_ps(rising, attack), _mm_andnot_ps(rising, release));
            envelope[j] = _mm_add_ss(e, _mm_mul_ss(_mm_sub_ss(l, e), c));
        }
    }
    for (int j = 0; j < J; ++j)
    {
        jobs[j].s0 = s0[j];
        jobs[j].s1 = s1[j];
        jobs[j].envelope = envelope[j];
    }
}
#endif
} // namespace

BandEq::BandEq()
{
    for (auto& d : dynGainDb)
        d.store(0.0f, std::memory_order_relaxed);
    outputGain.setNow(0.0f);
    outputGain.setLength(outputRampSeconds, sampleRate);
}

BandEq::~BandEq()
{
    shutdown();
}

// Having no worker counts as stopped. Otherwise the result says whether the thread ended by itself
// within the timeout.
bool BandEq::stopWorker(int timeoutMs)
{
    return worker == nullptr || worker->stopThread(timeoutMs);
}

// The worker is stopped before anything else, since the kernels and buffers it may use are about
// to be replaced, and it is started again only when every buffer has its new size. Invalid sample
// rates fall back to 44100 Hz.
void BandEq::prepare(double newSampleRate, int maxBlockSize)
{
    stopWorker();
    worker.reset();
    freeKernels();

    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    preRing.setSampleRate(sampleRate);
    outputGain.setLength(outputRampSeconds, sampleRate);
    outputGain.setNow(1.0f);
    // Both flags make the next updateDesign ignore its early exit, jump to the new values instead
    // of gliding, and request a kernel if the phase mode needs one.
    resetPending = true;
    designPending = true;

    const int longest = longestFirLength(sampleRate);
    fft.prepare(9);
    numSlots = longest / partitionSize + 1;
    // feedDelay wraps with size - 1 as a bit mask, which works only for a power of two. The ring
    // covers the largest block (at least 512 samples) plus half the longest FIR and a margin.
    delayRingSize = powerOfTwoAbove(std::max(maxBlockSize, 512) + longest / 2 + 263);
    for (int c = 0; c < 2; ++c)
    {
        history[c].assign((size_t)(numSlots * numBins), {});
        prevInput[c].assign(partitionSize, 0.0f);
        curInput[c].assign(partitionSize, 0.0f);
        activeOut[c].assign(partitionSize, 0.0f);
        previousOut[c].assign(partitionSize, 0.0f);
        stagedOut[c].assign(partitionSize, 0.0f);
        delayRing[c].assign((size_t)delayRingSize, 0.0f);
        for (auto& role : partial)
            role[(size_t)c].assign(numBins, {});
    }
    accumulator.assign(numBins, {});
    work.assign(2 * fftSize, 0.0f);
    reset();

    worker = std::make_unique<Worker>(*this);
    worker->startThread(juce::Thread::Priority::low);
}

// Frees the storage that process works on, so no audio call may be running. The worker goes first,
// then the kernels, then the buffers. A second call finds everything empty and does no harm.
void BandEq::shutdown()
{
    stopWorker();
    worker.reset();
    freeKernels();
    for (int c = 0; c < 2; ++c)
    {
        history[c] = {};
        prevInput[c] = {};
        curInput[c] = {};
        activeOut[c] = {};
        previousOut[c] = {};
        stagedOut[c] = {};
        delayRing[c] = {};
        for (auto& role : partial)
            role[(size_t)c] = {};
    }
    accumulator = {};
    work = {};
    fft = {};
    numSlots = 0;
    // A size of zero is what makes process and skip return at once until prepare runs again.
    delayRingSize = 0;
}

// Call it only with the worker stopped and no audio being processed: active, previous and staged
// are deleted without any synchronisation. Deleting null is allowed, so empty slots need no test.
void BandEq::freeKernels() noexcept
{
    jassert(worker == nullptr || !worker->isThreadRunning());
    delete active;
    delete previous;
    delete staged;
    active = previous = staged = nullptr;
    delete pending.exchange(nullptr);
    for (auto& slot : retired)
        delete slot.exchange(nullptr);
    // A fade mixes in the previous kernel's output, so it cannot go on once that kernel is gone.
    fadeLeft = 0;
}

// Clears signal memory only. Coefficients, gliding values and the active flags stay, so the bands
// carry on with the same curve from silence.
void BandEq::clearBandStates() noexcept
{
    for (auto& st : bands)
    {
        st.cascade.clearState();
        st.dynCascade.clearState();
        st.detectorState = {};
        st.envelope = 0.0f;
    }
    soloState = {};
}

void BandEq::clearColourState() noexcept
{
    tubeState = {};
    consoleState = {};
}

// Returns all signal memory to silence without touching settings or designs. Clearing filtersStale
// is right here because the states it warns about have just been cleared.
void BandEq::reset() noexcept
{
    clearBandStates();
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i].dynGainDb = 0.0f;
        dynGainDb[i].store(0.0f, std::memory_order_relaxed);
    }
    clearColourState();
    clearFirHistory();
    for (auto& ring : delayRing)
        std::fill(ring.begin(), ring.end(), 0.0f);
    delayCounter = 0;
    filtersStale = false;
}

// A range of 0 dB is excluded since its gain could never leave 0, which spares the detector run.
bool qualifiesForDynamics(const EqBand& band) noexcept
{
    return band.on && band.dynamic && isDynamicType(band.type) && band.rangeDb != 0.0f;
}

float dynamicGainDb(const EqBandState& st) noexcept
{
    if (!qualifiesForDynamics(st.band))
        return 0.0f;
    // The floor at -120 dB also covers an envelope of exactly zero, whose logarithm would be minus
    // infinity.
    const double level =
        st.envelope > 0.0f ? std::max(20.0 * std::log10((double)st.envelope), -120.0) : -120.0;
    const double over = level - st.band.thresholdDb;
    // Soft knee 6 dB wide: nothing below -3 dB, a parabola up to +3 dB, then the excess itself.
    // The pieces meet, since at +3 dB the parabola gives 36 / 12 = 3; right at the threshold it
    // gives 9 / 12 = 0.75.
    const double k = over < -3.0 ? 0.0 : (over < 3.0 ? (over + 3.0) * (over + 3.0) / 12.0 : over);
    const double amount = 0.75 * k;
    const double range = st.band.rangeDb;
    // The range sets both direction and limit. With a threshold of -20 dB and a level of -10 dB
    // the amount is 0.75 * 10 = 7.5 dB: a range of -6 yields -6, a range of +12 yields +7.5.
    return (float)(range < 0.0 ? std::max(-amount, range) : std::min(amount, range));
}

// Past the saturation point the law gives the range exactly; the margin of 0.01 dB dwarfs the logarithm's
// rounding, so the shortcut never changes a result.
float currentDynamicGainDb(EqBandState& st) noexcept
{
    if (!qualifiesForDynamics(st.band))
        return 0.0f;
    // The limit depends on threshold and range alone, so the power is computed only when one of
    // them changes.
    if (st.band.thresholdDb != st.saturationThresholdDb || st.band.rangeDb != st.saturationRangeDb)
    {
        st.saturationThresholdDb = st.band.thresholdDb;
        st.saturationRangeDb = st.band.rangeDb;
        // Solves 0.75 * over = |range| for the excess, but never below 3 dB, because that line
        // holds only above the knee. For a range of -6 dB and a threshold of -20 dB, over is 8.01
        // and the envelope limit is about 0.2515.
        const double over = std::max(3.0, std::abs((double)st.band.rangeDb) / 0.75) + 0.01;
        const double e = std::pow(10.0, ((double)st.band.thresholdDb + over) / 20.0);
        st.saturatedEnvelope = std::isfinite(e) ? e : std::numeric_limits<double>::infinity();
    }
    if ((double)st.envelope >= st.saturatedEnvelope)
        return st.band.rangeDb;
    return dynamicGainDb(st);
}

void BandEq::updateDesign(const EqSettings& n) noexcept
{
    // The settings are rebuilt before every chunk: when nothing moved, every step below would leave the
    // state as it is.
    if (!resetPending && !designPending && n.identical(settings))
        return;
    // These comparisons need the old settings, so they must stay ahead of the assignment of n
    // further down.
    const bool latencyChanged =
        n.phaseMode != settings.phaseMode || n.resolution != settings.resolution || resetPending;
    const bool designChanged = !n.sameDesign(settings) || designPending || resetPending;
    const bool modelChanged = n.model != settings.model;

    for (size_t i = 0; i < bands.size(); ++i)
    {
        const EqBand& b = n.bands[i];
        EqBandState& st = bands[i];
        // Both flags compare the new band with the one stored from the last call, so they are
        // worked out before st.band is overwritten.
        const bool detectorChanged = resetPending || b.dynamic != st.band.dynamic ||
                                     b.freqHz != st.band.freqHz || b.q != st.band.q || b.type != st.band.type;
        const bool structural = resetPending || b.on != st.band.on || b.type != st.band.type ||
                                b.slope != st.band.slope || b.stereo != st.band.stereo || modelChanged;
        st.band = b;
        st.dynamicNow = qualifiesForDynamics(b);
        // A band switched off gets a target of 0 dB rather than vanishing, so a gain type fades
        // out in updateBandFilters before it is dropped.
        st.targetGainDb = b.on ? scaledBandGain(b, n.gainScale) : 0.0;
        if (detectorChanged)
        {
            // The second clamp keeps the detector below Nyquist: at 44.1 kHz a 30000 Hz band is
            // detected at 19845 Hz.
            const double w0 = std::clamp(clampFreq(b.freqHz), 10.0, 0.45 * sampleRate) * twoPi / sampleRate;
            AnalogSection s;
            // The detector listens where the band acts: below the corner for a low shelf, above it
            // for a high shelf, around the centre for the other types. The Q floor of 0.5 keeps a
            // very wide band's detector from opening further.
            if (b.type == lowShelf)
                s = {0, w0, 0.7071, 1.0, 1.0};
            else if (b.type == highShelf)
                s = {1, w0, 0.7071, 1.0, 1.0};
            else
                s = {8, w0, std::max(clampQ(b.q), 0.5), 1.0, 1.0};
            st.detector = matchedBiquad(s, 1.0);
        }
        if (structural)
        {
            // Frequency and Q jump here instead of gliding, because a change of type, slope,
            // stereo mode, model or on state gives a new filter anyway. A smooth glide applies
            // only to plain parameter moves.
            st.curFreqHz = clampFreq(b.freqHz);
            st.curQ = clampQ(b.q);
            if (!isGainType(b.type))
                st.curGainDb = 0.0;
            else if (resetPending)
                st.curGainDb = scaledBandGain(b, n.gainScale);
            else if (!st.active)
                st.curGainDb = 0.0;
            if (resetPending)
                st.active = b.on; // a fresh start never fades a band that is off
            else if (b.on)
                st.active = true;
            // No real design has -1 sections, so the next updateBandFilters sees a changed count,
            // clears the cascade state and designs every section afresh.
            st.designedCount = -1;
        }
    }

    if (resetPending)
        for (size_t i = 0; i < bands.size(); ++i)
        {
            bands[i].dynGainDb = 0.0f;
            dynGainDb[i].store(0.0f, std::memory_order_relaxed);
        }

    settings = n;

    // Kernels and FIR history belong to one latency, so both are dropped with the change. This
    // comes before requestKernel below, so the new request is not retired along with them.
    if (latencyChanged)
    {
        latencySamples.store(eqLatency(n.phaseMode, n.resolution, sampleRate), std::memory_order_relaxed);
        retireAllKernels();
        clearFirHistory();
    }
    if (modelChanged)
        clearColourState();
    if (designChanged)
    {
        designPending = false;
        updateAutoGain(n);
        if (n.phaseMode != zeroLatency)
            requestKernel(n);
    }

    // One-pole coefficient per sample: 10 ms at 48 kHz gives 1 - exp(-1 / 480), about 0.0021. The
    // floors of 0.05 ms and 1 ms keep the division away from zero.
    dynAttackCoef =
        (float)(1.0 - std::exp(-1.0 / (std::max((double)n.dynAttackMs, 0.05) * 0.001 * sampleRate)));
    dynReleaseCoef =
        (float)(1.0 - std::exp(-1.0 / (std::max((double)n.dynReleaseMs, 1.0) * 0.001 * sampleRate)));

    // Reads the automatic gain after updateAutoGain has stored it, so a design change reaches the
    // output gain in the same call.
    const double db = (n.autoGain ? (double)autoGainDb.load(std::memory_order_relaxed) : 0.0) + n.outputDb;
    // At -100 dB or below, and for a value that is not finite, the output is fully silent.
    const float linear = db <= -100.0 || !std::isfinite(db) ? 0.0f : (float)std::pow(10.0, db / 20.0);
    if (resetPending)
    {
        outputGain.setNow(linear);
        // Cleared only here, at the end, because the steps above all still depend on it.
        resetPending = false;
    }
    else
        outputGain.setTarget(linear);
}

// Refreshes what depends on the whole design: the solo filter, the console low-pass and the
// automatic gain. The solo choice comes first and holds even when the model is off.
void BandEq::updateAutoGain(const EqSettings& s) noexcept
{
    soloActive = false;
    if (s.soloBand >= 0 && s.soloBand < numEqBands && s.bands[(size_t)s.soloBand].on)
    {
        const auto& b = s.bands[(size_t)s.soloBand];
        const double hz = std::clamp(clampFreq(b.freqHz), 10.0, 0.45 * sampleRate);
        // Cuts have no useful centre width of their own here, so they get a fixed 0.7; for the
        // other types a floor of 0.3 keeps the solo band-pass from growing too wide.
        const double q = (b.type == lowCut || b.type == highCut) ? 0.7 : std::max(clampQ(b.q), 0.3);
        soloFilter = matchedBiquad({8, hz * twoPi / sampleRate, q, 1.0, 1.0}, 1.0);
        soloActive = true;
    }

    consoleLowPass = matchedBiquad({0, 180.0 * twoPi / sampleRate, 0.7071, 1.0, 1.0}, 1.0);

    // The curve's average over 24 points from 40 Hz to 12 kHz; each band's sections are made once and a
    // band off the stereo image counts half. Products of floored band magnitudes keep it to two logs a point.
    double sum = 0.0;
    if (s.model != eqOff)
    {
        std::array<double, 24> full, half;
        full.fill(1.0);
        half.fill(1.0);
        for (size_t n = 0; n < s.bands.size(); ++n)
        {
            const auto& b = s.bands[n];
            if (!b.on)
                continue;
            auto& curve = bandCurves[n];
            if (!curve.valid || !sameCurveInputs(curve.band, b) || curve.model != s.model ||
                curve.gainScale != s.gainScale || curve.sampleRate != sampleRate)
            {
                // Only the bands that changed are evaluated again, so a moving gain costs one band.
                const auto list =
                    bandSections(b, s.model, sampleRate, b.freqHz, b.q, scaledBandGain(b, s.gainScale));
                for (size_t i = 0; i < full.size(); ++i)
                {
                    // Points are evenly spaced in octaves: i = 0 gives 40 Hz and i = 23 gives 40 *
                    // 300 = 12000 Hz.
                    const double w = twoPi * 40.0 * std::pow(300.0, (double)i / 23.0) / sampleRate;
                    double magnitude = 1.0;
                    for (int k = 0; k < list.count; ++k)
                        magnitude *= std::abs(sectionResponse(list.sections[(size_t)k], w));
                    // The floor of -180 dB keeps a notch that hits a grid point exactly from
                    // turning the logarithm into minus infinity.
                    curve.magnitude[i] = std::max(magnitude, 1e-9);
                }
                // The key is stored with the magnitudes just computed, so the comparison above can
                // accept this curve on the next call.
                curve = {true, b, s.model, s.gainScale, sampleRate, curve.magnitude};
            }
            for (size_t i = 0; i < full.size(); ++i)
                (b.stereo == stereoBoth ? full : half)[i] *= curve.magnitude[i];
        }
        for (size_t i = 0; i < full.size(); ++i)
            sum += 20.0 * std::log10(full[i]) + 10.0 * std::log10(half[i]);
    }
    // The sign is flipped to compensate: a curve averaging +3 dB gives -3 dB of gain. The
    // correction stops at 12 dB either way.
    autoGainDb.store((float)std::clamp(-sum / 24.0, -12.0, 12.0), std::memory_order_relaxed);
}

void BandEq::updateBandFilters(int numSamples) noexcept
{
    // The step follows the run length, so a shorter last run moves the parameters proportionally
    // less and the glide time does not depend on the host's block size.
    const double step = 1.0 - std::exp(-numSamples / (glideSeconds * sampleRate));
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EqBandState& st = bands[i];
        if (!st.active)
            continue;
        const EqBand& b = st.band;
        const bool gainType = isGainType(b.type);
        const double target = st.targetGainDb;

        bool moved = glide(st.curFreqHz, clampFreq(b.freqHz), step, st.designedCount < 0);
        // glide stands on the left of the || so that it always runs; the other way round, a moving
        // frequency would freeze the Q.
        moved = glide(st.curQ, clampQ(b.q), step, false) || moved;
        bool gainMoved = moved;
        const double d = target - st.curGainDb;
        // The gain glides linearly in dB, since it may cross zero where a ratio has no meaning,
        // and snaps within 0.005 dB.
        if (std::abs(d) > 0.005)
        {
            st.curGainDb += d * step;
            gainMoved = true;
        }
        else if (st.curGainDb != target)
        {
            st.curGainDb = target;
            gainMoved = true;
        }

        // Uses the envelope left by the previous run, because runDetectors comes after this
        // method; the dynamic gain therefore trails the input by one run.
        const float dyn = currentDynamicGainDb(st);
        st.dynGainDb = dyn;
        dynGainDb[i].store(dyn, std::memory_order_relaxed);

        // A type without gain cannot fade and stops at once. A gain type goes on until it is
        // within 0.05 dB of flat, where removing it is barely a step.
        if (!b.on && (!gainType || std::abs(st.curGainDb) < 0.05))
        {
            st.active = false;
            st.cascade.count = 0;
            st.dynGainDb = 0.0f;
            dynGainDb[i].store(0.0f, std::memory_order_relaxed);
            continue;
        }

        // Detector ripple below 0.02 dB does not justify new coefficients. The comparison is with
        // the gain last designed, so slow drift still adds up to a redesign.
        if (gainMoved || std::abs(dyn - st.lastDesignDynDb) > 0.02)
        {
            const SectionList list =
                bandSections(b, settings.model, sampleRate, st.curFreqHz, st.curQ, st.curGainDb + dyn);
            // With another number of sections the old states would belong to different filters, so
            // they are cleared.
            const bool countChanged = list.count != st.designedCount;
            if (countChanged)
                st.cascade.clearState();
            for (int k = 0; k < list.count; ++k)
            {
                const auto& section = list.sections[(size_t)k];
                // A new frequency, Q or section count goes through sectionBiquad, a change of gain
                // alone through matchedBiquad with the ratio kept per section. Since designedCount
                // starts at -1, the first design takes the sectionBiquad way.
                st.cascade.sections[(size_t)k] = (moved || countChanged)
                                                     ? sectionBiquad(section, st.matchRatio[(size_t)k])
                                                     : matchedBiquad(section, st.matchRatio[(size_t)k]);
            }
            st.cascade.count = list.count;
            st.designedCount = list.count;
            st.lastDesignDynDb = dyn;
        }
    }
}

// Builds a second cascade per band that carries only the dynamic gain, at the raw frequency and Q
// and with the clean model. runBands picks it when dynamicOnly is set.
void BandEq::updateDynamicCascades() noexcept
{
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EqBandState& st = bands[i];
        if (!qualifiesForDynamics(st.band))
        {
            st.dynCascade.count = 0;
            st.dynGainDb = 0.0f;
            dynGainDb[i].store(0.0f, std::memory_order_relaxed);
            continue;
        }
        if (st.dynCascade.count == 0)
        {
            // An impossible gain forces a design in this same call, even if the dynamic gain
            // happens to equal the last one used.
            st.lastDesignDynDb = 1e9;
            st.dynCascade.clearState();
        }
        const float dyn = currentDynamicGainDb(st);
        st.dynGainDb = dyn;
        dynGainDb[i].store(dyn, std::memory_order_relaxed);
        if (std::abs(dyn - st.lastDesignDynDb) > 0.02)
        {
            const SectionList list =
                bandSections(st.band, eqClean, sampleRate, st.band.freqHz, st.band.q, dyn);
            for (int k = 0; k < list.count; ++k)
                st.dynCascade.sections[(size_t)k] =
                    sectionBiquad(list.sections[(size_t)k], st.matchRatio[(size_t)k]);
            if (list.count != st.dynCascade.count)
                st.dynCascade.clearState();
            st.dynCascade.count = list.count;
            st.lastDesignDynDb = dyn;
        }
    }
}

// Updates every dynamic band's envelope from the unfiltered input, so earlier bands do not
// influence the detection. Bands whose cascade has no sections are left out and keep their
// envelope.
void BandEq::runDetectors(const float* xL, const float* xR, int n, bool dynamicOnly) noexcept
{
    // The mid and side buffers hold no more than cascadeMaxBlock samples.
    n = std::min(n, cascadeMaxBlock);
    int count = 0;
    for (auto& st : bands)
    {
        const BiquadCascade& cascade = dynamicOnly ? st.dynCascade : st.cascade;
        if (cascade.count > 0 && (dynamicOnly || (st.active && st.dynamicNow)))
            detecting[(size_t)count++] = &st;
    }
    if (count == 0)
        return;
    std::array<float, cascadeMaxBlock> mid, side, silence{};
    for (int i = 0; i < n; ++i)
    {
        mid[(size_t)i] = (xL[i] + xR[i]) * 0.5f;
        side[(size_t)i] = (xL[i] - xR[i]) * 0.5f;
    }
    const auto source = [&](int stereo) -> const float*
    {
        switch (stereo)
        {
        case stereoRight:
            return xR;
        case stereoMid:
            return mid.data();
        case stereoSide:
            return side.data();
        default:
            return xL;
        }
    };

#if defined(__SSE2__)
    // A mono view runs in the first lane; the second lane's result and state are thrown away.
    std::array<DetectorJob, numEqBands> jobs;
    for (int j = 0; j < count; ++j)
    {
        EqBandState& st = *detecting[(size_t)j];
        const Biquad& q = st.detector;
        // Values outside the known stereo modes are detected on both channels, matching the left
        // pointer that source returns by default.
        const bool stereo =
            st.band.stereo == stereoBoth || st.band.stereo >= numStereoModes || st.band.stereo < 0;
        jobs[(size_t)j] = {source(st.band.stereo),
                           stereo ? xR : silence.data(),
                           _mm_set1_pd(q.b0),
                           _mm_set1_pd(q.b1),
                           _mm_set1_pd(q.b2),
                           _mm_set1_pd(q.a1),
                           _mm_set1_pd(q.a2),
                           _mm_setr_pd(st.detectorState[0][0], stereo ? st.detectorState[1][0] : 0.0),
                           _mm_setr_pd(st.detectorState[0][1], stereo ? st.detectorState[1][1] : 0.0),
                           _mm_castsi128_pd(_mm_set_epi64x(stereo ? -1 : 0, -1)),
                           _mm_set_ss(st.envelope),
                           stereo};
    }
    const __m128 attack = _mm_set_ss(dynAttackCoef), release = _mm_set_ss(dynReleaseCoef);
    int g = 0;
    // Groups of four first, then one call for the rest: seven bands run as 4 + 3.
    for (; g + 4 <= count; g += 4)
        runDetectorGroup<4>(jobs.data() + g, n, attack, release);
    switch (count - g)
    {
    case 3:
        runDetectorGroup<3>(jobs.data() + g, n, attack, release);
        break;
    case 2:
        runDetectorGroup<2>(jobs.data() + g, n, attack, release);
        break;
    case 1:
        runDetectorGroup<1>(jobs.data() + g, n, attack, release);
        break;
    default:
        break;
    }
    for (int j = 0; j < count; ++j)
    {
        EqBandState& st = *detecting[(size_t)j];
        const DetectorJob& job = jobs[(size_t)j];
        alignas(16) double s0[2], s1[2];
        _mm_store_pd(s0, job.s0);
        _mm_store_pd(s1, job.s1);
        // The registers hold one delay element for both lanes, the band state holds both elements
        // per channel, so the values are transposed here. A mono view leaves the second channel's
        // state untouched.
        st.detectorState[0] = {s0[0], s1[0]};
        if (job.stereo)
            st.detectorState[1] = {s0[1], s1[1]};
        st.envelope = _mm_cvtss_f32(job.envelope);
    }
#else
    for (int j = 0; j < count; ++j)
    {
        EqBandState& st = *detecting[(size_t)j];
        const bool stereo =
            st.band.stereo == stereoBoth || st.band.stereo >= numStereoModes || st.band.stereo < 0;
        const float* first = source(st.band.stereo);
        for (int i = 0; i < n; ++i)
        {
            double level = std::abs(st.detector.run(first[i], st.detectorState[0]));
            if (stereo)
                level = std::max(level, std::abs(st.detector.run(xR[i], st.detectorState[1])));
            const float l = (float)level;
            st.envelope += (l - st.envelope) * (l > st.envelope ? dynAttackCoef : dynReleaseCoef);
        }
    }
#endif
}

// Filters one band in place on the view it is set to. n must not exceed cascadeMaxBlock, since the
// mid and side buffers are not checked.
void BandEq::applyBand(BiquadCascade& cascade, int stereo, float* yL, float* yR, int n) noexcept
{
    switch (stereo)
    {
    case stereoLeft:
        runCascadeBlock(cascade, 0, yL, n);
        break;
    case stereoRight:
        runCascadeBlock(cascade, 1, yR, n);
        break;
    case stereoMid:
    case stereoSide:
    {
        std::array<float, cascadeMaxBlock> mid, side;
        for (int i = 0; i < n; ++i)
        {
            mid[(size_t)i] = (yL[i] + yR[i]) * 0.5f;
            side[(size_t)i] = (yL[i] - yR[i]) * 0.5f;
        }
        // Only the chosen half is filtered. With L = 0.6 and R = 0.2, mid is 0.4 and side 0.2;
        // doubling mid gives L = 1.0 and R = 0.6, so the difference between the channels stays.
        runCascadeBlock(cascade, 0, stereo == stereoMid ? mid.data() : side.data(), n);
        for (int i = 0; i < n; ++i)
        {
            yL[i] = mid[(size_t)i] + side[(size_t)i];
            yR[i] = mid[(size_t)i] - side[(size_t)i];
        }
        break;
    }
    default:
    {
        std::array<ChainStage, SectionList::capacity> stages;
        for (int k = 0; k < cascade.count; ++k)
            stages[(size_t)k] = {&cascade.sections[(size_t)k], &cascade.state[(size_t)k],
                                 k == cascade.count - 1};
        runStereoChain(stages.data(), cascade.count, yL, yR, n);
        break;
    }
    }
}

// With dynamicOnly the bands work on what yL and yR already hold, so the caller must fill them;
// otherwise they start as copies of the input. The detectors read xL and xR in both cases.
void BandEq::runBands(const float* xL, const float* xR, float* yL, float* yR, int n,
                      bool dynamicOnly) noexcept
{
    if (!dynamicOnly)
    {
        std::copy(xL, xL + n, yL);
        std::copy(xR, xR + n, yR);
    }
    runDetectors(xL, xR, n, dynamicOnly);
    int length = 0;
    const auto runChain = [&]
    {
        runStereoChain(chain.data(), length, yL, yR, n);
        length = 0;
    };
    for (auto& st : bands)
    {
        BiquadCascade& cascade = dynamicOnly ? st.dynCascade : st.cascade;
        if (cascade.count <= 0 || !(dynamicOnly || st.active))
            continue;
        // Neighbouring stereo bands are collected into one chain and run together. A band on a
        // single view first flushes that chain, which may be empty, so the bands keep their order.
        if (st.band.stereo == stereoBoth)
        {
            for (int k = 0; k < cascade.count; ++k)
                chain[(size_t)length++] = {&cascade.sections[(size_t)k], &cascade.state[(size_t)k], false};
            chain[(size_t)(length - 1)].endsBand = true;
        }
        else
        {
            runChain(); // the bands before this one come first
            applyBand(cascade, st.band.stereo, yL, yR, n);
        }
    }
    runChain();
}

float BandEq::colour(int channel, float x) noexcept
{
    switch (settings.model)
    {
    case eqTube:
    {
        static const double t0 = std::tanh(0.261);
        // Biased tanh: t0 is tanh(0.18 * 1.45), so silence maps to zero, and the divisor is the
        // slope at the bias, so small signals keep unity gain.
        const double u = (std::tanh((x + 0.18) * 1.45) - t0) / ((1.0 - t0 * t0) * 1.45);
        // Blends in 18 % of the curve: for x = 0.5, u is about 0.369 and v about 0.476.
        const double v = x + 0.18 * (u - x);
        double& vPrev = tubeState[(size_t)(2 * channel)];
        double& outPrev = tubeState[(size_t)(2 * channel + 1)];
        // The lopsided curve creates an offset; this one-pole high-pass removes it, with the last
        // input and output kept per channel.
        const double out = v - vPrev + 0.9995 * outPrev;
        vPrev = v;
        outPrev = out;
        return (float)out;
    }
    case eqConsole:
    {
        // Single-precision tanh: its error stays far below the float output's rounding at these weights.
        const double c = consoleLowPass.run(x, consoleState[(size_t)channel]);
        // Replaces 44 % of the lows with a saturated copy: for c = 0.5 that takes about 0.045 off
        // the sample. Quiet signals pass unchanged because tanh(1.8c) / 1.8 has a slope of 1 at
        // zero.
        const double f = x + 0.44 * ((double)std::tanh((float)(1.8 * c)) / 1.8 - c);
        return (float)(f + 0.05 * ((double)std::tanh((float)f) - f));
    }
    case eqPunch:
    {
        const float a = std::abs(x);
        if (a <= 0.6f)
            return x;
        // Starts at 0.6 with a slope of 1, so there is no corner, and levels off toward 1.0: an
        // input of 1.0 comes out at about 0.905.
        return std::copysign(0.6f + 0.4f * std::tanh((a - 0.6f) / 0.4f), x);
    }
    default:
        return x;
    }
}

float BandEq::soloSample(int channel, float x) noexcept
{
    return (float)soloFilter.run(x, soloState[(size_t)channel]);
}

// Solo filters sL and sR, not the equalised y values, and skips the colour stage, so the soloed
// region is heard without the bands' effect.
void BandEq::soloOrColour(float& yL, float& yR, float sL, float sR) noexcept
{
    if (soloActive)
    {
        yL = soloSample(0, sL);
        yR = soloSample(1, sR);
    }
    else
    {
        yL = colour(0, yL);
        yR = colour(1, yR);
    }
}

void BandEq::feedDelay(float xL, float xR) noexcept
{
    const uint32_t mask = (uint32_t)delayRingSize - 1;
    delayRing[0][delayCounter & mask] = xL;
    delayRing[1][delayCounter & mask] = xR;
    ++delayCounter;
}

// Keeps the delay ring current while nothing is filtered, and marks the filters stale so that the
// next filtering process call clears them first.
void BandEq::skip(const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (delayRingSize == 0 || numChannels < 1)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = channels[0][i];
        feedDelay(xL, numChannels > 1 ? channels[1][i] : xL);
    }
    filtersStale = true;
}

void BandEq::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = std::min(numChannels, 2);
    if (numChannels < 1 || numSamples < 1 || delayRingSize == 0)
        return;
    const bool filtering = settings.model != eqOff;
    if (filtering)
    {
        // Pushed before any processing because the channels are overwritten in place. A mono input
        // gives index 0 for both sides.
        preRing.push(channels[0], channels[numChannels - 1], numSamples);
        if (filtersStale)
        {
            // Filters that did not run while the audio passed by start cleared, so nothing old rings on.
            clearBandStates();
            clearColourState();
            filtersStale = false;
            // In FIR modes the outputs are regenerated after the clearing, before processFir runs.
            if (settings.phaseMode != zeroLatency)
                regenerateOutputs(numChannels);
        }
    }

    // The published latency depends on phase mode and resolution, not on the model, so the FIR
    // path runs even with the model off and is told so by the flag.
    if (settings.phaseMode != zeroLatency)
        processFir(channels, numChannels, numSamples, filtering);
    else if (filtering)
        processZeroLatency(channels, numChannels, numSamples);
    else
        skip(channels, numChannels, numSamples);
}

// Shortcut for a whole run when only a constant gain and the limit remain. It returns false
// without changing the samples, and the caller then finishes them one at a time.
bool BandEq::finishTameRun(float* yL, float* yR, int n) noexcept
{
    if (soloActive || settings.model != eqClean || outputGain.isRamping())
        return false;
    bool tame = true;
    // A NaN fails the comparison and so counts as not tame. The plain & evaluates every term,
    // which keeps the loop free of branches.
    for (int i = 0; i < n; ++i)
        tame = tame & (std::abs(yL[i]) < runaway) & (std::abs(yR[i]) < runaway);
    if (!tame)
        return false;
    const float g = outputGain.getTarget();
    for (int i = 0; i < n; ++i)
    {
        yL[i] = std::clamp(g * yL[i], -outputLimit, outputLimit);
        yR[i] = std::clamp(g * yR[i], -outputLimit, outputLimit);
    }
    return true;
}

void BandEq::processZeroLatency(float* const* channels, int numChannels, int numSamples) noexcept
{
    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    // CLEAN with no band sounding and nothing soloed filters nothing: the bands' runs would copy the
    // input, so each sample goes straight to the delay ring, the runaway check and the output gain.
    if (settings.model == eqClean && !soloActive &&
        std::none_of(bands.begin(), bands.end(), [](const EqBandState& st) { return st.active; }))
    {
        // A band fading out is still active, so this path is not entered until its fade has ended.
        for (int i = 0; i < numSamples; ++i)
        {
            const float x0 = left[i];
            const float x1 = right != nullptr ? right[i] : x0;
            feedDelay(x0, x1);
            float l = x0, r = x1;
            finishSample(l, r, x0, x1);
            left[i] = l;
            if (right != nullptr)
                right[i] = r;
        }
        return;
    }
    std::array<float, subBlock> xL, xR, yL, yR;
    for (int start = 0; start < numSamples; start += subBlock)
    {
        const int len = std::min(subBlock, numSamples - start);
        updateBandFilters(len);
        // The input is copied because the channels are overwritten, while solo and a rerun after a
        // runaway still need the original samples.
        for (int i = 0; i < len; ++i)
        {
            xL[(size_t)i] = left[start + i];
            xR[(size_t)i] = right != nullptr ? right[start + i] : xL[(size_t)i];
            feedDelay(xL[(size_t)i], xR[(size_t)i]);
        }
        runBands(xL.data(), xR.data(), yL.data(), yR.data(), len, false);
        if (finishTameRun(yL.data(), yR.data(), len))
        {
            std::copy(yL.begin(), yL.begin() + len, left + start);
            if (right != nullptr)
                std::copy(yR.begin(), yR.begin() + len, right + start);
            continue;
        }
        for (int i = 0; i < len; ++i)
        {
            float l = yL[(size_t)i], r = yR[(size_t)i];
            // When the last sample of the run is the runaway one, nothing is left to repeat.
            if (finishSample(l, r, xL[(size_t)i], xR[(size_t)i]) && i + 1 < len)
            {
                // The filters start cleared after a runaway sample: the rest of the run goes again.
                const int from = i + 1;
                runBands(xL.data() + from, xR.data() + from, yL.data() + from, yR.data() + from, len - from,
                         false);
            }
            left[start + i] = l;
            if (right != nullptr)
                right[start + i] = r;
        }
    }
}

} // namespace quorvane::mix
