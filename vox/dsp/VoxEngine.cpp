/*
 * Runs a mono voice through pitch correction, dynamics, tone shaping, pitched layers, delays and
 * two reverbs to a soft-clipped stereo output. prepare allocates and then calls rebuild, which
 * turns params into coefficients; process follows, cutting each call into pieces that fit the
 * scratch buffers. In a piece the voice passes through tunePiece and dynamicsAndTone in place, the
 * layers are added, and the result feeds the effects and reverb sends. Filters, delay lines and
 * envelopes carry over from piece to piece until clearState empties them. copyPitchHistory stands
 * apart and reads only the history it is given.
 */
#include "VoxEngine.h"

#include "processor/dsp/SineSeries.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quorvane::vox
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double layerWindowMs = 60.0;
// Below 1 in size, so that the echo loops die away instead of building up.
constexpr float maxFeedback = 0.99f;
// Bounds decibel settings: 96 dB is a factor of about 63096, well inside float range.
constexpr float maxDb = 96.0f;
// Drive or grit at or below this passes the sample: the normalised curve is 0/0 there.
constexpr float minDrive = 1e-6f;

// Unscoped, so the names index lines directly. The first two hold the layered voice for many read
// taps, plateDelay holds the plate send, and the others carry feedback.
enum Line
{
    widthSource,
    slapSource,
    echo16Line,
    tapeLine,
    pingPongLeft,
    pingPongRight,
    plateDelay
};

float limited(float v, float range) noexcept
{
    return std::clamp(v, -range, range);
}

// One-pole coefficient of a time constant in ms; a negative time acts as 0 (instant).
float followerCoef(double ms, double fs) noexcept
{
    return ms > 0.0 ? (float)std::exp(-1.0 / (ms * 0.001 * fs)) : 0.0f;
}

// Leaves samples below 0.7 untouched and bends larger ones toward 0.98, keeping the sign. For a
// curve close to tanh, 1.0 comes out near 0.92.
float softClip(float y) noexcept
{
    const float a = std::abs(y);
    if (a < 0.7f)
        return y;
    // The curve's limit is held just below 0.98, which float rounding would otherwise reach.
    return std::copysign(0.7f + 0.28f * std::min(rationalTanh((a - 0.7f) / 0.28f), 0.99999f), y);
}

// Picks a whole number of period pairs near 55% of base, at least one pair and never more than
// base. Base 2880 and period 240 give round(3.3) = 3 pairs, so 1440. The period divides, so
// callers must pass one above zero.
double syncedWindow(double base, double period) noexcept
{
    return std::min(base, 2.0 * period * std::max(1.0, std::round(0.55 * base * 0.5 / period)));
}
} // namespace

VoxEngine::VoxEngine()
{
    // For the two compressors these are starting values: prepare ends in rebuild, which sets both
    // again.
    comp1.thresholdDb = comp2.thresholdDb = -20.0f;
    comp1.ratio = comp2.ratio = 3.0f;
    deEss1.thresholdDb = deEss2.thresholdDb = -30.0f;
    deEss1.ratio = deEss2.ratio = 4.0f;
}

// Allocates, so it must not run alongside process. Buffers and reverbs are sized before rebuild
// because rebuild retunes them; a rate that is not above zero falls back to 44100.
void VoxEngine::prepare(double rate, int blockSize)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    const int block = std::max(blockSize, 32);
    tuner.prepare(sampleRate);
    // The 2.2 s has to cover the tempo-based delays: at the 40 bpm floor an eighth-note slap takes
    // 0.75 s and a sixteenth echo 0.375 s.
    for (auto& line : lines)
        line.prepare((int)(2.2 * sampleRate) + 4);
    for (auto& shift : layerShift)
        shift.prepare(sampleRate, layerWindowMs);
    shimmerShift.prepare(sampleRate, layerWindowMs);
    // Both reverbs are sized here, so a rebuild only re-tunes and clears them.
    room.prepare(sampleRate, 1.0, 8000.0, 0.3f);
    plate.prepare(sampleRate, 1.0, 6000.0, 0.3f);
    // No real size is negative, so the next rebuild with a size above zero sees a change and
    // clears that reverb.
    roomTunedSize = plateTunedSize = -1.0f;
    ensureScratch(block);
    prepared = true;
    rebuild();
}

// Sets the correction line as well as the layers, so a differing setCorrectionVersion has to be
// called after this.
void VoxEngine::setEngineVersion(int version) noexcept
{
    const bool sync = version >= 2;
    tuner.correction.syncWindow.store(sync, std::memory_order_relaxed);
    for (auto& shift : layerShift)
        shift.syncWindow.store(sync, std::memory_order_relaxed);
    shimmerShift.syncWindow.store(sync, std::memory_order_relaxed);
}

// Tuner::newEngine reads this same flag, so it also decides whether processPiece hands voice
// periods to the layer and shimmer lines.
void VoxEngine::setCorrectionVersion(int version) noexcept
{
    tuner.correction.syncWindow.store(version >= 2, std::memory_order_relaxed);
}

// Grows the buffers and never shrinks them; roomSend's size stands for all of them, so they must
// be resized together.
void VoxEngine::ensureScratch(int numSamples)
{
    if ((int)roomSend.size() >= numSamples)
        return;
    for (auto* buffer : {&roomSend, &plateSend, &reverbLeft, &reverbRight, &voice, &side, &withLayers})
        buffer->assign((size_t)numSamples, 0.0f);
    // Room for each 64th sample wherever the piece starts: 65 samples from offset 0 hit 0 and 64,
    // needing two of the three entries.
    syncPeriods.assign((size_t)numSamples / 64 + 2, 0.0);
}

// Recomputes everything derived from params, and must run after a change to them for the derived
// values to follow. It resets the EQ bands but leaves the compressor envelopes and delay lines
// running.
void VoxEngine::rebuild() noexcept
{
    const double fs = sampleRate;
    const auto& p = params;
    tuner.params.takeFrom(p);

    hpfA.setHighPass(fs, p.hpf, 0.54);
    hpfB.setHighPass(fs, p.hpf, 1.31);

    comp1.attack = followerCoef(p.c1[2], fs);
    comp1.release = followerCoef(p.c1[3], fs);
    comp1.thresholdDb = limited(p.c1[0], maxDb);
    // A ratio of at least 1 keeps 1 - 1/ratio between 0 and 1, so the compressor can neither
    // divide by zero nor expand.
    comp1.ratio = std::max(p.c1[1], 1.0f);
    comp1.makeupDb = limited(p.c1[4], maxDb);
    comp2.attack = followerCoef(1.0, fs);
    comp2.release = followerCoef(60.0, fs);
    comp2.thresholdDb = -24.0f;
    comp2.ratio = std::max(p.c2, 1.0f);
    comp2.makeupDb = 4.0f;

    deEss1.prepare(fs, 6500.0f, -30.0f, 4.0f);
    deEss2.prepare(fs, 7500.0f, -28.0f, 4.0f);

    exciterHighPass.setHighPass(fs, 3000.0, 0.7071);
    airA.setHighPass(fs, 7000.0, 0.54);
    airB.setHighPass(fs, 7000.0, 1.31);

    eqCount = 0;
    // Bands past maxEqBands are ignored. Each used slot is reset since it may now hold a different
    // filter type; types other than 0 and 2 become peaks.
    for (const auto& band : p.eq)
    {
        if (eqCount >= maxEqBands)
            break;
        auto& bq = eqBands[(size_t)eqCount++];
        bq.reset();
        const double gain = limited(band.gainDb, maxDb);
        if (band.type == 0)
            bq.setHighPass(fs, band.freqHz, 0.7071);
        else if (band.type == 2)
            bq.setHighShelf(fs, band.freqHz, gain);
        else
            bq.setPeak(fs, band.freqHz, gain);
    }

    // Zero or less means off. dynamicsAndTone makes the same test, so the old coefficients are
    // left in place without being used.
    if (p.lp2 > 0.0f)
    {
        lp2A.setLowPass(fs, p.lp2, 0.7071);
        lp2B.setLowPass(fs, p.lp2, 0.7071);
    }
    if (p.hp2 > 0.0f)
        hp2Filter.setHighPass(fs, p.hp2, 0.7071);

    // Covers unused slots too, with a pitch of 12, so each shifter has a defined ratio. The pitch
    // is in semitones: 7 gives 2^(7/12), about 1.498, and the limits give 1/16 to 16.
    for (size_t k = 0; k < (size_t)maxLayers; ++k)
    {
        const float pitch = k < p.layers.size() ? p.layers[k].pitch : 12.0f;
        layerShift[k].ratio = (float)std::pow(2.0, juce::jlimit(-48.0, 48.0, (double)pitch) / 12.0);
        layerHighPass[k].setHighPass(fs, 500.0, 0.7071);
        layerLowPass[k].setLowPass(fs, pitch > 0.0f ? 9000.0 : 4000.0, 0.7071);
    }
    shimmerShift.ratio = 2.0f;
    shimmerLowCut.setHighPass(fs, p.plate[2], 0.7071);
    shimmerTone.setLowPass(fs, p.plate[3], 0.7071);

    // These three are the share of the old value kept per sample, for 5 ms, 300 ms and 4 s; the
    // three level coefficients below are the share of the step taken, hence the 1 - exp.
    duckAttack = (float)std::exp(-1.0 / (0.005 * fs));
    duckRelease = (float)std::exp(-1.0 / (0.3 * fs));
    duckPeakDecay = (float)std::exp(-1.0 / (4.0 * fs));
    levelPowerCoef = (float)(1.0 - std::exp(-1.0 / (0.08 * fs)));
    levelRiseCoef = (float)(1.0 - std::exp(-1.0 / (1.5 * fs)));
    levelFallCoef = (float)(1.0 - std::exp(-1.0 / (0.03 * fs)));
    levelTarget = limited(p.level, maxDb);

    echo16BandPass.setBandPass(fs, 1549.19, 0.35);
    pingPongBandPass.setBandPass(fs, 1264.91, 0.45);
    pingPongDampL.setLowPass(fs, 3500.0, 0.7071);
    pingPongDampR.setLowPass(fs, 3500.0, 0.7071);
    tapeBandPass.setBandPass(fs, 1000.0, 0.6);
    plateLowCut.setHighPass(fs, p.plate[2], 0.7071);
    plateTone.setLowPass(fs, p.plate[3], 0.7071);

    echoFeedback = limited(p.e16[0], maxFeedback);
    pingPongFeedback = limited(p.pp[1], maxFeedback);
    tapeFeedback = limited(p.tape[1], maxFeedback);

    if (p.room[0] > 0.0f)
    {
        room.retune(p.room[0], 8000.0, 0.3f);
        // Clearing on a new size alone lets the tail ring on through a rebuild that changes other
        // settings.
        if (p.room[0] != roomTunedSize)
            room.clear();
        roomTunedSize = p.room[0];
        roomReady = true;
    }
    if (p.plate[0] > 0.0f)
    {
        plate.retune(p.plate[0], std::max(1.0f, p.plate[3]), 0.3f);
        if (p.plate[0] != plateTunedSize)
            plate.clear();
        plateTunedSize = p.plate[0];
        plateReady = true;
    }
    roomGain = plateGain = 1.6f;
}

// Retunes x in place and notes the period of the retuned voice at every 64th sample of the whole
// call: a period of 200 at ratio 1.25 is stored as 160. The periods are kept because the layers
// run later, when the tuner has already moved on. Returns how many were stored, 0 without
// syncLayers.
int VoxEngine::tunePiece(float* x, int numSamples, int callOffset, bool syncLayers) noexcept
{
    int syncCount = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        if ((callOffset + i) % 64 == 0 && syncLayers)
            syncPeriods[(size_t)syncCount++] =
                tuner.period.load(std::memory_order_relaxed) / std::max(tuner.currentRatio, 0.25f);
        x[i] = tuner.process(x[i]);
    }
    return syncCount;
}

// Shapes x in place, with side as scratch, and returns the deepest combined cut of the two
// compressors in dB, at most 0 and without make-up. The order matters: the level stage comes last
// so that it measures the finished tone.
float VoxEngine::dynamicsAndTone(float* x, int n) noexcept
{
    const auto& p = params;
    float* const y = side.data();
    processPair(hpfB, hpfA, x, n);

    float blockReduction = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        x[i] = comp2.process(comp1.process(x[i]));
        blockReduction = std::min(blockReduction, comp1.gainDb + comp2.gainDb);
    }

    if (p.drive > minDrive)
    {
        // Dividing by the curve's value at full scale keeps an input of 1 at 1 for any drive;
        // gritmix blends this stage, while the grit stage further down uses a fixed half.
        const float norm = rationalTanh(p.drive);
        for (int i = 0; i < n; ++i)
            x[i] = p.gritmix * rationalTanh(p.drive * x[i]) / norm + (1.0f - p.gritmix) * x[i];
    }

    deEss1.process(x, y, n);

    // Saturation adds harmonics to the highs; the airA and airB high-pass then keeps mainly the
    // top of them, and only a small share is mixed back.
    for (int i = 0; i < n; ++i)
        y[i] = rationalTanh(12.0f * exciterHighPass.process(x[i]));
    processPair(airB, airA, y, n);
    for (int i = 0; i < n; ++i)
        x[i] = x[i] + p.exc * y[i] * 0.06f;

    processCascade(eqBands.data(), eqCount, x, n);

    deEss2.process(x, y, n);

    if (p.lp2 > 0.0f)
        processPair(lp2B, lp2A, x, n);
    if (p.hp2 > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] = hp2Filter.process(x[i]);

    if (p.grit > minDrive)
    {
        const float norm = rationalTanh(p.grit);
        for (int i = 0; i < n; ++i)
            x[i] = 0.5f * rationalTanh(p.grit * x[i]) / norm + 0.5f * x[i];
    }

    for (int i = 0; i < n; ++i)
    {
        levelPower = levelPower + (x[i] * x[i] - levelPower) * levelPowerCoef;
        const float level = 10.0f * std::log10(levelPower + 1e-12f);
        // The gain holds still below -45 dB, so pauses are not pulled up. Above that it heads for
        // the target within -18 to 12 dB, dropping fast and rising slowly: target -14 at level -30
        // asks for 16 and gets 12.
        if (level > -45.0f)
        {
            const float d = std::clamp(levelTarget - level, -18.0f, 12.0f);
            levelGainDb = levelGainDb + (d - levelGainDb) * (levelGainDb > d ? levelFallCoef : levelRiseCoef);
        }
        x[i] = x[i] * std::pow(10.0f, levelGainDb / 20.0f);
    }
    return blockReduction;
}

void VoxEngine::process(const float* input, float* outLeft, float* outRight, int numSamples, double bpm,
                        float space) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    if (numSamples < 1)
    {
        gainReductionDb.store(0.0f, std::memory_order_relaxed);
        return;
    }
    // A space that is not finite becomes 0, which mutes the effects and leaves the dry voice.
    const float h = std::isfinite(space) ? std::clamp(space, 0.0f, 2.0f) : 0.0f;
    // Splitting long calls avoids allocating here: 1000 samples with a scratch of 512 run as 512
    // and 488. The minimum of 1 keeps the loop advancing when there is no scratch.
    const int piece = std::max(1, scratchSize());
    float reduction = 0.0f;
    for (int offset = 0; offset < numSamples; offset += piece)
    {
        const int n = std::min(piece, numSamples - offset);
        // The offset keeps the 64-sample grid counted from the start of the call, however it is
        // split.
        processPiece(input + offset, outLeft + offset, outRight + offset, n, offset, bpm, h);
        // Each piece overwrites the meter, so the deepest cut is gathered here and stored once at
        // the end.
        reduction = std::min(reduction, gainReductionDb.load(std::memory_order_relaxed));
    }
    gainReductionDb.store(reduction, std::memory_order_relaxed);
}

void VoxEngine::processPiece(const float* input, float* outLeft, float* outRight, int numSamples,
                             int callOffset, double bpm, float h) noexcept
{
    if (roomSend.empty())
    {
        // Never prepared: nothing to run.
        std::fill(outLeft, outLeft + numSamples, 0.0f);
        std::fill(outRight, outRight + numSamples, 0.0f);
        return;
    }
    const auto& p = params;
    const double fs = sampleRate;
    // Seconds per quarter note: 0.5 at 120 bpm. A tempo below 40 or not finite counts as 40, which
    // bounds the synced delays.
    const double X = 60.0 / (std::isfinite(bpm) ? std::max(bpm, 40.0) : 40.0);
    // Read once per piece, so that tunePiece and withWindows agree on the number of periods even
    // if the flag changes meanwhile.
    const bool newEngine = tuner.newEngine();
    const int numLayers = std::min((int)p.layers.size(), maxLayers);
    const int numSlaps = std::min((int)p.slaps.size(), maxSlaps);
    const bool roomOn = p.room[1] > 0.0f, plateOn = p.plate[1] > 0.0f;

    float* const voiced = voice.data();
    // The input is copied before any output is written, so it may be the same buffer as an output.
    std::copy_n(input, numSamples, voiced);
    const int syncCount = p.tune ? tunePiece(voiced, numSamples, callOffset, newEngine) : 0;
    float blockReduction = dynamicsAndTone(voiced, numSamples);

    // The window periods the tuner gave at this piece's every 64th sample; a line takes each one, in
    // order, just before the sample it was taken at.
    const bool syncLayers = newEngine && p.tune;
    // For lines that process no audio in this piece: they still take the windows, so they are up
    // to date when switched on.
    const auto takeWindows = [&](PitchShiftLine& line)
    {
        for (int s = 0; s < syncCount; ++s)
            if (const double P = syncPeriods[(size_t)s]; P > 0.0)
                line.targetWindow = syncedWindow(line.baseWindow, P);
    };
    // Runs run(i) for every sample, handing the line each window just before the sample it was taken at.
    const auto withWindows = [&](PitchShiftLine& line, auto&& run)
    {
        int s = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            // This test must match the one in tunePiece, or s would run out of step with the
            // stored periods.
            if (syncLayers && (callOffset + i) % 64 == 0)
                if (const double P = syncPeriods[(size_t)s++]; P > 0.0)
                    line.targetWindow = syncedWindow(line.baseWindow, P);
            run(i);
        }
    };

    float* const layered = withLayers.data();
    std::copy_n(voiced, numSamples, layered);
    for (int k = 0; k < maxLayers; ++k)
    {
        auto& shift = layerShift[(size_t)k];
        if (k >= numLayers)
        {
            takeWindows(shift);
            continue;
        }
        const auto& layer = p.layers[(size_t)k];
        auto& highPass = layerHighPass[(size_t)k];
        auto& lowPass = layerLowPass[(size_t)k];
        withWindows(shift,
                    [&](int i)
                    {
                        // Each layer shifts the voice itself and not the running sum, so layers do
                        // not feed one another.
                        float y = shift.process(voiced[i]);
                        if (layer.pitch > 0.0f)
                            y = highPass.process(y);
                        y = lowPass.process(y);
                        layered[i] += layer.level * y;
                    });
    }

    if (plateOn && p.shimmer > 0.0f)
        withWindows(shimmerShift,
                    [&](int i)
                    {
                        const float v = layered[i];
                        float send = plateTone.process(plateLowCut.process(v));
                        send +=
                            p.shimmer * shimmerTone.process(shimmerLowCut.process(shimmerShift.process(v)));
                        // The plate send passes through a 15 ms pre-delay, 720 samples at 48 kHz.
                        lines[plateDelay].write(send);
                        plateSend[(size_t)i] = lines[plateDelay].read(0.015 * fs);
                    });
    else
    {
        takeWindows(shimmerShift);
        for (int i = 0; i < numSamples; ++i)
        {
            // Silence is written while the plate is off, so the pre-delay holds no old sound when
            // it comes back.
            lines[plateDelay].write(plateOn ? plateTone.process(plateLowCut.process(layered[i])) : 0.0f);
            plateSend[(size_t)i] = lines[plateDelay].read(0.015 * fs);
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float v = layered[i];

        // Both are written before any tap reads them and even with the effects off, so an effect
        // switched on finds recent voice.
        lines[widthSource].write(v);
        lines[slapSource].write(v);

        float left = v * p.dry, right = left;
        // Running on sampleClock keeps the modulation phases continuous across pieces. They count
        // in turns, so phase offsets in radians are divided by twoPi.
        const double t = (double)(sampleClock + i) / fs;
        const double msToSamples = 0.001 * fs;
        const auto& width = lines[widthSource];
        const auto tap = [&](double ms) { return width.read(ms * msToSamples); };

        if (p.doubler > 0.0f)
        {
            const float a = tap(7.3 + 0.35 * sinOfTurns(0.21 * t));
            const float b = tap(10.0 + 0.35 * sinOfTurns(0.17 * t + 1.7 / twoPi));
            left += h * p.doubler * a;
            right += h * p.doubler * b;
        }
        if (p.flange > 0.0f)
        {
            const float a = tap(2.5 + 1.8 * sinOfTurns(0.25 * t));
            left += h * p.flange * a;
            // Opposite signs left and right widen the image and cancel in a mono sum; the thick
            // stage and wide slaps do the same.
            right -= h * p.flange * a;
        }
        if (p.micro > 0.0f)
        {
            const float a = tap(9.0 + 0.6 * sinOfTurns(0.35 * t));
            const float b = tap(19.0 + 0.6 * sinOfTurns(0.29 * t + 1.9 / twoPi));
            left += h * p.micro * (a - 0.3f * b);
            right += h * p.micro * (b - 0.3f * a);
        }
        if (p.chorus > 0.0f)
        {
            const float a = tap(14.0 + 3.0 * sinOfTurns(0.45 * t));
            const float b = tap(17.0 + 3.0 * sinOfTurns(0.38 * t + 2.1 / twoPi));
            left += h * p.chorus * a;
            right += h * p.chorus * b;
        }
        if (p.thick > 0.0f)
        {
            const float a = tap(22.0 + 0.4 * sinOfTurns(0.12 * t));
            left += h * p.thick * a;
            right -= h * p.thick * a;
        }

        for (int k = 0; k < numSlaps; ++k)
        {
            const auto& slap = p.slaps[(size_t)k];
            // A slap time of zero or less follows the tempo as an eighth note: 0.25 s at 120 bpm.
            const double delay = slap.timeMs > 0.0f ? slap.timeMs * msToSamples : X * 0.5 * fs;
            const float w = h * slap.level * lines[slapSource].read(delay);
            left += w;
            right += slap.wide ? -w : w;
        }

        const float a = std::abs(v);
        duckEnvelope = a + (duckEnvelope - a) * (a > duckEnvelope ? duckAttack : duckRelease);
        duckPeak = std::max(duckPeak * duckPeakDecay, duckEnvelope);
        // Compares the envelope with its own slowly fading peak, so ducking does not depend on
        // input level. An envelope of 0.1 under a peak of 0.4 gives 0.5, and half the peak already
        // gives full ducking; the small constant avoids 0/0 in silence.
        const float duck = std::clamp(2.0f * duckEnvelope / (duckPeak + 1e-6f), 0.0f, 1.0f);

        if (p.e16[1] > 0.0f)
        {
            auto& line = lines[echo16Line];
            const float s = line.read(X * 0.25 * fs);
            // The loop takes the unducked repeat, so ducking lowers what is heard without
            // weakening later repeats.
            line.write(s * echoFeedback + echo16BandPass.process(v));
            const float w = (1.0f - 0.7f * duck) * h * s * p.e16[1];
            left += w;
            right += w;
        }
        if (p.pp[2] > 0.0f)
        {
            const double d = X * p.pp[0] * fs;
            // Both sides are read before either is written, as each feeds the other. The voice
            // enters on the left only: with feedback 0.5 and filters aside, repeats come left at
            // 1, right at 0.5, left at 0.25.
            const float sL = lines[pingPongLeft].read(d);
            const float sR = lines[pingPongRight].read(d);
            lines[pingPongLeft].write(pingPongFeedback * pingPongDampR.process(sR) +
                                      pingPongBandPass.process(v));
            lines[pingPongRight].write(pingPongFeedback * pingPongDampL.process(sL));
            const float g = (1.0f - duck * p.pp[3]) * h * p.pp[2];
            left += g * sL;
            right += g * sR;
        }
        if (p.tape[2] > 0.0f)
        {
            auto& line = lines[tapeLine];
            const float s = line.read((p.tape[0] + 1.2 * sinOfTurns(0.6 * t)) * msToSamples);
            // Dividing by 1.5 undoes the boost for quiet repeats, while loud ones are squashed on
            // each pass.
            line.write(rationalTanh(1.5f * s) / 1.5f * tapeFeedback + tapeBandPass.process(v));
            const float y = h * p.tape[2] * s;
            left += y;
            right += 0.85f * y;
        }

        roomSend[(size_t)i] = roomOn ? v : 0.0f;

        outLeft[i] = left;
        outRight[i] = right;
    }

    // Sends the same mono signal into both channels; the stereo difference comes from the reverb,
    // which works in place on the scratch pair.
    const auto addReverb = [&](FdnReverb& reverb, const std::vector<float>& send, float gain)
    {
        std::copy_n(send.begin(), numSamples, reverbLeft.begin());
        std::copy_n(send.begin(), numSamples, reverbRight.begin());
        reverb.process(reverbLeft.data(), reverbRight.data(), numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            outLeft[i] += gain * reverbLeft[(size_t)i];
            outRight[i] += gain * reverbRight[(size_t)i];
        }
    };
    if (roomOn && roomReady)
        addReverb(room, roomSend, p.room[1] * h * roomGain);
    if (plateOn && plateReady)
        addReverb(plate, plateSend, h * p.plate[1] * plateGain);

    bool finite = true;
    for (int i = 0; i < numSamples; ++i)
    {
        outLeft[i] = softClip(p.out * outLeft[i]);
        outRight[i] = softClip(p.out * outRight[i]);
        finite = finite && std::isfinite(outLeft[i]) && std::isfinite(outRight[i]);
    }
    if (!finite)
    {
        // A setting pushed a state past float range: start over from silence rather than hold a NaN.
        clearState();
        std::fill(outLeft, outLeft + numSamples, 0.0f);
        std::fill(outRight, outRight + numSamples, 0.0f);
        blockReduction = 0.0f;
    }

    sampleClock += numSamples;
    gainReductionDb.store(blockReduction, std::memory_order_relaxed);
}

// Empties signal memory only. No rebuild follows, so coefficients must survive the resets, and
// sampleClock is kept so modulation carries on.
void VoxEngine::clearState() noexcept
{
    tuner.clearVoice();
    for (auto* bq : {&hpfA, &hpfB, &exciterHighPass, &airA, &airB, &lp2A, &lp2B, &hp2Filter, &echo16BandPass,
                     &pingPongBandPass, &pingPongDampL, &pingPongDampR, &tapeBandPass, &plateLowCut,
                     &plateTone, &shimmerLowCut, &shimmerTone})
        bq->reset();
    for (auto& bq : eqBands)
        bq.reset();
    for (size_t k = 0; k < (size_t)maxLayers; ++k)
    {
        layerHighPass[k].reset();
        layerLowPass[k].reset();
        layerShift[k].clear();
    }
    shimmerShift.clear();
    comp1.envelope = comp2.envelope = 0.0f;
    comp1.gainDb = comp2.gainDb = 0.0f;
    deEss1.reset();
    deEss2.reset();
    duckEnvelope = duckPeak = 0.0f;
    levelPower = levelGainDb = 0.0f;
    for (auto& line : lines)
        line.clear();
    room.clear();
    plate.clear();
}

// Flattens the recorded history into one time-ordered curve in which a newer pass replaces older
// ones over the range it covers. It allocates, so it does not belong on the audio thread.
std::vector<PitchPoint> VoxEngine::copyPitchHistory(const PitchHistory& history)
{
    const uint32_t count = history.count.load(std::memory_order_acquire);
    const uint32_t n = std::min(count, 32704u);
    std::vector<PitchPoint> all;
    all.reserve(n);
    // Testing for inequality lets the loop still end if the 32-bit counter has wrapped.
    for (uint32_t k = count - n; k != count; ++k)
    {
        const size_t at = k % PitchHistory::capacity;
        all.push_back({history.time[at].load(std::memory_order_relaxed),
                       history.pitch[at].load(std::memory_order_relaxed),
                       history.target[at].load(std::memory_order_relaxed)});
    }

    // Passes: a new one starts wherever the time jumps back by more than 0.01 quarter notes.
    std::vector<size_t> passStart{0};
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i].time < all[i - 1].time - 0.01)
            passStart.push_back(i);
    // The closing entry gives the last pass an end. With no points both entries are 0, and the
    // empty pass is skipped below.
    passStart.push_back(all.size());

    std::vector<std::pair<double, double>> taken;
    std::vector<PitchPoint> kept;
    kept.reserve(all.size());
    // Walks from the newest pass to the oldest. If an old pass covers 0 to 8 and a newer one 4 to
    // 6, the old one keeps only its points before 4 and after 6.
    for (size_t pass = passStart.size() - 1; pass-- > 0;)
    {
        const size_t from = passStart[pass], to = passStart[pass + 1];
        if (from >= to)
            continue;
        for (size_t i = from; i < to; ++i)
        {
            const double t = all[i].time;
            const bool covered = std::any_of(taken.begin(), taken.end(),
                                             [t](const auto& r) { return t >= r.first && t <= r.second; });
            if (!covered)
                kept.push_back(all[i]);
        }
        // Added after the pass is filtered, so a pass never hides its own points.
        taken.emplace_back(all[from].time, all[to - 1].time);
    }
    // Passes were gathered newest first, so sorting restores time order; being stable, it keeps
    // equal times in the order gathered.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
    return kept;
}

} // namespace quorvane::vox
