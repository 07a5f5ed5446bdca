#pragma once

#include "FilterDesign.h"
#include "ToneAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace quorvane
{

// Keeps the wet signal's tonal balance near the dry input's: compares the share of low, low-mid and high
// energy in both and applies slow, clamped corrections with three parallel filters (highs cut by at most
// 8 dB, low-mids by at most 6 dB, lost lows restored by at most 6 dB). Audio thread only after prepare.
class TonalMatch
{
public:
    struct Corrections
    {
        float highDb = 0.0f; // -8..0
        float midDb = 0.0f;  // -6..0
        float lowDb = 0.0f;  // 0..+6
    };

    // Designs every filter, clears all state and corrections.
    void prepare(double newSampleRate);
    void designCorrectionFilters();

    // Analyses the dry input of a chunk, before the effects run.
    void analyseDry(const juce::AudioBuffer<float>& buffer, int numSamples, double rate) noexcept;

    // Analyses the wet chunk, updates the corrections and filters the chunk in place.
    void apply(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    Corrections corrections() const noexcept { return {highDb, midDb, lowDb}; }

private:
    struct CorrectionFilters
    {
        FixedIir high, mid, low;
    };

    void updateCorrections(int numSamples) noexcept;

    ToneAnalysis dryBank, wetBank;
    double sampleRate = 44100.0;
    float highDb = 0.0f, midDb = 0.0f, lowDb = 0.0f;
    float highGain = 0.0f, midGain = 0.0f, lowGain = 0.0f;
    float gainSmoothing = 0.0f;
    std::array<CorrectionFilters, 2> correctionFilters;
};

} // namespace quorvane
