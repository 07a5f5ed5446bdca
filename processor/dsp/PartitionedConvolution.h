#pragma once

#include "RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace quorvane
{

// Zero-latency convolution of up to two channels with a long impulse response, each channel with its own
// response channel, at a cost that stays nearly the same from one host block to the next.
//
// The response is cut into a direct-form head and uniformly partitioned frequency-domain levels whose
// partition size grows with the tap offset (32, 256, 2048, 8192). Every level past the first starts at twice
// its partition size, so its output for the next period depends only on input that is already complete:
// its transforms and multiply-accumulates are cut into small tasks and spread evenly over the period it has,
// instead of landing in the one block that completes a partition. The work is the same whatever the host's
// block sizes, so the output is bit-identical for any way of cutting the input into blocks.
class PartitionedConvolution
{
public:
    static constexpr int maxChannels = 2;

    PartitionedConvolution();
    ~PartitionedConvolution();

    // Partitions the response (one or two channels of `length` samples), plans the transforms and clears
    // all history. Allocates: message thread only, while nothing renders.
    void prepare(const float* const* impulse, int numChannels, int length);
    void prepare(const juce::AudioBuffer<float>& impulse);

    // Clears all history without allocating.
    void reset() noexcept;

    // Replaces `numSamples` samples of each channel with its convolution with the same channel of the
    // response, for as many channels as the response has. Any block size. Audio thread.
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    // Length of the response in use, 0 before the first prepare.
    int impulseLength() const noexcept { return length; }
    // How many samples of past input the state depends on: after that many samples of exact silence the
    // whole state is exactly zero again, as after reset.
    int memoryLength() const noexcept;

    // The transformed response of every level; immutable once made, so every convolution of the same
    // response in the process (each instance builds the reverb's at its rate) shares one copy.
    struct Kernels;

private:
    struct Level;

    static std::shared_ptr<const Kernels> shareKernels(std::shared_ptr<const Kernels> made);

    void processSegment(float* const* channels, int numChannels, int offset, int count) noexcept;
    void advanceLevels() noexcept;

    static constexpr int headSize = 32;
    int length = 0;
    int responseChannels = 0;
    std::vector<float> headTaps; // reversed, so the head is a plain dot product over the mirror window
    bool headSilent = true;
    std::vector<float> headHistory[maxChannels]; // the last headSize inputs, written twice
    int headPos = 0;
    std::vector<float> inputRing[maxChannels];
    int ringMask = 0;
    std::shared_ptr<const Kernels> kernels;
    std::vector<std::unique_ptr<Level>> levels;
    std::vector<float> work; // transform scratch, shared by every task
    juce::int64 clock = 0;   // samples processed since reset
};

} // namespace quorvane
