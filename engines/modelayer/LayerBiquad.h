#pragma once

namespace quorvane
{

// A biquad with float coefficients (normalised by a0) in transposed direct form II. Redesigning it only
// rewrites five floats, so the audio thread may do it.
struct LayerBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
};

enum LayerBiquadType : int
{
    layerLowPass = 0,
    layerHighPass = 1,
    layerPeak = 2,
    layerLowShelf = 3,
    layerHighShelf = 4
};

// Audio-cookbook design; the frequency is limited to 0.45 x sampleRate and the filter's state is kept.
void designLayerBiquad(LayerBiquad& biquad, int type, double sampleRate, double frequency, double q,
                       double gainDb) noexcept;

} // namespace quorvane
