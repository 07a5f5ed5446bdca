/*
 * Runs the effect slots over a chunk in two per-sample passes, with whole-chunk steps between and
 * after them. The first pass finds each sample's beat position and stores it for the second.
 * CHOPS, GATE VERB and SWELL collect sends inside the passes, and their tails are added
 * afterwards, under clocks that keep them running for a set time once the slot is inactive.
 * Smoothed levels carry switching and amount changes. prepare must come before process, because it
 * sizes the buffers that all these steps share.
 */
#include "MoreFxEngine.h"

namespace quorvane
{

using namespace morefx;

void MoreFxEngine::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    // With a floor of 32, a request for 16 still gets buffers of 32 samples, and process then
    // accepts chunks up to that size.
    preparedBlockSize = std::max(maxBlockSize, 32);
    for (auto* b : {&stageBuffer, &voiceBufferA, &voiceBufferB, &gateSend, &swellSend, &chopsSend})
    {
        b->setSize(2, preparedBlockSize);
        b->clear();
    }
    beats.assign((size_t)preparedBlockSize, {});
    for (auto& level : levels)
    {
        // Levels start at 0 with a 30 ms ramp, so a slot that is already switched on fades in
        // after prepare.
        level.reset(sampleRate, 0.03);
        level.setCurrentAndTargetValue(0.0f);
    }

    // Limits are in samples counted from the moment a slot goes inactive: 2.5 s is 120000 samples
    // at 48 kHz.
    gateTail.limit = (int)(2.5 * sampleRate);
    swellTail.limit = (int)(7.0 * sampleRate);
    shimmerTail.limit = (int)(6.0 * sampleRate);
    blurTail.limit = (int)sampleRate;
    chopsTail.limit = (int)(4.0 * sampleRate);

    history.prepare(sampleRate, sharedHistory);
    time.prepare(sampleRate);
    chops.prepare(sampleRate);
    chopsReverb.prepare(sampleRate, 3.2, 4500.0, 0.12f);
    punch.prepare(sampleRate);
    sub.prepare(sampleRate);
    dirt.prepare(sampleRate);
    radio.prepare(sampleRate);
    vinyl.prepare(sampleRate);
    robot.prepare(sampleRate);
    harmony.prepare(sampleRate);
    resonate.prepare(sampleRate);
    swirl.prepare(sampleRate);
    sweep.prepare(sampleRate);
    chop.prepare(sampleRate);
    gateVerb.prepare(sampleRate);
    swell.prepare(sampleRate);
    shimmer.prepare(sampleRate);
    blur.prepare();
    pump.prepare(sampleRate);
    reset();
}

void MoreFxEngine::reset() noexcept
{
    history.reset();
    time.reset();
    chops.reset();
    chopsReverb.clear();
    punch.reset();
    sub.reset();
    dirt.reset();
    radio.reset();
    vinyl.reset();
    robot.reset();
    resonate.reset();
    swirl.reset();
    sweep.reset();
    chop.reset();
    gateVerb.reset();
    swell.reset();
    shimmer.reset();
    blur.reset();
    pump.reset();
    // An idle count at the cap lies beyond the limits, so running() is false and no tail is
    // rendered until its slot becomes active again.
    for (auto* tail : {&gateTail, &swellTail, &shimmerTail, &blurTail, &chopsTail})
        tail->idle = idleCap;
}

void MoreFxEngine::setSlot(int index, int value) noexcept
{
    if (index < 0 || index >= numMoreFxEffects)
        return;
    const int v = std::clamp(value, 0, 100);
    // An off slot still stores an amount of at least 1: -5 gives off with 1, while 130 gives on
    // with 100.
    config.slots[index] = {v > 0, std::max(v, 1)};
}

// Intensity is scaled to 0..1 at 50, bent by the power 0.7, then multiplied by the slot's amount.
// Intensity 35 with amount 80 gives about 0.78 * 0.8 = 0.62. The index is not checked here, unlike
// in setSlot.
float MoreFxEngine::slotAmount(int index) const noexcept
{
    const auto& slot = config.slots[index];
    if (!slot.on)
        return 0.0f;
    return std::pow(std::min(intensity / 50.0f, 1.0f), 0.7f) * (float)slot.amount / 100.0f;
}

// A slot switched off stays active until its fade has ended, so its tail clock starts counting
// only then. The target is tested too, so a slot just switched on counts at once.
bool MoreFxEngine::isSlotActive(int index) const noexcept
{
    const auto& level = levels[(size_t)index];
    return level.getCurrentValue() > silentLevel || level.isSmoothing() || slotAmount(index) > 0.0f;
}

void MoreFxEngine::process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    if (n == 0 || n > preparedBlockSize || buffer.getNumChannels() == 0)
        return;
    // A mono buffer is both sides: each step reads and writes the one channel.
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : left;

    for (int i = 0; i < numMoreFxEffects; ++i)
    {
        const float target = slotAmount(i);
        // A new target starts a fresh ramp, so it is set only when the amount has changed.
        if (target != levels[(size_t)i].getTargetValue())
            levels[(size_t)i].setTargetValue(target);
    }

    const BeatClock clock(sampleRate, position.bpm, position.ppq);
    beginChunk(clock);

    // The clock moves before the pass, so the reverb is cleared in the chunk where the count
    // reaches its limit. At 48 kHz with chunks of 512, the 4 s limit of 192000 is reached on the
    // 375th inactive chunk.
    if (chopsTail.advance(isSlotActive(mfxChops), n))
        chopsReverb.clear();
    firstPass(left, right, n, clock);
    if (chopsTail.running())
        addChopsTail(left, right, n);

    // Must finish before secondPass, which overwrites voiceBufferA with gate and swell values. The
    // stage buffer holds the first pass's output without the CHOPS reverb, while left and right
    // already include it.
    harmony.process(stageBuffer, voiceBufferA, voiceBufferB, left, right, n, levels[mfxHarmony],
                    isSlotActive(mfxHarmony), config, effectiveKey());

    // A tail that has run out is cleared, so an old tail never returns when its slot comes back.
    if (gateTail.advance(isSlotActive(mfxGateVerb), n))
        gateVerb.clearTail();
    if (swellTail.advance(isSlotActive(mfxSwell), n))
        swell.reset();
    if (shimmerTail.advance(isSlotActive(mfxShimmer), n))
        shimmer.clearTail();
    if (blurTail.advance(isSlotActive(mfxBlur), n))
        blur.reset();

    secondPass(left, right, n);
    // The sends and the per-sample values in voiceBufferA come from secondPass, so nothing may
    // write to them in between.
    if (gateTail.running())
        gateVerb.addTail(left, right, gateSend.getWritePointer(0), gateSend.getWritePointer(1),
                         voiceBufferA.getReadPointer(0), n);
    if (swellTail.running())
        swell.addTail(left, right, swellSend.getWritePointer(0), swellSend.getWritePointer(1),
                      voiceBufferA.getReadPointer(1), n, clock);
    // These two run after the gate and swell tails are added, so those tails pass through them as
    // well.
    shimmer.process(left, right, n, levels[mfxShimmer], shimmerTail.running());
    blur.process(left, right, n, levels[mfxBlur], blurTail.running(), clock);

    auto& pumpLevel = levels[mfxPump];
    // PUMP needs a loop of its own: inside secondPass it would miss the tails added since.
    for (int i = 0; i < n; ++i)
    {
        float l = left[i], r = right[i];
        pump.process(l, r, pumpLevel.getNextValue(), clock.beatAt(i));
        left[i] = l;
        right[i] = r;
    }
}

void MoreFxEngine::beginChunk(const BeatClock& clock) noexcept
{
    const int k = effectiveKey();
    time.beginChunk(config);
    chops.beginChunk(config);
    punch.beginChunk(config);
    sub.beginChunk(config);
    dirt.beginChunk(config);
    radio.beginChunk(config);
    vinyl.beginChunk(config);
    // ROBOT gets only the root note, so key 21 (minor) becomes 9. RESONATE gets the full key and
    // can tell major from minor.
    robot.beginChunk(config, k < 0 ? -1 : k % 12);
    resonate.beginChunk(config, k);
    swirl.beginChunk(config);
    sweep.beginChunk(config);
    pan.beginChunk(config);
    chop.beginChunk(config);
    gateVerb.beginChunk(config, clock.samplesPerBeat);
    swell.beginChunk(config);
    shimmer.beginChunk(config);
    blur.beginChunk(config);
    pump.beginChunk(config);
}

void MoreFxEngine::firstPass(float* left, float* right, int n, const BeatClock& clock) noexcept
{
    float* stageL = stageBuffer.getWritePointer(0);
    float* stageR = stageBuffer.getWritePointer(1);
    float* sendL = chopsSend.getWritePointer(0);
    float* sendR = chopsSend.getWritePointer(1);
    for (int i = 0; i < n; ++i)
    {
        // Stored for secondPass, which therefore has to follow in the same chunk.
        const SampleBeat beat = beats[(size_t)i] = clock.at(i);
        float l = left[i], r = right[i];
        // Each level is advanced once per sample even when its slot is off; skipping a call would
        // stretch that slot's fade.
        time.process(l, r, levels[mfxTime].getNextValue(), beat, clock.sixteenth, history);
        chops.process(l, r, levels[mfxChops].getNextValue(), beat, clock, history, sendL[i], sendR[i]);

        // Taken after TIME and CHOPS but before PUNCH, so SUB and ROBOT are handed a mono signal
        // without PUNCH's change.
        const float mono = 0.5f * (l + r);
        const float monoMagnitude = std::abs(mono);
        punch.process(l, r, monoMagnitude, levels[mfxPunch].getNextValue());
        sub.process(l, r, mono, levels[mfxSub].getNextValue());
        dirt.process(l, r, levels[mfxDirt].getNextValue());
        radio.process(l, r, monoMagnitude, levels[mfxRadio].getNextValue(), random);
        vinyl.process(l, r, monoMagnitude, levels[mfxVinyl].getNextValue(), random);
        robot.process(l, r, mono, levels[mfxRobot].getNextValue(), random);

        left[i] = l;
        right[i] = r;
        stageL[i] = l;
        stageR[i] = r;
    }
}

void MoreFxEngine::addChopsTail(float* left, float* right, int n) noexcept
{
    float* sendL = chopsSend.getWritePointer(0);
    float* sendR = chopsSend.getWritePointer(1);
    chopsReverb.process(sendL, sendR, n);
    for (int i = 0; i < n; ++i)
    {
        // Both sides are read before either is written. With a mono buffer they are the same
        // sample, and writing left first would add both sends to it.
        const float l = left[i] + sendL[i];
        const float r = right[i] + sendR[i];
        left[i] = l;
        right[i] = r;
    }
}

void MoreFxEngine::secondPass(float* left, float* right, int n) noexcept
{
    float* gateL = gateSend.getWritePointer(0);
    float* gateR = gateSend.getWritePointer(1);
    float* swellL = swellSend.getWritePointer(0);
    float* swellR = swellSend.getWritePointer(1);
    // HARMONY is done with this buffer by now, so channel 0 carries the gate values and channel 1
    // the swell levels to the tail steps.
    float* gates = voiceBufferA.getWritePointer(0);
    float* swellLevels = voiceBufferA.getWritePointer(1);
    const bool gateRunning = gateTail.running();
    const bool swellRunning = swellTail.running();
    for (int i = 0; i < n; ++i)
    {
        const SampleBeat& beat = beats[(size_t)i];
        float l = left[i], r = right[i];
        resonate.process(l, r, levels[mfxResonate].getNextValue());
        swirl.process(l, r, levels[mfxSwirl].getNextValue(), beat.beatPos);
        sweep.process(l, r, levels[mfxSweep].getNextValue(), beat.beatPos);
        pan.process(l, r, levels[mfxPan].getNextValue(), beat.beatPos);
        chop.process(l, r, levels[mfxChop].getNextValue(), beat);

        gateVerb.process(l, r, levels[mfxGateVerb].getNextValue(), gateRunning, gateL[i], gateR[i], gates[i]);
        // Read outside the condition so that the ramp keeps moving while the swell tail is not
        // running.
        const float swellLevel = levels[mfxSwell].getNextValue();
        if (swellRunning)
            SwellSlot::process(l, r, swellLevel, swellL[i], swellR[i], swellLevels[i]);

        left[i] = l;
        right[i] = r;
    }
}

} // namespace quorvane
