/*
 * Turns the send that processStage writes into reverb and adds it to the buffer. A block runs
 * setBlock, which picks the reverb and notes the mix gain, then processStage per sample, which
 * fills the send and moves the mix ramp, then processBus, which runs the selected reverb and those
 * still ringing out. Idle counters in samples decide which still run. prepare has to come first,
 * since it sizes the buffers, prepares the reverbs and fetches an impulse response shared between
 * buses at one rate.
 */
#include "LayerReverbBus.h"

#include "LayerRing.h"
#include "processor/dsp/Lcg48.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvane
{

namespace
{
// Short, middle and long network: decay, damping, output gain and how long each rings after deselection.
struct FdnSetting
{
    double decaySeconds, dampingHz;
    float outputGain;
    double tailSeconds;
};
// Entry i belongs to choice i + 1, as choice 0 is the convolution.
constexpr FdnSetting fdnSettings[3] = {
    {0.7, 7500.0, 0.16f, 1.2}, {2.2, 11000.0, 0.1f, 2.8}, {6.0, 2400.0, 0.1f, 6.5}};
// Has to cover the 4.23 s response and whatever more the convolution remembers, since the
// convolution is stopped after this long without being cleared.
constexpr double convolutionRingSeconds = 4.6;

// 4.2 s of low-passed, decaying noise behind a 30 ms pre-delay, each channel normalised to unit energy.
std::shared_ptr<const juce::AudioBuffer<float>> makeImpulseResponse(double rate)
{
    const int predelay = (int)(0.03 * rate);
    const int tail = (int)(4.2 * rate);
    const int fadeIn = (int)(0.004 * rate);
    auto impulse = std::make_shared<juce::AudioBuffer<float>>(2, predelay + tail);
    impulse->clear();

    Lcg48 noise{5}; // one generator through both channels
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::dsp::IIR::Filter<float> first, second;
        first.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass(rate, 4200.0f);
        second.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass(rate, 4200.0f);
        first.reset();
        second.reset();

        float* out = impulse->getWritePointer(ch);
        double energy = 0.0;
        for (int j = 0; j < tail; ++j)
        {
            const double n = (2.0 * noise.nextDouble() - 1.0) * 1.732;
            // Falls to e^-6.9, about 0.001 or -60 dB, at the end of the 4.2 s.
            const double v = n * std::exp(-6.9 * j / rate / 4.2);
            float y = second.processSample(first.processSample((float)v));
            if (j < fadeIn)
                y *= (float)(j / (0.004 * rate));
            out[predelay + j] = y;
            energy += (double)y * y;
        }
        // An energy of 4 gives a gain of 0.5; the lower bound keeps a silent channel from dividing
        // by zero.
        impulse->applyGain(ch, 0, impulse->getNumSamples(),
                           (float)(1.0 / std::sqrt(std::max(energy, 1.0e-12))));
    }
    return impulse;
}

// The one response at this rate that some bus still holds, or a new one.
std::shared_ptr<const juce::AudioBuffer<float>> sharedImpulseResponse(double rate)
{
    // Weak pointers let a response go with its last bus. The lock is held while one is built, so
    // two buses at a new rate don't both build it.
    static std::mutex lock;
    static std::vector<std::pair<double, std::weak_ptr<const juce::AudioBuffer<float>>>> known;
    const std::lock_guard<std::mutex> guard(lock);
    known.erase(std::remove_if(known.begin(), known.end(), [](const auto& k) { return k.second.expired(); }),
                known.end());
    for (const auto& [knownRate, response] : known)
        if (knownRate == rate)
            if (auto existing = response.lock())
                return existing;
    auto made = makeImpulseResponse(rate);
    known.emplace_back(rate, made);
    return made;
}
} // namespace

LayerReverbBus::LayerReverbBus()
{
    mix.setCurrentAndTargetValue(0.4f);
}

void LayerReverbBus::prepare(double sampleRate, int blockSize)
{
    rate = sampleRate;
    maxBlock = std::max(blockSize, 32);
    send.setSize(2, maxBlock);
    send.clear();
    fdnBuffer.setSize(2, maxBlock);
    fdnBuffer.clear();
    // Taken after setSize, which may move the data; processStage writes through these pointers.
    sendLeft = send.getWritePointer(0);
    sendRight = send.getWritePointer(1);

    for (auto& filter : sendFilter)
        filter.setDesign(*juce::dsp::IIR::Coefficients<float>::makeHighPass(rate, 200.0f, 0.7071f));

    mix.reset((int)std::floor(0.05 * rate));

    for (size_t i = 0; i < fdn.size(); ++i)
        fdn[i].prepare(rate, fdnSettings[i].decaySeconds, fdnSettings[i].dampingHz,
                       fdnSettings[i].outputGain);

    buildImpulseResponse();
    jassert(convolution.memoryLength() <= convolutionRingSeconds * rate);
    convolutionReady = true;
    reset();
}

void LayerReverbBus::reset() noexcept
{
    for (auto& filter : sendFilter)
        filter.reset();
    // At the cap the reverbs count as long silent, so processBus leaves them alone until one is
    // selected.
    reverbIdle = idleCap;
    fdnIdle.fill(idleCap);
    for (auto& network : fdn)
        network.clear();
    convolutionIdle = idleCap;
    convolutionRunning = false;
    convolution.reset();
}

void LayerReverbBus::buildImpulseResponse()
{
    impulse = sharedImpulseResponse(rate);
    convolution.prepare(*impulse);
}

void LayerReverbBus::setBlock(const ModeLayerConfig& config) noexcept
{
    // With the stage off, the last mix target and choice stay, so a stage that is still fading
    // keeps its reverb.
    if (config.stages[stageReverb])
    {
        mix.setTargetValue(config.reverbMix);
        choice = config.colourOn ? std::clamp((int)config.reverbType, 0, 3) : 0;
    }
    // Read before processStage advances the ramp, so that processBus knows the gain at both ends
    // of the block.
    mixAtBlockStart = mix.getCurrentValue();
}

void LayerReverbBus::addReturn(juce::AudioBuffer<float>& buffer, int start, int numSamples, const float* left,
                               const float* right, float g0, float g1) noexcept
{
    const float step = (g1 - g0) / (float)numSamples;
    if (buffer.getNumChannels() == 1)
    {
        float* out = buffer.getWritePointer(0, start);
        for (int k = 0; k < numSamples; ++k)
            out[k] += (g0 + step * (float)k) * (left[k] + right[k]);
        return;
    }
    float* outL = buffer.getWritePointer(0, start);
    float* outR = buffer.getWritePointer(1, start);
    for (int k = 0; k < numSamples; ++k)
    {
        const float g = g0 + step * (float)k;
        outL[k] += g * left[k];
        outR[k] += g * right[k];
    }
}

void LayerReverbBus::processBus(juce::AudioBuffer<float>& buffer, int start, int numSamples, bool active,
                                float lvl) noexcept
{
    const int n = numSamples;
    // The cap of 2^30 leaves room to add a block without overflowing an int.
    reverbIdle = active ? 0 : std::min(reverbIdle + n, idleCap);
    const float g0 = lvl * mixAtBlockStart * 1.4f;
    const float g1 = lvl * mix.getCurrentValue() * 1.4f;

    float* fdnLeft = fdnBuffer.getWritePointer(0);
    float* fdnRight = fdnBuffer.getWritePointer(1);
    for (size_t i = 0; i < fdn.size(); ++i)
    {
        const bool selected = active && choice == (int)i + 1;
        fdnIdle[i] = selected ? 0 : std::min(fdnIdle[i] + n, idleCap);
        const double tail = fdnSettings[i].tailSeconds * rate;
        if (fdnIdle[i] < tail)
        {
            if (selected)
            {
                // The networks work in place, so the send is copied. This has to happen before the
                // fill further down silences it.
                std::copy(sendLeft, sendLeft + n, fdnLeft);
                std::copy(sendRight, sendRight + n, fdnRight);
            }
            else
            {
                // A deselected network is fed silence while it rings out.
                std::fill(fdnLeft, fdnLeft + n, 0.0f);
                std::fill(fdnRight, fdnRight + n, 0.0f);
            }
            fdn[i].process(fdnLeft, fdnRight, n);
            addReturn(buffer, start, n, fdnLeft, fdnRight, g0, g1);
        }
        else if (fdnIdle[i] - n < tail)
        {
            // Reached in the one block where the count passes the tail. For the short network at
            // 48 kHz that is 57600 samples: with blocks of 512, a count of 57856 clears it and
            // 58368 no longer does.
            fdn[i].clear();
        }
    }

    const bool selected = active && choice == 0;
    if (selected)
    {
        convolutionIdle = 0;
    }
    else
    {
        convolutionIdle = std::min(convolutionIdle + n, idleCap);
        // Lets the convolution ring out on silence once another reverb is chosen or the stage
        // rests.
        std::fill(sendLeft, sendLeft + n, 0.0f);
        std::fill(sendRight, sendRight + n, 0.0f);
    }

    const double ring = convolutionRingSeconds * rate;
    if (convolutionReady && reverbIdle < ring && convolutionIdle < ring)
    {
        convolution.process(send.getArrayOfWritePointers(), 2, n);
        convolutionRunning = true;
        addReturn(buffer, start, n, sendLeft, sendRight, g0, g1);
    }
    else if (convolutionRunning)
    {
        // Its tail has run out. It has heard exact silence for longer than it remembers, so its state is
        // all zeros already and it starts clean next time without clearing megabytes on the audio thread.
        convolutionRunning = false;
    }
}

} // namespace quorvane
