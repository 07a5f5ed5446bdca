#include "ModeLayerEngine.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

ModeLayerEngine::ModeLayerEngine() = default;

void ModeLayerEngine::prepare(double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlock = std::max(blockSize, 32);
    workLeft.assign((size_t)maxBlock, 0.0f);
    workRight.assign((size_t)maxBlock, 0.0f);

    slice.prepare(sampleRate);
    reelRing.prepare();
    tape.prepare(sampleRate);
    pitch.prepare(sampleRate);
    vox.prepare(sampleRate, maxBlock);
    reel.prepare(sampleRate);
    tapeStop.prepare(sampleRate);
    delay.prepare(sampleRate);
    drums.prepare(sampleRate);
    muffle.prepare(sampleRate, maxBlock);
    colour.prepare(sampleRate);

    const int stageRamp = (int)std::floor(0.03 * sampleRate);
    for (auto& level : levels)
        level.reset(stageRamp); // jumps to its target

    reverbBus.prepare(sampleRate, maxBlock);
    reset();
    prepared = true;
}

void ModeLayerEngine::reset() noexcept
{
    tape.reset();
    pitch.reset();
    vox.reset();
    reel.reset();
    tapeStop.reset();
    delay.reset();
    muffle.reset();
    colour.reset();
    reverbBus.reset();
}

void ModeLayerEngine::buildImpulseResponse()
{
    reverbBus.buildImpulseResponse();
}

void ModeLayerEngine::process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    if (!prepared || n <= 0 || buffer.getNumChannels() <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const double samplesPerBeat = sampleRate * 60.0 / std::max(position.bpm, 20.0);
    // A chunk longer than prepared runs in prepared-size pieces, so nothing is resized here.
    for (int start = 0; start < n; start += maxBlock)
        processPiece(buffer, start, std::min(maxBlock, n - start), position.ppq + start / samplesPerBeat,
                     samplesPerBeat);
}

void ModeLayerEngine::processPiece(juce::AudioBuffer<float>& buffer, int start, int n, double ppq,
                                   double samplesPerBeat) noexcept
{
    const float lvl = std::pow(std::min(std::max(intensity, 0.0f) / 50.0f, 1.0f), 0.7f);

    for (int i = 0; i < numModeLayerStages; ++i)
        levels[(size_t)i].setTargetValue(config.stages[i] ? 1.0f : 0.0f);

    reverbBus.setBlock(config);
    pitch.setBlock(config);
    muffle.setBlock(config, lvl);
    vox.setBlock(config);
    drums.setBlock(config, intensity);
    tapeStop.setBlock(config);
    tape.setBlock(config, lvl, hiss, conditioning);
    delay.setBlock(config, samplesPerBeat);
    tape.setTone(config.colourOn ? config.toneHz : 9000.0f);
    colour.setBlock(config, lvl);

    float* left = buffer.getWritePointer(0, start);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1, start) : nullptr;
    auto& sliceLevel = levels[stageSlice];
    auto& tapeLevel = levels[stageTape];
    auto& pitchLevel = levels[stagePitch];
    auto& voxLevel = levels[stageVox];
    auto& reelLevel = levels[stageReel];
    auto& tapeStopLevel = levels[stageTapeStop];
    auto& delayLevel = levels[stageDelay];
    auto& drumsLevel = levels[stageDrums];
    auto& muffleLevel = levels[stageMuffle];
    auto& reverbLevel = levels[stageReverb];

    // The stages up to VOX run over the whole piece one after the other, so that the saturations of TAPE,
    // VOX and the glitch slices each run in one pass. Each of them only sees its own state and the samples
    // the stage before it gave, so the order changes nothing.
    float* l = workLeft.data();
    float* r = workRight.data();
    for (int k = 0; k < n; ++k)
    {
        l[k] = left[k];
        r[k] = right != nullptr ? right[k] : left[k];
    }
    slice.process(l, r, sliceLevel, ppq, samplesPerBeat, config, n);
    tape.process(l, r, tapeLevel, n);
    for (int k = 0; k < n; ++k)
        pitch.process(l[k], r[k], pitchLevel.getNextValue());
    vox.process(l, r, voxLevel, n);

    // REEL writes the piece into the ring ahead of the tape stop's reads, which stay three samples behind
    // the write; only a read reaching all the way round the ring could see the difference.
    const bool reelAhead = tapeStop.farthestRead(reelRing.written, n) < (double)ReelRing::size - 8.0;
    if (reelAhead)
        reel.process(l, r, reelLevel, ppq, samplesPerBeat, reelRing, n);

    for (int k = 0; k < n; ++k)
    {
        const double beat = ppq + k / samplesPerBeat;
        if (!reelAhead)
            reel.process(l[k], r[k], reelLevel.getNextValue(), beat, samplesPerBeat, reelRing);
        tapeStop.process(l[k], r[k], tapeStopLevel.getNextValue(), beat, reelRing);
        delay.process(l[k], r[k], delayLevel.getNextValue(), lvl);
        drums.process(l[k], r[k], drumsLevel.getNextValue());
        muffle.process(l[k], r[k], muffleLevel.getNextValue(), beat);
        reverbBus.processStage(l[k], r[k], reverbLevel.getNextValue(), lvl, k);

        left[k] = l[k];
        if (right != nullptr)
            right[k] = r[k];
    }

    const bool reverbActive = reverbLevel.getCurrentValue() > 1.0e-4f || reverbLevel.isSmoothing();
    reverbBus.processBus(buffer, start, n, reverbActive, lvl);
    colour.process(buffer, start, n);
}

} // namespace quorvane
