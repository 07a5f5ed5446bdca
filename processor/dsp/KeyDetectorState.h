#pragma once

#include "RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace quorvane
{

// The key detector's working state, kept by the processor so it outlives an editor. The editor timer
// is the only writer of every field; the audio thread only reads the key.
struct KeyDetectorState
{
    static constexpr int ringSize = 8192;
    static constexpr int hopSize = 2048;
    static constexpr int fftOrder = 13;
    static constexpr int numBins = ringSize / 2;

    KeyDetectorState();

    std::array<float, ringSize> ring{};
    int ringWritePos = 0;
    std::vector<float> fftBuffer;
    RealFft fft{fftOrder};
    std::array<double, 12> chroma{};
    // -1 none, 0..11 a major key with tonic C..B, 12..23 a minor key.
    std::atomic<int> detectedKey{-1};
    int silentHops = 0;
    double analysedSeconds = 0.0;

    // Worked out once: the Hann window, and each bin's pitch class (-1: ignored) for the feed rate.
    std::array<float, ringSize> window{};
    std::array<signed char, numBins> binPitchClass{};
    double binTableRate = 0.0;
};

} // namespace quorvane
