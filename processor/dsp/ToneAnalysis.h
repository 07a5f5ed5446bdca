#pragma once

#include "FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Slowly smoothed energy of a signal's mono sum in three bands: lows under 110 Hz, low-mids around
// 320 Hz and highs over 4 kHz. The tonal match keeps one for the dry input and one for the wet signal.
struct ToneAnalysis
{
    // Designs the band filters for the rate, clears them and zeroes every energy.
    void prepare(double sampleRate);

    // Folds one block into the smoothed energies with a 2 s time constant.
    void analyse(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept;

    FixedIir lowFilter, midFilter, highFilter;
    double fullEnergy = 0.0;
    double lowEnergy = 0.0;
    double midEnergy = 0.0;
    double highEnergy = 0.0;
    double blockMeanSquare = 0.0;

    // The smoothing step for the last chunk length and rate.
    int smoothingCount = -1;
    double smoothingRate = 0.0;
    double smoothingStep = 0.0;
};

} // namespace quorvane
