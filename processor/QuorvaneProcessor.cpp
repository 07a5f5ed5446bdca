#include "QuorvaneProcessor.h"

#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/CategoryGroup.h"
#include "processor/DefaultVoxString.h"
#include "processor/ParameterLayout.h"
#include "processor/SafeParameterState.h"
#include "processor/StateBlock.h"
#include "processor/VoxNoteMerge.h"
#include "processor/VoxNoteText.h"
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveList.h"
#include "processor/cube/SeededTwistSequence.h"
#include "processor/dsp/LoopWav.h"
#include "processor/dsp/TextNumbers.h"
#include "vox/dsp/NoteSegmentation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
constexpr int minChunkSize = 32;
constexpr int reservedHistory = 4096;
constexpr double fallbackSampleRate = 44100.0;
constexpr double fallbackBpm = 120.0;
constexpr float softClipKnee = 0.79f;
constexpr float softClipRange = 0.2f;
constexpr int vocalChainMode = 7;
constexpr int moreFxMode = 8;
constexpr int drumsMode = 4;
constexpr int chaosMode = 1;
constexpr int shuffleTwists = 12;
constexpr int dailyTwists = 15;
constexpr uint32_t idleServiceMs = 150;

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
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(data[i]))
                data[i] = 0.0f;
    }
}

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

// Holds processing suspended for a scope, leaving a suspension made by someone else in place.
class ProcessingSuspension
{
public:
    explicit ProcessingSuspension(juce::AudioProcessor& p) : processor(p), wasSuspended(p.isSuspended())
    {
        processor.suspendProcessing(true);
    }
    ~ProcessingSuspension()
    {
        if (!wasSuspended)
            processor.suspendProcessing(false);
    }

private:
    juce::AudioProcessor& processor;
    const bool wasSuspended;
};

// Beats per sequencer step for the "seqRate" value: truncated, clamped to 0..2.
double stepLengthBeats(float rate) noexcept
{
    const int index = std::isfinite(rate) ? juce::jlimit(0, 2, (int)rate) : 1;
    return index == 0 ? 1.0 : (index == 1 ? 0.5 : 0.25);
}

// Names of the state's own properties.
namespace key
{
const juce::Identifier moves{"moves"}, seq{"seq"}, preset{"preset"}, vox{"vox"}, voxNotes{"voxNotes"},
    uiScale{"uiScale"}, engine{"engine"}, loopWav{"loopWav"}, loopBpm{"loopBpm"}, loopBars{"loopBars"},
    loopSeed{"loopSeed"}, loopKey{"loopKey"}, loopStyle{"loopStyle"}, loopKit{"loopKit"};
}

constexpr int oldEngineVersion = 1;
constexpr int loopWavBits = 16;

// Round half to even, as the transpose stage asks.
int roundToEven(float value) noexcept
{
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
    for (auto& step : sequence)
        step.store(-1, std::memory_order_relaxed);

    for (int i = 0; i < numCoreParams; ++i)
        paramRefs[(size_t)i] = parameters.getRawParameterValue(coreParamIds[i]);

    moveHistory.reserve(reservedHistory);
    getRackSettings();
    setVoxString(defaultVoxString());
    tryPublishSnapshot();
}

QuorvaneProcessor::~QuorvaneProcessor() = default;

bool QuorvaneProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

float QuorvaneProcessor::param(CoreParam p) const noexcept
{
    const auto* ref = paramRefs[(size_t)p];
    return ref != nullptr ? ref->load(std::memory_order_relaxed) : 0.0f;
}

std::atomic<float>* QuorvaneProcessor::getRawParameter(const juce::String& id) const
{
    return parameters.getRawParameterValue(id);
}

void QuorvaneProcessor::setParameterValue(const juce::String& id, double value)
{
    if (std::isnan(value))
        return; // no legal value to snap to; the parameter stays where it is
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters.getParameter(id)))
    {
        const auto& r = p->getNormalisableRange();
        const float legal = r.snapToLegalValue((float)juce::jlimit((double)r.start, (double)r.end, value));
        p->setValueNotifyingHost(p->convertTo0to1(legal));
    }
}

void QuorvaneProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    // A host that reports no rate gets 44.1 kHz for every unit, not only the rack.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    const int block = std::max(samplesPerBlock, minChunkSize);

    mixRack.prepare(sampleRate, samplesPerBlock);
    mixRack.setSettings(getRackSettings());
    analyser.setSampleRate(sampleRate);

    latencyUpdater.pendingLatency.store(mixRack.getLatencySamples());
    if (getLatencySamples() != mixRack.getLatencySamples())
    {
        setLatencySamples(mixRack.getLatencySamples());
        updateHostDisplay(ChangeDetails().withLatencyChanged(true));
    }

    chunkSize = block;
    cubeFxEngine.prepare(sampleRate, chunkSize);
    loopPlayer.prepare(sampleRate);
    modeLayerEngine.prepare(sampleRate, block);
    moreFxEngine.prepare(sampleRate, block);
    moreFxDry.setSize(2, block);

    voxEngine.prepare(sampleRate, block);
    voxEngine.setEngineVersion(engineVersion.load(std::memory_order_relaxed));
    // The freshly prepared engine takes the current chain again on its next chunk.
    queueVoxParams(vox::parseVoxParams(getVoxString()));

    keyFeed.prepare(sampleRate);
    transposeShifter.prepare(sampleRate, block);
    loudnessMatch.prepare(sampleRate);
    loudnessMatch.enabled = engineVersion.load(std::memory_order_relaxed) >= 2;
    tonalMatch.prepare(sampleRate);

    voxInput.setSize(1, block);
    voxOutput.setSize(2, block);

    recomputeFx();
    seqClock.resync();
}

BlockPosition QuorvaneProcessor::readPosition(int numSamples, bool& playing) noexcept
{
    BlockPosition pos;
    pos.bpm = param(pTempo);
    playing = false;

    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition())
        {
            if (const auto bpm = info->getBpm())
                pos.bpm = *bpm;
            playing = info->getIsPlaying();
            if (const auto ppq = info->getPpqPosition())
            {
                pos.ppq = *ppq;
                pos.ppqValid = playing;
            }
        }

    if (!(pos.bpm > 1.0 && pos.bpm < 1000.0))
        pos.bpm = fallbackBpm;
    if (!pos.ppqValid)
    {
        pos.ppq = ownPpq;
        pos.ppqValid = true;
    }
    ownPpq = pos.ppq + numSamples / sampleRate * pos.bpm / 60.0;
    return pos;
}

void QuorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    lastProcessBlockMs.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, numSamples);
    if (numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    bool playing = false;
    auto pos = readPosition(numSamples, playing);
    hostBpm.store(pos.bpm, std::memory_order_relaxed);
    hostPlaying.store(playing, std::memory_order_relaxed);
    hostPpq.store(pos.ppq, std::memory_order_relaxed);

    const int numChannels = buffer.getNumChannels();
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int length = std::min(chunkSize, numSamples - offset);
        juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), numChannels, offset, length);
        renderChunk(chunk, pos, playing);
        pos.ppq += length / sampleRate * pos.bpm / 60.0;
    }
}

bool QuorvaneProcessor::conditioningOn() const noexcept
{
    return engineVersion.load(std::memory_order_relaxed) >= 2 &&
           !drumPreset.load(std::memory_order_relaxed) && engineMode != drumsMode;
}

float QuorvaneProcessor::outputGain() const noexcept
{
    const float outDb = param(pOut);
    return outDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain(outDb, -1000.0f);
}

void QuorvaneProcessor::renderChunk(juce::AudioBuffer<float>& buffer, const BlockPosition& position,
                                    bool playing) noexcept
{
    const int n = buffer.getNumSamples();
    bool changed = false;
    zeroNonFinite(buffer);

    loopPlayer.on.store(param(pLoopOn) > 0.5f, std::memory_order_relaxed);
    loopPlayer.levelDb.store(param(pLoopLevel), std::memory_order_relaxed);
    loopPlayer.process(buffer, n, position.ppq, position.bpm, playing);

    keyFeed.push(buffer, n);
    transposeShifter.process(buffer, n, roundToEven(param(pTranspose)));

    if (executeWaitingCommands())
        changed = true;
    if (runSequencer(position, n, playing))
        changed = true;

    if (roundedFxMode() != engineMode)
    {
        recomputeFx();
        changed = true;
    }

    if (engineMode == vocalChainMode)
        renderVocalChain(buffer, position, playing);
    else if (engineMode == moreFxMode)
        renderMoreFx(buffer, position);
    else
        renderCubeFx(buffer, position);

    mixRack.setOffline(isNonRealtime());
    mixRack.setSettings(getRackSettings());
    mixRack.process(buffer, n, param(pDry) > 0.5f);

    if (mixRack.getLatencySamples() != latencyUpdater.pendingLatency.load(std::memory_order_relaxed))
    {
        latencyUpdater.pendingLatency.store(mixRack.getLatencySamples(), std::memory_order_relaxed);
        latencyUpdater.triggerAsyncUpdate();
    }

    if (buffer.getNumChannels() > 0)
        analyser.push(buffer.getReadPointer(0),
                      buffer.getReadPointer(std::min(1, buffer.getNumChannels() - 1)), n);

    softClip(buffer);
    capture.write(buffer, sampleRate, position.bpm, position.ppq, playing);

    publishSnapshotIfNeeded(changed);
}

void QuorvaneProcessor::renderVocalChain(juce::AudioBuffer<float>& buffer, const BlockPosition& position,
                                         bool playing) noexcept
{
    takePendingVoxChanges();

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    voxEngine.blockPpq = position.ppq;
    voxEngine.beatsPerSample = position.bpm / 60.0 / sampleRate;
    voxEngine.playing = playing;
    voxEngine.resetRequest = 0;

    // Buffers are sized in prepareToPlay; chunks never exceed chunkSize, so no growth happens here.
    auto* mono = voxInput.getWritePointer(0);
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample(ch, i);
        mono[i] = sum / (float)std::max(channels, 1);
    }

    if (param(pDry) > 0.5f)
        return;

    auto* wetL = voxOutput.getWritePointer(0);
    auto* wetR = voxOutput.getWritePointer(1);
    voxEngine.process(mono, wetL, wetR, n, position.bpm, param(pIntensity) / 50.0f);

    const float m = param(pMix) / 100.0f;
    const float gain = outputGain();
    for (int ch = 0; ch < std::min(channels, 2); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            const float wet = channels == 1 ? 0.5f * (wetL[i] + wetR[i]) : (ch == 0 ? wetL[i] : wetR[i]);
            data[i] = ((1.0f - m) * data[i] + m * wet) * gain;
        }
    }
}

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

    for (int ch = 0; ch < 2; ++ch)
        moreFxDry.copyFrom(ch, 0, buffer, std::min(ch, channels - 1), 0, n);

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
    loudnessMatch.apply(buffer, n, gain, bypass);
}

void QuorvaneProcessor::renderCubeFx(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    const bool conditioning = conditioningOn();
    const bool bypass = param(pDry) > 0.5f;

    loudnessMatch.enabled = conditioning;
    loudnessMatch.trackDry(buffer, n);
    if (conditioning)
        tonalMatch.analyseDry(buffer, n, sampleRate);

    cubeFxEngine.process(buffer, position);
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

void QuorvaneProcessor::pushCommand(const ProcessorCommand& command) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandQueue.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return; // full: the command is dropped
    commandSlots[(size_t)(size1 > 0 ? start1 : start2)] = command;
    commandQueue.finishedWrite(1);
}

bool QuorvaneProcessor::executeWaitingCommands() noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandQueue.prepareToRead(commandQueue.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        executeCommand(commandSlots[(size_t)(start1 + i)]);
    for (int i = 0; i < size2; ++i)
        executeCommand(commandSlots[(size_t)(start2 + i)]);
    commandQueue.finishedRead(size1 + size2);
    return size1 + size2 > 0;
}

void QuorvaneProcessor::executeCommand(const ProcessorCommand& command) noexcept
{
    switch (command.type)
    {
    case ProcessorCommand::twist:
        applyTwist({command.axis, command.layer, command.dir}, true, false);
        break;
    case ProcessorCommand::undo:
        if (!moveHistory.empty())
        {
            const Twist last = moveHistory.back();
            moveHistory.pop_back();
            applyTwist(inverseTwist(last), false, false);
        }
        break;
    case ProcessorCommand::solve:
        while (!moveHistory.empty())
        {
            const Twist last = moveHistory.back();
            moveHistory.pop_back();
            applyTwist(inverseTwist(last), false, true);
        }
        break;
    case ProcessorCommand::shuffle:
        applySeededTwists(random.nextInt64(), shuffleTwists);
        break;
    case ProcessorCommand::setLevel:
        setEffectLevel(command.arg1, command.arg2);
        return; // edits the engines' copies; the position is unchanged
    case ProcessorCommand::daily:
        applySeededTwists((int64_t)command.arg1, dailyTwists);
        break;
    default:
        break;
    }
    recomputeFx();
}

void QuorvaneProcessor::applyTwist(const Twist& twist, bool record, bool fast) noexcept
{
    cube.twist(twist);
    if (record)
        moveHistory.push_back(twist); // allocates only past the 4,096 reserved entries
    twistName(twist, lastTwistName);
    ++moveCount;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    eventQueue.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return; // the editor follows through the snapshot instead
    eventSlots[(size_t)(size1 > 0 ? start1 : start2)] = {twist.axis, twist.layer, twist.dir, moveCount, fast};
    eventQueue.finishedWrite(1);
}

void QuorvaneProcessor::applySeededTwists(int64_t seed, int count) noexcept
{
    SeededTwistSequence twists(seed);
    for (int i = 0; i < count; ++i)
        applyTwist(twists.next(), true, true);
}

void QuorvaneProcessor::setEffectLevel(int bar, int level) noexcept
{
    const int value = juce::jlimit(0, 100, level);
    const FxSlot slot{value > 0, std::max(value, 1)};
    if (bar >= 0 && bar < numCubeFxEffects)
    {
        auto& cfg = cubeFxEngine.getConfig();
        cfg.slots[bar] = slot;
        std::memcpy(cfg.code, "CUSTOM", sizeof("CUSTOM"));
    }
    else if (bar >= 100 && bar < 100 + numMoreFxEffects)
        moreFxEngine.getConfig().slots[bar - 100] = slot;
}

int QuorvaneProcessor::popTwistEvents(TwistEvent (&out)[maxTwistEventsPerPop]) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    eventQueue.prepareToRead(maxTwistEventsPerPop, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        out[i] = eventSlots[(size_t)(start1 + i)];
    for (int i = 0; i < size2; ++i)
        out[size1 + i] = eventSlots[(size_t)(start2 + i)];
    eventQueue.finishedRead(size1 + size2);
    return size1 + size2;
}

void QuorvaneProcessor::serviceCommandsWhenIdle()
{
    if (commandQueue.getNumReady() == 0 && roundedFxMode() == engineMode)
        return;

    const uint32_t last = lastProcessBlockMs.load(std::memory_order_relaxed);
    const uint32_t now = juce::Time::getMillisecondCounter();
    if (last != 0 && now - last < idleServiceMs)
        return; // audio runs: the render executes the commands

    // Leave a suspension made by someone else in place.
    const bool wasSuspended = isSuspended();
    suspendProcessing(true);
    executeWaitingCommands();
    if (roundedFxMode() != engineMode)
        recomputeFx();
    publishSnapshotBlocking();
    if (!wasSuspended)
        suspendProcessing(false);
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
        const double value = mix::getRackWideValue(after, f);
        if (value != mix::getRackWideValue(before, f))
            setParameterValue(RackParameterRefs::rackWideId(f), value);
    }
    for (int band = 0; band < mix::numEqBands; ++band)
        for (int f = 0; f < mix::numBandFields; ++f)
        {
            const double value = mix::getBandValue(after.eq.bands[(size_t)band], f);
            if (value != mix::getBandValue(before.eq.bands[(size_t)band], f))
                setParameterValue(RackParameterRefs::bandId(band + 1, f), value);
        }
}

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
                         recomputeFx();
                         fired = true;
                     });
    return fired;
}

void QuorvaneProcessor::rebuildCube(const juce::String& moves)
{
    cube.reset();
    moveHistory.clear();
    for (const int code : parseMoveCodes(moves))
    {
        const Twist twist = moveIndexToTwist(code);
        cube.twist(twist);
        moveHistory.push_back(twist);
    }
    // Keep room ahead, so the sequencer's appends after a long list do not reallocate on the audio thread.
    if (moveHistory.capacity() < moveHistory.size() + (size_t)reservedHistory)
        moveHistory.reserve(moveHistory.size() + (size_t)reservedHistory);
}

void QuorvaneProcessor::applyPreset(const PresetData& preset)
{
    setParameterValue(paramId::intensity, preset.intensity);
    setParameterValue(paramId::mix, preset.mix);
    setParameterValue(paramId::fxMode, preset.fxMode);
    drumPreset.store(categoryGroup(preset.category) == drumSoundGroup, std::memory_order_relaxed);
    setParameterValue(paramId::seqRate, preset.seqRate);
    setParameterValue(paramId::seqRun, preset.seqRun ? 1.0 : 0.0);

    {
        const ProcessingSuspension suspension(*this);
        historyBeforeLoad = moveHistory;
        rebuildCube(preset.moves);
        if (preset.seq.isNotEmpty())
            storeSteps(parsePresetPattern(preset.seq));
        ++moveCount;
        recomputeFx();
        seqClock.resync();
        publishSnapshotBlocking();
        historyAfterLoad = moveHistory;
        loadAnimationPending = true;
    }

    if (preset.fxMode == vocalChainMode)
        setVoxString(preset.vox);
    if (preset.rack.isNotEmpty())
        applyRackString(preset.rack);
    presetName = preset.name;
    stateSerial.fetch_add(1);
}

PresetData QuorvaneProcessor::capturePreset(const juce::String& name)
{
    PresetData preset;
    preset.name = name;
    preset.category = "MY PRESETS";
    {
        const ProcessingSuspension suspension(*this);
        preset.moves = formatMoveHistory(moveHistory);
    }
    preset.intensity = param(pIntensity);
    preset.mix = param(pMix);
    preset.fxMode = roundedFxMode();
    preset.seqRun = param(pSeqRun) > 0.5f;
    preset.seqRate = (int32_t)std::nearbyint(param(pSeqRate));
    preset.seq = formatSteps(loadSteps());
    if (preset.fxMode == vocalChainMode)
        preset.vox = getVoxString();
    if (const auto* rackOn = getRawParameter("rackOn"); rackOn != nullptr && rackOn->load() > 0.5f)
        preset.rack = makeRackString();
    return preset;
}

void QuorvaneProcessor::setVoxString(const juce::String& text)
{
    auto stored =
        std::make_shared<const juce::String>(text.isEmpty() ? juce::String(defaultVoxString()) : text);
    std::atomic_store(&voxString, stored); // the old string goes when its last reader lets go
    queueVoxParams(vox::parseVoxParams(*stored));
}

juce::String QuorvaneProcessor::getVoxString() const
{
    const auto stored = std::atomic_load(&voxString);
    return stored != nullptr ? *stored : juce::String();
}

void QuorvaneProcessor::queueVoxParams(vox::VoxParams&& params)
{
    const BlockingSpinLock hold(voxLock);
    pendingVoxParams = std::move(params);
    voxChanged.store(true, std::memory_order_release);
}

void QuorvaneProcessor::setVoxNotes(const std::vector<vox::VoxNote>& notes)
{
    if (&notes != &voxNotes)
        voxNotes = notes;
    // NaN starts sort last instead of breaking the ordering.
    const auto startKey = [](const vox::VoxNote& n)
    { return std::isnan(n.start) ? std::numeric_limits<double>::infinity() : n.start; };
    std::stable_sort(voxNotes.begin(), voxNotes.end(),
                     [&](const vox::VoxNote& a, const vox::VoxNote& b) { return startKey(a) < startKey(b); });

    auto copy = voxNotes;
    {
        const BlockingSpinLock hold(notesLock);
        std::swap(pendingNotes, copy);
        notesChanged.store(true, std::memory_order_release);
    } // the previous pending list is freed here, outside the lock
}

int QuorvaneProcessor::captureVoxNotes()
{
    const auto points = voxEngine.copyPitchHistory();
    if (points.empty())
        return (int)voxNotes.size();
    auto take = mergeVoxTake(voxNotes, pitchCurve, points, vox::segmentNotes(points));
    pitchCurve = std::move(take.pitchCurve);
    setVoxNotes(take.notes);
    return (int)voxNotes.size();
}

// Audio thread. The parameters are swapped, not copied, so nothing is allocated or freed here: the
// engine's previous parameters wait in the pending slot until the message thread replaces them.
void QuorvaneProcessor::takePendingVoxChanges() noexcept
{
    if (voxChanged.load(std::memory_order_acquire) && voxLock.tryLock())
    {
        const bool taken = voxChanged.load(std::memory_order_relaxed);
        if (taken)
        {
            std::swap(voxEngine.params, pendingVoxParams);
            voxChanged.store(false, std::memory_order_relaxed);
        }
        voxLock.unlock();
        if (taken && voxEngine.prepared)
            voxEngine.rebuild();
    }

    if (notesChanged.load(std::memory_order_acquire) && notesLock.tryLock())
    {
        if (notesChanged.load(std::memory_order_relaxed))
        {
            const size_t count = std::min(pendingNotes.size(), (size_t)vox::VoxEngine::maxNotes);
            std::copy_n(pendingNotes.begin(), count, voxEngine.notes.begin());
            voxEngine.numNotes = (int32_t)count;
            notesChanged.store(false, std::memory_order_relaxed);
        }
        notesLock.unlock();
    }
}

void QuorvaneProcessor::copySnapshotFields() noexcept
{
    snapshot.cube = cube;
    snapshot.cubeFxConfig = cubeFxEngine.getConfig();
    snapshot.modeLayerConfig = modeLayerEngine.getConfig();
    snapshot.moreFxConfig = moreFxEngine.getConfig();
    snapshot.moveCount = moveCount;
    snapshot.historyLength = (int32_t)moveHistory.size();
    std::copy(std::begin(lastTwistName), std::end(lastTwistName), std::begin(snapshot.lastTwistName));
    publishedMoveCount.store(moveCount, std::memory_order_relaxed);
}

// A publication skipped on a busy lock is retried on the next chunk even when nothing else changes, so a
// level edit or a mode change never stays unseen.
void QuorvaneProcessor::publishSnapshotIfNeeded(bool changed) noexcept
{
    if (changed || snapshotPending.load(std::memory_order_relaxed) ||
        moveCount != publishedMoveCount.load(std::memory_order_relaxed))
        tryPublishSnapshot();
}

void QuorvaneProcessor::tryPublishSnapshot() noexcept
{
    if (!snapshotLock.tryLock())
    {
        snapshotPending.store(true, std::memory_order_relaxed);
        return;
    }
    copySnapshotFields();
    snapshotLock.unlock();
    snapshotPending.store(false, std::memory_order_relaxed);
}

void QuorvaneProcessor::publishSnapshotBlocking() noexcept
{
    {
        const BlockingSpinLock hold(snapshotLock);
        copySnapshotFields();
    }
    snapshotPending.store(false, std::memory_order_relaxed);
}

CubeSnapshot QuorvaneProcessor::readSnapshot()
{
    const BlockingSpinLock hold(snapshotLock);
    return snapshot;
}

void QuorvaneProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    juce::String moves;
    {
        // The audio thread appends to the history at any time.
        const ProcessingSuspension suspension(*this);
        moves = formatMoveHistory(moveHistory);
    }
    state.setProperty(key::moves, moves, nullptr);
    state.setProperty(key::seq, formatSteps(loadSteps()), nullptr);
    state.setProperty(key::preset, presetName, nullptr);
    state.setProperty(key::vox, getVoxString(), nullptr);
    // An empty list is written too when a restored one is still in the tree, so deleted notes stay deleted.
    if (!voxNotes.empty() || state.hasProperty(key::voxNotes))
        state.setProperty(key::voxNotes, formatVoxNotes(voxNotes), nullptr);
    if (uiScale > 0.0f)
        state.setProperty(key::uiScale, uiScale, nullptr);
    state.setProperty(key::engine, (int)engineVersion.load(std::memory_order_relaxed), nullptr);

    if (const auto& loop = loopPlayer.getCurrent())
    {
        juce::MemoryOutputStream wav;
        if (encodeLoopWav(*loop, wav, loopWavBits))
        {
            state.setProperty(key::loopWav, wav.getMemoryBlock().toBase64Encoding(), nullptr);
            state.setProperty(key::loopBpm, loop->bpm, nullptr);
            state.setProperty(key::loopBars, (int)loop->bars, nullptr);
            state.setProperty(key::loopSeed, (int)loop->seed, nullptr);
            state.setProperty(key::loopKey, loop->key, nullptr);
            state.setProperty(key::loopStyle, loop->style, nullptr);
            state.setProperty(key::loopKit, loop->kit, nullptr);
        }
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void QuorvaneProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateBlock(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType().toString()))
        return; // not a state of ours: everything stays as it is
    const auto restored = juce::ValueTree::fromXml(*xml);
    if (!restored.isValid())
        return;

    // JUCE would take a PARAM value of "nan", "inf" or far out of range as it stands.
    parameters.replaceState(safeParameterState(restored, getParameters()));

    const ProcessingSuspension suspension(*this);
    rebuildCube(restored.getProperty(key::moves).toString());
    storeSteps(parseStateSteps(restored.getProperty(key::seq).toString()));
    ++moveCount;
    recomputeFx();

    presetName = restored.getProperty(key::preset, "INIT").toString();
    const auto* builtin = findPresetByName(getBuiltinPresets(), presetName);
    drumPreset.store(builtin != nullptr && categoryGroup(builtin->category) == drumSoundGroup,
                     std::memory_order_relaxed);

    setVoxString(restored.getProperty(key::vox).toString());
    pitchCurve.clear();
    setVoxNotes(parseVoxNotes(restored.getProperty(key::voxNotes).toString()));

    if (restored.hasProperty(key::uiScale))
        if (const auto scale = parseFiniteNumber(restored.getProperty(key::uiScale).toString()))
            uiScale = (float)*scale;

    const int version = restored.hasProperty(key::engine)
                            ? leadingInteger(restored.getProperty(key::engine).toString())
                            : oldEngineVersion;
    engineVersion.store(version, std::memory_order_relaxed);
    voxEngine.setEngineVersion(version);
    loudnessMatch.enabled = version >= 2;

    if (restored.hasProperty(key::loopWav))
    {
        juce::MemoryBlock wav;
        auto loop = makeLoopData();
        if (readMemoryBlockText(restored.getProperty(key::loopWav).toString(), wav) &&
            decodeLoopWav(*loop, wav.getData(), wav.getSize()))
        {
            // A tempo or length that is not a positive number would break the player's index arithmetic.
            const auto bpm = parseFiniteNumber(restored.getProperty(key::loopBpm).toString());
            loop->bpm = bpm && *bpm > 0.0 ? *bpm : LoopData::defaultBpm;
            const int bars = restored.hasProperty(key::loopBars)
                                 ? leadingInteger(restored.getProperty(key::loopBars).toString())
                                 : LoopData::defaultBars;
            loop->bars = bars > 0 ? bars : LoopData::defaultBars;
            loop->seed = leadingInteger(restored.getProperty(key::loopSeed).toString());
            loop->key = restored.getProperty(key::loopKey).toString();
            loop->style = restored.getProperty(key::loopStyle).toString();
            loop->kit = restored.getProperty(key::loopKit).toString();
            loopPlayer.setLoop(std::move(loop));
        }
    }

    publishSnapshotBlocking();
    // Last, so an editor that notices the load finds everything else in place.
    stateSerial.fetch_add(1);
}

void QuorvaneProcessor::LatencyUpdater::handleAsyncUpdate()
{
    const int latency = pendingLatency.load(std::memory_order_relaxed);
    if (latency != owner.getLatencySamples())
    {
        owner.setLatencySamples(latency);
        owner.updateHostDisplay(ChangeDetails().withLatencyChanged(true));
    }
}

} // namespace quorvane
