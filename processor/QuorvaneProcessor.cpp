/*
 * Prepares and renders the plug-in's audio. prepareToPlay settles the sample rate and chunk size
 * and readies the engines and buffers; processBlock then reads the transport once, cuts the block
 * into chunks and hands them to renderChunk. There the loop is mixed in, the signal transposed,
 * cube commands and sequencer steps applied, the engine chosen by the FX mode run, and the rack
 * and soft clipper follow. Twists reach the sound through recomputeFx, which turns the cube into
 * engine configurations. Parameters, steps and the solo band are read from atomics, so the message
 * thread can change them while audio runs.
 */
#include "QuorvaneProcessor.h"

#include "processor/DefaultVoxString.h"
#include "processor/FxModes.h"
#include "processor/ParameterLayout.h"
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "processor/dsp/BeatGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
// Floor for the chunk length. processBlock steps by chunkSize, so a host announcing a block of 0
// would otherwise leave its loop without progress.
constexpr int minChunkSize = 32;
constexpr double fallbackSampleRate = 44100.0;
// The rates the units are sized for. Beyond them rate-sized buffers grow without bound (an infinite rate
// asks for an impossible allocation), so such a rate, like none at all, prepares at the fallback.
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;
constexpr double fallbackBpm = 120.0;
// The curve starts at the knee with slope 1, so there is no corner, and tends to knee plus range:
// 0.79 + 0.2 = 0.99.
constexpr float softClipKnee = 0.79f;
constexpr float softClipRange = 0.2f;

// Must stay in the order of the CoreParam enum, which indexes the looked-up references. A swapped
// pair would still compile and read the wrong parameter.
const char* const coreParamIds[] = {paramId::intensity, paramId::mix,     paramId::out,   paramId::dry,
                                    paramId::seqRun,    paramId::seqRate, paramId::tempo, paramId::loopOn,
                                    paramId::loopLevel, paramId::fxMode,  paramId::hiss,  paramId::transpose};

// A stage fed NaN or infinity would keep it in its state for ever; such input becomes silence.
void zeroNonFinite(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        // A branch-free scan for an all-ones exponent first, which vectorises; fixing is rare.
        uint32_t allOnes = 0;
        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            // Copying the bytes reads the float's bits without breaking the aliasing rules, as a
            // pointer cast would.
            std::memcpy(&bits, data + i, sizeof bits);
            allOnes |= (uint32_t)((bits & 0x7f800000u) == 0x7f800000u);
        }
        if (allOnes == 0)
            continue;
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(data[i]))
                data[i] = 0.0f;
    }
}

// Leaves samples up to the knee untouched and bends the rest with tanh, keeping the sign. For x =
// 0.99 the excess is 0.2, tanh(1) is about 0.762, and the result is 0.79 + 0.2 * 0.762, about
// 0.942.
void softClip(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const float mag = std::abs(x);
            if (mag > softClipKnee)
                data[i] = std::copysign(
                    softClipKnee + softClipRange * std::tanh((mag - softClipKnee) / softClipRange), x);
        }
    }
}

// Beats per sequencer step for the "seqRate" value: truncated, clamped to 0..2.
double stepLengthBeats(float rate) noexcept
{
    // A value of 1.9 truncates to 1 and gives half a beat; a value that is not finite takes the
    // same middle choice, since casting it to int is undefined.
    const int index = std::isfinite(rate) ? juce::jlimit(0, 2, (int)rate) : 1;
    return index == 0 ? 1.0 : (index == 1 ? 0.5 : 0.25);
}

// Round half to even, as the transpose stage asks.
int roundToEven(float value) noexcept
{
    // nearbyint follows the current rounding mode, to nearest even by default: 2.5 gives 2 and 3.5
    // gives 4.
    return (int)std::nearbyint(value);
}
} // namespace

QuorvaneProcessor::QuorvaneProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMS", createParameterLayout())
{
    commandSlots.fill(ProcessorCommand{ProcessorCommand::twist, 0, 1, 1, 0, 0});
    eventSlots.fill(TwistEvent{0, 1, 1, 0, false});
    cube.reset();
    // -1 marks a rest, so a new instance's sequencer turns nothing until steps are set.
    for (auto& step : sequence)
        step.store(-1, std::memory_order_relaxed);

    for (int i = 0; i < numCoreParams; ++i)
        paramRefs[(size_t)i] = parameters.getRawParameterValue(coreParamIds[i]);

    // Called for its side effect: it looks up the rack references here, so that work never falls
    // to the audio thread.
    getRackSettings();

    setVoxString(defaultVoxString());
    tryPublishSnapshot();
}

QuorvaneProcessor::~QuorvaneProcessor() = default;

// Accepts mono to mono and stereo to stereo only. Input and output must match because the
// rendering works in place on one buffer; a disabled main input is refused too, as its empty set
// equals neither layout.
bool QuorvaneProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

// An ID that was not found at construction reads as 0 rather than dereferencing null.
float QuorvaneProcessor::param(CoreParam p) const noexcept
{
    const auto* ref = paramRefs[(size_t)p];
    return ref != nullptr ? ref->load(std::memory_order_relaxed) : 0.0f;
}

std::atomic<float>* QuorvaneProcessor::getRawParameter(const juce::String& id) const
{
    return parameters.getRawParameterValue(id);
}

// Takes a value in the parameter's own units, not 0..1. It is clamped, then snapped to a legal
// step, then normalised for the host; infinity therefore lands on an end of the range, and an
// unknown ID changes nothing.
void QuorvaneProcessor::setParameterValue(const juce::String& id, double value)
{
    if (std::isnan(value))
        return; // no legal value to snap to; the parameter stays where it is
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters.getParameter(id)))
    {
        const auto& r = p->getNormalisableRange();
        // The clamp works in double, before the cast, so a value too large for a float is already
        // in range when it is narrowed.
        const float legal = r.snapToLegalValue((float)juce::jlimit((double)r.start, (double)r.end, value));
        p->setValueNotifyingHost(p->convertTo0to1(legal));
    }
}

void QuorvaneProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    // A host that reports no usable rate gets 44.1 kHz for every unit, not only the rack.
    sampleRate =
        newSampleRate >= minSampleRate && newSampleRate <= maxSampleRate ? newSampleRate : fallbackSampleRate;
    const int block = std::max(samplesPerBlock, minChunkSize);

    mixRack.prepare(sampleRate, samplesPerBlock, getRackSettings());
    postRing.setSampleRate(sampleRate);
    currentSampleRate.store(sampleRate);

    latencyUpdater.publish(mixRack.getLatencySamples());
    // Reports at once instead of leaving the new figure to the next timer tick, so the host has it
    // by the time preparation ends.
    latencyUpdater.report();

    chunkSize = block;
    // One ring serves both engines, so it takes the larger of the two sizes they need.
    inputHistory.prepare(
        2, (uint32_t)std::max<int64_t>(cubefx::HistoryRing::size, morefx::HistoryRing::sizeFor(sampleRate)));
    cubeFxEngine.shareHistory(&inputHistory);
    moreFxEngine.shareHistory(&inputHistory);
    cubeFxEngine.prepare(sampleRate, chunkSize);
    loopPlayer.prepare(sampleRate);
    modeLayerEngine.prepare(sampleRate, block);
    moreFxEngine.prepare(sampleRate, block);
    moreFxDry.setSize(2, block);

    voxEngine.prepare(sampleRate, block);
    // The version can change through a state or preset load, so it is handed over again after each
    // preparation.
    voxEngine.setEngineVersion(engineVersion.load(std::memory_order_relaxed));
    // The freshly prepared engine takes the current chain again on its next chunk.
    queueVoxParams(vox::parseVoxParams(getVoxString()));

    keyFeed.prepare(sampleRate);
    transposeShifter.prepare(sampleRate);
    loudnessMatch.prepare(sampleRate);
    loudnessMatch.enabled = engineVersion.load(std::memory_order_relaxed) >= 2;
    tonalMatch.prepare(sampleRate);

    // Mono in, stereo out, both as long as the largest chunk, so renderVocalChain can write
    // through raw pointers without checking sizes.
    voxInput.setSize(1, block);
    voxOutput.setSize(2, block);

    // Gives the newly prepared engines their configuration from the present cube and mode;
    // renderChunk would not do so by itself while the mode stays the same.
    recomputeFx();
    seqClock.resync();
}

// Settles tempo and beat for the block. While the host plays and gives a usable beat, that beat is
// used and the own counter follows it; otherwise the own counter runs on from where it was. The
// position output differs: it reports the host's beat even when stopped, and falls back to the own
// count only when the host gives none.
BlockPosition QuorvaneProcessor::readPosition(int numSamples, bool& playing, double& position) noexcept
{
    BlockPosition pos;
    double hostBeat = 0.0;
    bool hostGavePosition = false;
    // The tempo parameter stands in until the play head supplies a tempo.
    pos.bpm = param(pTempo);
    playing = false;

    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition())
        {
            if (const auto bpm = info->getBpm())
                pos.bpm = *bpm;
            playing = info->getIsPlaying();
            // A position that is not a number or out of all reason would stick in the own counter for
            // good, and would break every beat grid's whole-number maths.
            if (const auto ppq = info->getPpqPosition(); ppq && beatgrid::isSaneBeat(*ppq))
            {
                pos.ppq = *ppq;
                pos.ppqValid = playing;
                hostBeat = *ppq;
                hostGavePosition = true;
            }
        }

    // Written as a negated range test so that NaN, which fails both comparisons, also ends up at
    // the fallback.
    if (!(pos.bpm > 1.0 && pos.bpm < 1000.0))
        pos.bpm = fallbackBpm;
    if (!pos.ppqValid)
    {
        pos.ppq = ownPpq;
        pos.ppqValid = true;
    }
    position = hostGavePosition ? hostBeat : pos.ppq;
    // Stores where the next block should begin. At 48 kHz and 120 BPM, 480 samples are 0.01 s and
    // add 0.02 beats.
    ownPpq = pos.ppq + numSamples / sampleRate * pos.bpm / 60.0;
    return pos;
}

void QuorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    // Stamped before the early return below, so even an empty block counts as activity for the
    // idle command service.
    lastProcessBlockMs.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();
    // Rounded up: 512 samples at 44.1 kHz last about 11.6 ms and are stored as 12.
    lastBlockDurationMs.store((uint32_t)std::ceil(numSamples * 1000.0 / sampleRate),
                              std::memory_order_relaxed);
    // Output channels without a matching input may arrive holding leftover data.
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);
    if (numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    bool playing = false;
    double position = 0.0;
    // Read once for the whole block, since each call moves the own counter on by the length it is
    // given; the loop below advances the beat for every chunk.
    auto pos = readPosition(numSamples, playing, position);
    hostBpm.store(pos.bpm, std::memory_order_relaxed);
    hostPlaying.store(playing, std::memory_order_relaxed);
    hostPpq.store(pos.ppq, std::memory_order_relaxed);
    hostPosition.store(position, std::memory_order_relaxed);

    const int numChannels = buffer.getNumChannels();
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        // The last chunk may be shorter: 1100 samples with a chunk size of 512 give 512, 512 and
        // 76.
        const int length = std::min(chunkSize, numSamples - offset);
        // Refers to the host's memory at this offset instead of copying it, so rendering the chunk
        // writes straight into the block.
        juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), numChannels, offset, length);
        renderChunk(chunk, pos, playing);
        pos.ppq += length / sampleRate * pos.bpm / 60.0;
    }
}

// Tonal and loudness matching need engine version 2 or later and are left out for drum presets and
// in the drums mode.
bool QuorvaneProcessor::conditioningOn() const noexcept
{
    return engineVersion.load(std::memory_order_relaxed) >= 2 &&
           !drumPreset.load(std::memory_order_relaxed) && engineMode != drumsMode;
}

// At -100 dB and below the gain is exactly 0, a true mute. Above that the usual law holds, so -6
// dB gives about 0.501.
float QuorvaneProcessor::outputGain() const noexcept
{
    const float outDb = param(pOut);
    return outDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain(outDb, -1000.0f);
}

// The order matters. Commands, sequencer steps and mode changes are settled before an engine runs,
// so they are heard in this same chunk, and the rack, clipper and capture follow whichever engine
// was chosen.
void QuorvaneProcessor::renderChunk(juce::AudioBuffer<float>& buffer, const BlockPosition& position,
                                    bool playing) noexcept
{
    const int n = buffer.getNumSamples();
    bool changed = false;

    loopPlayer.on.store(param(pLoopOn) > 0.5f, std::memory_order_relaxed);
    loopPlayer.levelDb.store(param(pLoopLevel), std::memory_order_relaxed);
    loopPlayer.process(buffer, n, position.ppq, position.bpm, playing);
    zeroNonFinite(buffer); // the input and the loop mixed into it

    // Fed before the transposition, so the key is detected from the untransposed signal, with the
    // loop included.
    keyFeed.push(buffer, n);
    transposeShifter.process(buffer, n, roundToEven(param(pTranspose)));

    // Kept apart from the sequencer call: joining the two with || would skip the sequencer's clock
    // in any chunk that had applied a command.
    if (executeWaitingCommands())
        changed = true;
    if (runSequencer(position, n, playing))
        changed = true;

    // Catches a mode moved by the host or the editor since the last configuration. engineMode
    // holds the mode last configured and starts at -1.
    if (roundedFxMode() != engineMode)
    {
        recomputeFx();
        changed = true;
    }

    // Every mode other than the vocal chain and MORE FX goes to the cube effects.
    if (engineMode == vocalChainMode)
        renderVocalChain(buffer, position, playing);
    else if (engineMode == moreFxMode)
        renderMoreFx(buffer, position);
    else
        renderCubeFx(buffer, position);

    mixRack.setOffline(isNonRealtime());
    mixRack.setSettings(getRackSettings());
    mixRack.process(buffer, n, param(pDry) > 0.5f);

    latencyUpdater.publish(mixRack.getLatencySamples());

    // In mono the right-hand index becomes 0, so both sides of the ring receive the same channel.
    if (buffer.getNumChannels() > 0)
        postRing.push(buffer.getReadPointer(0),
                      buffer.getReadPointer(std::min(1, buffer.getNumChannels() - 1)), n);

    // Comes after the ring and before the capture: the graph sees the signal unclipped, while a
    // recording holds what the host receives.
    softClip(buffer);
    capture.write(buffer, sampleRate, position.bpm, position.ppq, playing);

    publishSnapshotIfNeeded(changed);
}

// Folds the input to mono, runs the vocal engine into its own stereo buffer and blends that with
// the input, which is still intact in the buffer.
void QuorvaneProcessor::renderVocalChain(juce::AudioBuffer<float>& buffer, const BlockPosition& position,
                                         bool playing) noexcept
{
    // Done ahead of the dry check, so queued changes are picked up even while the chain is
    // bypassed.
    takePendingVoxChanges();

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    auto& tuner = voxEngine.tuner;
    tuner.songPosition = position.ppq;
    // Lets the tuner place each sample on the beat grid: 120 BPM at 48 kHz is 2 / 48000, about
    // 0.0000417 beats per sample.
    tuner.beatsPerSample = position.bpm / 60.0 / sampleRate;
    tuner.chunkSample = 0;
    tuner.playing = playing;

    // Buffers are sized in prepareToPlay; chunks never exceed chunkSize, so no growth happens here.
    auto* mono = voxInput.getWritePointer(0);
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample(ch, i);
        mono[i] = sum / (float)std::max(channels, 1);
    }

    // Bypass leaves the input as it is, without the output gain, and the engine does not run.
    if (param(pDry) > 0.5f)
        return;

    auto* wetL = voxOutput.getWritePointer(0);
    auto* wetR = voxOutput.getWritePointer(1);
    // Intensity is passed as a factor: 50 gives 1.0 and 100 gives 2.0.
    voxEngine.process(mono, wetL, wetR, n, position.bpm, param(pIntensity) / 50.0f);

    const float m = param(pMix) / 100.0f;
    const float gain = outputGain();
    for (int ch = 0; ch < std::min(channels, 2); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            // A mono output takes the average of both wet sides, so nothing panned to one side is
            // lost.
            const float wet = channels == 1 ? 0.5f * (wetL[i] + wetR[i]) : (ch == 0 ? wetL[i] : wetR[i]);
            // The gain covers dry and wet alike. With mix at 25, the sum is 0.75 of the dry and
            // 0.25 of the wet before it is scaled.
            data[i] = ((1.0f - m) * data[i] + m * wet) * gain;
        }
    }
}

// This engine overwrites the buffer, so the dry signal is measured and copied first and the mix
// and gain are applied here afterwards. When bypassed, the engine, the mix and the tonal match are
// all skipped.
void QuorvaneProcessor::renderMoreFx(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const bool conditioning = conditioningOn();
    const bool bypass = param(pDry) > 0.5f;
    const float gain = outputGain();

    loudnessMatch.enabled = conditioning;
    loudnessMatch.trackDry(buffer, n);
    if (conditioning)
        tonalMatch.analyseDry(buffer, n, sampleRate);

    // With a mono buffer both copies come from channel 0, so the copy always has two filled
    // channels.
    for (int ch = 0; ch < 2; ++ch)
        moreFxDry.copyFrom(ch, 0, buffer, std::min(ch, channels - 1), 0, n);
    moreFxEngine.setIntensity(juce::jlimit(0.0f, 100.0f, param(pIntensity)));
    moreFxEngine.setKey(keyDetector.detectedKey.load(std::memory_order_relaxed));

    if (!bypass)
    {
        moreFxEngine.process(buffer, position);
        const float m = param(pMix) / 100.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer(ch);
            const auto* dry = moreFxDry.getReadPointer(std::min(ch, 1));
            for (int i = 0; i < n; ++i)
                data[i] = ((1.0f - m) * dry[i] + m * data[i]) * gain;
        }
        if (conditioning)
            tonalMatch.apply(buffer, n);
    }
    // Runs last, on the mixed and tonally matched signal, and also in bypass, which it is told
    // about.
    loudnessMatch.apply(buffer, n, gain, bypass);
}

// Unlike renderMoreFx, mix, output level and bypass go to the engine as controls instead of being
// applied here. The cube engine is therefore called even in bypass, while the mode layer after it
// is not.
void QuorvaneProcessor::renderCubeFx(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    const bool conditioning = conditioningOn();
    const bool bypass = param(pDry) > 0.5f;

    loudnessMatch.enabled = conditioning;
    loudnessMatch.trackDry(buffer, n);
    if (conditioning)
        tonalMatch.analyseDry(buffer, n, sampleRate);

    CubeFxControls controls;
    controls.intensity = juce::jlimit(0.0f, 100.0f, param(pIntensity));
    controls.mix = juce::jlimit(0.0f, 100.0f, param(pMix));
    controls.outDb = param(pOut);
    controls.dryOnly = bypass;
    controls.conditioningOn = conditioning;
    cubeFxEngine.setControls(controls);
    cubeFxEngine.process(buffer, position);
    // Intensity keeps its 0..100 scale, but hiss is handed over as 0..1.
    modeLayerEngine.setControls(std::clamp(param(pIntensity), 0.0f, 100.0f),
                                std::clamp(param(pHiss), 0.0f, 100.0f) / 100.0f, conditioning);
    if (!bypass)
        modeLayerEngine.process(buffer, position);

    if (conditioning && !bypass)
        tonalMatch.apply(buffer, n);
    loudnessMatch.apply(buffer, n, outputGain(), bypass);
}

int QuorvaneProcessor::roundedFxMode() const noexcept
{
    return (int)std::nearbyint(param(pFxMode)); // ties to even
}

// Derives the settings of all three engines from the cube, whichever mode is active. It must run
// after every change to the cube or the mode, or the engines keep playing the old position.
void QuorvaneProcessor::recomputeFx() noexcept
{
    auto cfg = deriveCubeFxConfig(cube);
    const int mode = roundedFxMode();
    engineMode.store(mode, std::memory_order_relaxed);
    const auto modeLayer = deriveModeLayerConfig(cube, mode);

    // Every mode but CHAOS lets through only the effects its layer allows.
    if (mode != chaosMode)
        for (int i = 0; i < numCubeFxEffects; ++i)
            cfg.slots[i].on = cfg.slots[i].on && modeLayer.allowFx[i];

    cubeFxEngine.setConfig(cfg);
    modeLayerEngine.setConfig(modeLayer);
    moreFxEngine.setConfig(deriveMoreFxConfig(cube));
}

mix::RackSettings QuorvaneProcessor::getRackSettings() const noexcept
{
    // The constructor makes the first call, so the audio thread always finds the references ready.
    if (!rackRefs.isReady())
        rackRefs.lookUp(parameters);
    return rackRefs.read(soloBand.load(std::memory_order_relaxed));
}

juce::String QuorvaneProcessor::makeRackString() const
{
    return mix::formatRackString(getRackSettings());
}

// The text is read into a copy of the current settings; every value it changes is then set through the
// host-notifying setter, which clamps and snaps it, so choices land on legal indices.
void QuorvaneProcessor::applyRackString(const juce::String& text)
{
    const auto before = getRackSettings();
    auto after = before;
    mix::parseRackString(text, after);

    for (int f = 0; f < mix::numRackWideFields; ++f)
    {
        // Unchanged fields are skipped, so the host receives no notification for them.
        const double value = mix::getRackWideValue(after, f);
        if (value != mix::getRackWideValue(before, f))
            setParameterValue(RackParameterRefs::rackWideId(f), value);
    }
    for (int band = 0; band < mix::numEqBands; ++band)
        for (int f = 0; f < mix::numBandFields; ++f)
        {
            // Bands are stored from index 0 but their parameter IDs count from 1, so index 0 is
            // addressed as band 1.
            const double value = mix::getBandValue(after.eq.bands[(size_t)band], f);
            if (value != mix::getBandValue(before.eq.bands[(size_t)band], f))
                setParameterValue(RackParameterRefs::bandId(band + 1, f), value);
        }
}

// Each step is loaded atomically on its own, not the pattern as a whole, so an edit made during
// the loop can appear in part.
StepPattern QuorvaneProcessor::loadSteps() const noexcept
{
    StepPattern steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = sequence[i].load(std::memory_order_relaxed);
    return steps;
}

void QuorvaneProcessor::storeSteps(const StepPattern& steps) noexcept
{
    for (size_t i = 0; i < steps.size(); ++i)
        sequence[i].store(steps[i], std::memory_order_relaxed);
}

// Steps whose boundary falls anywhere in the chunk are applied before it is rendered. Switching
// the sequencer off clears the shown step to -1, while a stopped transport leaves it showing; both
// resync the clock.
bool QuorvaneProcessor::runSequencer(const BlockPosition& position, int numSamples, bool playing) noexcept
{
    if (param(pSeqRun) <= 0.5f)
    {
        currentStep.store(-1, std::memory_order_relaxed);
        seqClock.resync();
        return false;
    }
    // The plug-in holds while the host transport is stopped; the standalone application always runs.
    const bool mayAdvance = playing || wrapperType == wrapperType_Standalone || getPlayHead() == nullptr;
    if (!mayAdvance)
    {
        seqClock.resync();
        return false;
    }

    const double stepBeats = stepLengthBeats(param(pSeqRate));
    // The clock counts in steps. At beat 2.0 with half-beat steps the start is 4.0; 512 samples at
    // 48 kHz and 120 BPM add about 0.021 beats, so the end is about 4.043.
    const double start = position.ppq / stepBeats;
    const double end = (position.ppq + numSamples / sampleRate * position.bpm / 60.0) / stepBeats;
    bool fired = false;
    seqClock.advance(start, end,
                     [this, &fired](int step)
                     {
                         currentStep.exchange(step);
                         const int32_t code = sequence[(size_t)step].load(std::memory_order_relaxed);
                         if (code < 0)
                             return; // a rest shows its step and turns nothing
                         applyTwist(moveIndexToTwist(code), true, true);
                         // Inside the callback, so that the engines are configured for the cube as
                         // this twist leaves it.
                         recomputeFx();
                         fired = true;
                     });
    return fired;
}

// Called by the timer and by prepareToPlay. The comparison keeps the regular poll from bothering
// the host while the latency stays the same.
void QuorvaneProcessor::LatencyUpdater::report()
{
    const int latency = pending();
    if (latency != owner.getLatencySamples())
    {
        owner.setLatencySamples(latency);
        owner.updateHostDisplay(ChangeDetails().withLatencyChanged(true));
    }
}

void QuorvaneProcessor::setSoloBandOnMessageThread(int32_t band) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    soloBand.store(band);
}

// The exchange succeeds only while this band still holds the solo. If band 3 has taken over,
// clearing band 2 leaves 3 in place.
void QuorvaneProcessor::clearSoloBandOnMessageThread(int32_t band) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    soloBand.compare_exchange_strong(band, -1);
}

// The range is asserted in debug builds only, so callers must pass 0 to 15. A negative code makes
// the step a rest.
void QuorvaneProcessor::setStepOnMessageThread(int index, int32_t code) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(index >= 0 && index < numSteps);
    sequence[(size_t)index].store(code);
}

bool QuorvaneProcessor::isVoxEditModeOnMessageThread() const noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    return voxEditMode;
}

void QuorvaneProcessor::setVoxEditModeOnMessageThread(bool on) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    voxEditMode = on;
}

const mix::AnalyserRing& QuorvaneProcessor::getPostRingOnMessageThread() const noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    return postRing;
}

KeyDetectorState& QuorvaneProcessor::getKeyDetectorOnMessageThread() noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    return keyDetector;
}

} // namespace quorvane
