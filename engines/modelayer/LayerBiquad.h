#pragma once

#include "processor/dsp/Biquad.h"

namespace quorvane
{

// The mode layer's fixed filters are the shared biquad; its stages name the designs they use.
using LayerBiquad = Biquad;

enum LayerBiquadType : int
{
    layerLowPass = biquadLowPass,
    layerHighPass = biquadHighPass,
    layerPeak = biquadPeak,
    layerLowShelf = biquadLowShelf,
    layerHighShelf = biquadHighShelf
};

inline void designLayerBiquad(LayerBiquad& biquad, int type, double sampleRate, double frequency, double q,
                              double gainDb) noexcept
{
    designBiquad(biquad, type, sampleRate, frequency, q, gainDb);
}

} // namespace quorvane
