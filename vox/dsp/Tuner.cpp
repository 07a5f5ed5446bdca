/*
 * Corrects a voice's pitch sample by sample. process() low-passes the input, keeps every second
 * sample in a ring and calls analyse() once per hop; the full-rate input goes through the pitch
 * shifter, whose ratio glides to the target analyse() last set. analyse() measures the pitch,
 * feeds the key detection, picks a note and turns the distance to it, plus vibrato and note edits,
 * into that target. prepare() must come first, as it sets the rates, filters and buffers. Results
 * for other readers are published through atomics.
 */
#include "Tuner.h"

#include "mix/dsp/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#define QV_TUNER_X86 1
#endif

namespace quorvane::vox
{

namespace
{
constexpr double windowMs = 28.0;
constexpr int majorDegrees[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int minorDegrees[7] = {0, 2, 3, 5, 7, 8, 10};

double roundHalfAway(double v) noexcept
{
    return std::round(v);
}

// An even number of periods close to 55 % of the window.
double syncedWindow(double base, double period) noexcept
{
    // With base 1234.8 and period 100, 3.4 rounds to 3 and the window is 600, so taps half a
    // window apart sit three whole periods apart. A period too long for this is capped at base.
    return std::min(base, 2.0 * period * std::max(1.0, roundHalfAway(0.55 * base * 0.5 / period)));
}

int pitchClassOf(double frequency) noexcept
{
    const long n = std::lround(12.0 * std::log2(frequency / 440.0) + 69.0);
    // The second modulo keeps the class in 0 .. 11 for negative note numbers too: -1 gives 11. 440
    // Hz is note 69, class 9.
    return (int)(((n % 12) + 12) % 12);
}

// Pearson correlation of x with the profile rotated to the tonic. x must already have its mean
// removed; only the profile is centred here. The small constant makes an all-zero x give 0 instead
// of a division by zero.
double correlation(const std::array<double, 12>& x, const double* profile, int tonic) noexcept
{
    double mean = 0.0;
    for (int j = 0; j < 12; ++j)
        mean += profile[j];
    mean /= 12.0;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int j = 0; j < 12; ++j)
    {
        const double y = profile[((j - tonic) % 12 + 12) % 12] - mean;
        sxy += x[(size_t)j] * y;
        sxx += x[(size_t)j] * x[(size_t)j];
        syy += y * y;
    }
    return sxy / std::sqrt(sxx * syy + 1e-12);
}

// The difference function of one lag: eight partial sums, each of every eighth squared difference taken
// in order, added up in double. The vector forms below run four lags side by side (their sums are
// independent, so the adds overlap) and keep every partial sum's order, so all forms agree bit for bit.
double laggedSum(const float (&acc)[8]) noexcept
{
    return ((double)acc[0] + acc[1] + acc[2] + acc[3]) + ((double)acc[4] + acc[5] + acc[6] + acc[7]);
}

void differencesPlain(const float* f, int tau, int count, double* out) noexcept
{
    for (int t = 0; t < count; ++t)
    {
        float acc[8] = {};
        const float* g = f + tau + t;
        for (int j = 0; j < Tuner::compared; j += 8)
            for (int k = 0; k < 8; ++k)
            {
                const float d = f[j + k] - g[j + k];
                acc[k] += d * d;
            }
        out[t] = laggedSum(acc);
    }
}

#if defined(QV_TUNER_X86)
void differencesSse(const float* f, int tau, double* out) noexcept
{
    __m128 lo[4], hi[4];
    for (int t = 0; t < 4; ++t)
        lo[t] = hi[t] = _mm_setzero_ps();
    for (int j = 0; j < Tuner::compared; j += 8)
    {
        const __m128 x0 = _mm_loadu_ps(f + j), x1 = _mm_loadu_ps(f + j + 4);
        for (int t = 0; t < 4; ++t)
        {
            const float* g = f + j + tau + t;
            const __m128 d0 = _mm_sub_ps(x0, _mm_loadu_ps(g));
            const __m128 d1 = _mm_sub_ps(x1, _mm_loadu_ps(g + 4));
            lo[t] = _mm_add_ps(lo[t], _mm_mul_ps(d0, d0));
            hi[t] = _mm_add_ps(hi[t], _mm_mul_ps(d1, d1));
        }
    }
    for (int t = 0; t < 4; ++t)
    {
        float acc[8];
        _mm_storeu_ps(acc, lo[t]);
        _mm_storeu_ps(acc + 4, hi[t]);
        out[t] = laggedSum(acc);
    }
}

// The target attribute allows AVX in this function whatever the build's flags, so it may run only
// after the CPU check in differences(). Multiply and add stay separate, since a fused form would
// round differently from the other two.
__attribute__((target("avx"))) void differencesAvx(const float* f, int tau, double* out) noexcept
{
    __m256 sum[4];
    for (int t = 0; t < 4; ++t)
        sum[t] = _mm256_setzero_ps();
    for (int j = 0; j < Tuner::compared; j += 8)
    {
        const __m256 x = _mm256_loadu_ps(f + j);
        for (int t = 0; t < 4; ++t)
        {
            const __m256 d = _mm256_sub_ps(x, _mm256_loadu_ps(f + j + tau + t));
            sum[t] = _mm256_add_ps(sum[t], _mm256_mul_ps(d, d));
        }
    }
    for (int t = 0; t < 4; ++t)
    {
        float acc[8];
        _mm256_storeu_ps(acc, sum[t]);
        out[t] = laggedSum(acc);
    }
}
#endif

// The difference function at lags tau .. tau + count - 1 (count at most 4) into out.
void differences(const float* f, int tau, int count, double* out) noexcept
{
#if defined(QV_TUNER_X86)
    // The vector forms always fill four lags; a shorter last group goes to the plain form so
    // nothing is written past its count.
    if (count == 4)
    {
        if (mix::cpuHasAvx())
            differencesAvx(f, tau, out);
        else
            differencesSse(f, tau, out);
        return;
    }
#endif
    differencesPlain(f, tau, count, out);
}
} // namespace

void Tuner::Settings::takeFrom(const VoxParams& p) noexcept
{
    tune = p.tune;
    speed = p.speed;
    trans = p.trans;
    vib = p.vib;
    human = p.human;
    amount = p.amount;
    flex = p.flex;
    key = p.key;
    scale = p.scale;
    autoKey = p.autoKey;
    wob = p.wob;
}

Tuner::Tuner()
{
    for (auto& v : liveInput)
        v.store(-1.0f, std::memory_order_relaxed);
    for (auto& v : liveTuned)
        v.store(-1.0f, std::memory_order_relaxed);
    notes.fill(VoxNote{0.0, 0.0, 60.0f, 0.0f});
}

void Tuner::prepare(double rate)
{
    sampleRate = rate;
    decimatedRate = rate * 0.5;
    analysisRing.assign((size_t)ringSize, 0.0f);
    // Two low-passes in series weaken what would fold back when every second sample is dropped: at
    // 48 kHz the halved rate carries nothing above 12 kHz.
    decimateA.setLowPass(rate, 4000.0, 0.7071);
    decimateB.setLowPass(rate, 4000.0, 0.7071);
    correction.prepare(rate, windowMs);
    clearVoice();
}

// Forgets the sound and the pitch tracking, but leaves the histogram, the key detection, the
// history and the notes alone.
void Tuner::clearVoice() noexcept
{
    std::fill(analysisRing.begin(), analysisRing.end(), 0.0f);
    analysisWrite = analysisCounter = 0;
    decimatePhase = 0;
    decimateA.reset();
    decimateB.reset();
    correction.clear();
    currentRatio = targetRatio = 1.0f;
    correction.ratio = 1.0f;
    correctionState = smoothedPitch = timeOnNote = lastPitch = wobPhase = 0.0;
    currentNote = -1;
    hasPitch = false;
    period.store(0.0, std::memory_order_relaxed);
}

float Tuner::process(float x) noexcept
{
    const int old = decimatePhase;
    decimatePhase = old ^ 1;
    // Both filters run on every sample, also on those not kept, because their states belong to the
    // full rate.
    const float y = decimateB.process(decimateA.process(x));
    if (old == 1)
    {
        analysisRing[(size_t)analysisWrite] = y;
        analysisWrite = (analysisWrite + 1) % ringSize;
        if (++analysisCounter >= hop)
        {
            analysisCounter = 0;
            analyse();
        }
    }
    ++chunkSample;
    // Covers 0.2 % of the remaining distance per sample, a time constant of about 500 samples, so
    // a new target does not make the pitch jump.
    currentRatio = currentRatio + (targetRatio - currentRatio) * 0.002f;
    correction.ratio = currentRatio;
    return correction.process(x);
}

void Tuner::recordLive(float input, float tuned) noexcept
{
    const uint32_t k = liveCount.load(std::memory_order_relaxed);
    liveInput[k % liveSize].store(input, std::memory_order_relaxed);
    liveTuned[k % liveSize].store(tuned, std::memory_order_relaxed);
    // The count is released after the two values, so a reader that acquires it finds the entry
    // complete.
    liveCount.store(k + 1, std::memory_order_release);
}

void Tuner::analyse() noexcept
{
    const double dt = hop / decimatedRate;

    double sumSquares = 0.0;
    for (int k = 0; k < frameSize; ++k)
    {
        // Copies the newest samples oldest first; adding ringSize keeps the index from going
        // negative where the frame wraps round the ring.
        const float v = analysisRing[(size_t)((analysisWrite - frameSize + k + ringSize) % ringSize)];
        frame[(size_t)k] = v;
        sumSquares += (double)v * v;
    }
    const double rms = std::sqrt(sumSquares / frameSize);

    double frequency = 0.0, confidence = 0.0;
    if (rms > 0.003)
    {
        yin[0] = 1.0f;
        double running = 0.0;
        for (int first = 1; first <= maxLag; first += 4)
        {
            const int count = std::min(4, maxLag + 1 - first);
            double d[4];
            differences(frame.data(), first, count, d);
            for (int t = 0; t < count; ++t)
            {
                const int tau = first + t;
                running += d[t];
                // Each difference is divided by the mean of all up to its lag: 4, 4, 1 give 3 * 1
                // / 9 = 0.33 at lag 3. The running sum needs the lags in ascending order.
                yin[(size_t)tau] = (float)(tau * d[t] / (running + 1e-9));
            }
        }
        int tau = -1;
        // Taking the first lag under the threshold, not the deepest, avoids settling on a multiple
        // of the period. At a halved rate of 24 kHz, lags 22 to 399 cover about 1091 down to 60
        // Hz.
        for (int t = 22; t <= 399; ++t)
            if (yin[(size_t)t] < 0.15f)
            {
                tau = t;
                break;
            }
        if (tau > 0)
        {
            while (tau < 399 && yin[(size_t)tau] > yin[(size_t)tau + 1])
                ++tau;
            const double a = yin[(size_t)tau - 1], b = yin[(size_t)tau], c = yin[(size_t)tau + 1];
            const double den = a - 2.0 * b + c;
            // A parabola through the three values places the dip between lags: 0.3, 0.1, 0.2 give
            // an offset of 0.17. A nearly flat triple gets no offset. Since tau can be 399, yin
            // must reach index 400.
            const double offset = std::abs(den) > 1e-9 ? (a - c) * 0.5 / den : 0.0;
            frequency = decimatedRate / (tau + offset);
            confidence = std::clamp(1.0 - b, 0.0, 1.0);
        }
    }

    if (frequency > 0.0)
    {
        // The period is in full-rate samples because the shifter's window is too. Without a pitch
        // the last target window stays in place.
        const double p = sampleRate / frequency;
        period.store(p, std::memory_order_relaxed);
        if (p > 0.0)
            correction.targetWindow = syncedWindow(correction.baseWindow, p);
    }
    else
        period.store(0.0, std::memory_order_relaxed);

    const double weight = std::min(0.3, rms) * confidence;
    const int pc = frequency > 0.0 ? pitchClassOf(frequency) : -1;
    // add() carries out a pending reset itself, but it is not called without a pitch, so the other
    // branch has to clear the histogram.
    if (frequency > 0.0)
        listenHistogram.add(pc, (float)weight, (float)dt);
    else if (listenHistogram.resetRequest.exchange(false))
    {
        for (auto& b : listenHistogram.bins)
            b.store(0.0f, std::memory_order_relaxed);
        listenHistogram.total.store(0.0f, std::memory_order_relaxed);
    }
    const bool version2 = newEngine();
    // Doubtful pitches are passed as -1, which adds nothing but still lets the chroma decay and
    // the countdown run. This comes before the tune check, so the key is followed with tuning off
    // as well.
    if (version2)
        updateKey(frequency > 0.0 && confidence > 0.6 ? pc : -1, weight, dt);

    const double time = songPosition + chunkSample * beatsPerSample;

    // The ratio glides back to 1 and the note is dropped, so the next pitched frame starts afresh.
    // The -1 entries are what segmentNotes() takes as unvoiced.
    if (!(frequency > 0.0) || !params.tune)
    {
        recordLive(-1.0f, -1.0f);
        hasPitch = false;
        currentNote = -1;
        editState = 0.0;
        targetRatio = 1.0f;
        if (playing)
            history.push(time, -1.0f, -1.0f);
        return;
    }

    double p = 12.0 * std::log2(frequency / 440.0) + 69.0;
    if (hasPitch && std::abs(p - lastPitch) > 6.0)
        p -= 12.0 * std::round((p - lastPitch) / 12.0);
    if (!hasPitch)
    {
        smoothedPitch = p;
        correctionState = 0.0;
        timeOnNote = 0.0;
        wobTime = 0.0;
    }
    lastPitch = p;
    hasPitch = true;

    smoothedPitch += (1.0 - std::exp(-dt / 0.06)) * (p - smoothedPitch);
    const double s = smoothedPitch;

    const int n = chooseNote(s);
    // A larger trans demands a closer approach to the new note. At 50, hold is 0.25: coming from
    // 60, a pitch of 60.6 stays there and 60.8 moves to 61. Being over a semitone off forces a new
    // choice.
    const double hold = 0.5 - params.trans / 200.0;
    bool take = false;
    if (currentNote < 0)
        take = true;
    else if (n == currentNote)
        take = std::abs(s - currentNote) > 1.0;
    else
        take = std::abs(s - n) < hold || std::abs(s - currentNote) > 1.0;
    if (take)
    {
        currentNote = n;
        timeOnNote = 0.0;
    }
    timeOnNote += dt;

    // Human slows the correction on held notes, from 150 ms on and fully at 500 ms. With speed 20
    // and human 0.5, T is 120 ms at 0.325 s. A T of 0 corrects at once.
    const double r = std::clamp((timeOnNote - 0.15) / 0.35, 0.0, 1.0);
    const double T = params.speed + params.human * 400.0 * r;
    const double step = T > 0.0 ? std::exp(-dt / (T / 1000.0)) : 0.0;

    double c = params.amount * (currentNote - s);
    if (params.flex > 0.0f)
    {
        // Flex spares pitches far from the note: at 0.5 the full pull ends 0.25 semitones out and
        // is halved at 0.375. The outer max stops the pull from reversing beyond 0.5.
        const double half = (1.0 - params.flex) * 0.5;
        const double dev = version2 ? std::abs(std::round(s) - s) : std::abs(currentNote - s);
        if (dev > half)
            c *= std::max(0.0, 1.0 - (dev - half) / std::max(1e-6, 0.5 - half));
    }
    correctionState = c + (correctionState - c) * step;

    // p - s is the singer's own vibrato around the smoothed pitch: vib 1 keeps it whole, vib 0
    // leaves the smoothed pitch plus the correction.
    double q = p + correctionState + (1.0 - params.vib) * (s - p);
    const float rate = params.wob[0], depth = params.wob[1];
    if (depth > 0.0f && rate > 0.0f)
    {
        wobPhase = std::fmod(wobPhase + rate * dt, 1.0);
        wobTime += dt;
        // The added vibrato waits wob[2] seconds after the voice sets in, then fades in over 0.1
        // s. Depth is in hundredths of a semitone.
        const double g = std::clamp((wobTime - params.wob[2]) / 0.1, 0.0, 1.0);
        q += std::sin(2.0 * 3.141592653589793 * wobPhase) * depth * 0.01 * g;
    }

    // Pushed before the edit is worked in, so the recorded target holds the automatic tuning
    // alone.
    if (playing)
        history.push(time, (float)p, (float)q);

    const double e = playing ? editAt(time) : 0.0;
    editState += (1.0 - std::exp(-dt / 0.02)) * (e - editState);
    if (std::abs(editState) < 0.0001)
        editState = 0.0;

    // The shift may reach 5 semitones either way, and an edit widens the range on its own side: +7
    // allows -5 to +12.
    const double lo = std::pow(2.0, (std::min(editState, 0.0) - 5.0) / 12.0);
    const double hi = std::pow(2.0, (std::max(editState, 0.0) + 5.0) / 12.0);
    targetRatio = (float)std::clamp(std::pow(2.0, (editState + q - p) / 12.0), lo, hi);
    recordLive((float)p, (float)(p + 12.0 * std::log2((double)targetRatio)));
}

int Tuner::chooseNote(double s) const noexcept
{
    int key = params.key, scale = params.scale;
    if (newEngine() && params.key < 0 && params.autoKey)
        if (const int detected = detectedKey.load(std::memory_order_relaxed); detected >= 0)
        {
            key = detected;
            scale = detectedScale.load(std::memory_order_relaxed);
        }
    const double nearest = std::round(s);
    if (key < 0)
        return (int)nearest;

    const int* degrees = scale == 0 ? majorDegrees : minorDegrees;
    const double base = 12.0 * std::floor(s / 12.0);
    double best = 99.0, chosen = nearest;
    // The neighbouring octaves are searched because the nearest degree can lie across the
    // boundary: in G major, 71.6 belongs to 72, which is base + 12.
    for (int o = -12; o <= 12; o += 12)
        for (int d = 0; d < 7; ++d)
        {
            const double candidate = base + o + ((key + degrees[d]) % 12);
            if (std::abs(candidate - s) < best)
            {
                best = std::abs(candidate - s);
                chosen = candidate;
            }
        }
    return (int)chosen;
}

double Tuner::editAt(double time) const noexcept
{
    if (noteCount <= 0)
        return 0.0;
    const auto* end = notes.data() + noteCount;
    // Finds the last note starting at or before time, so the notes must be sorted by start. Its
    // end is exclusive.
    const auto* after = std::upper_bound(notes.data(), end, time,
                                         [](double t, const VoxNote& note) { return t < note.start; });
    if (after == notes.data())
        return 0.0;
    const auto& note = *(after - 1);
    return note.end > time ? (double)note.edit : 0.0;
}

void Tuner::updateKey(int pc, double w, double dt) noexcept
{
    const double decay = std::exp(-dt / 25.0);
    for (auto& v : keyChroma)
        v *= decay;
    if (pc >= 0 && pc < 12)
    {
        keyChroma[(size_t)pc] += w;
        keyChromaTotal += dt;
    }
    keyCountdown -= dt;
    // A first verdict needs 2.5 s of accepted pitch, a total that does not decay; after that the
    // key is judged at most every half second.
    if (keyChromaTotal < 2.5 || keyCountdown > 0.0)
        return;
    keyCountdown = 0.5;

    double sum = 0.0;
    for (const double v : keyChroma)
        sum += v;
    if (sum <= 0.0)
        return;
    std::array<double, 12> x{};
    for (size_t j = 0; j < 12; ++j)
        x[j] = keyChroma[j] - sum / 12.0;

    const int current = detectedKey.load(std::memory_order_relaxed);
    const int currentScale = detectedScale.load(std::memory_order_relaxed);
    double best = -2.0, rCurrent = -2.0;
    int bestKey = 0, bestScale = 1;
    for (int scale = 0; scale < 2; ++scale)
        for (int k = 0; k < 12; ++k)
        {
            const double r = correlation(x, scale == 0 ? majorKeyProfile : minorKeyProfile, k);
            if (r > best)
            {
                best = r;
                bestKey = k;
                bestScale = scale;
            }
            if (k == current && scale == currentScale)
                rCurrent = r;
        }
    // A new key must beat the current one by 0.08, which keeps close keys from alternating:
    // against 0.70 it needs more than 0.78.
    if (best > 0.55 && (current < 0 || best > rCurrent + 0.08))
    {
        detectedKey.store(bestKey, std::memory_order_relaxed);
        detectedScale.store(bestScale, std::memory_order_relaxed);
    }
    keyConfidence.store(best, std::memory_order_relaxed);
}

} // namespace quorvane::vox
