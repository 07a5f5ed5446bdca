#pragma once

namespace quorvane
{

// A fixed filter in transposed direct form II with float coefficients already divided by a0.
// Redesigning it only rewrites five floats and keeps the state, so the audio thread may do it.
struct Biquad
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
    // Runs the recursion on silence so the state decays, as a filter that is fed zeros.
    void feedZero() noexcept { process(0.0f); }
    void reset() noexcept { s1 = s2 = 0.0f; }
};

// Design types; any other number designs a band-pass with a 0 dB peak.
enum BiquadType : int
{
    biquadLowPass = 0,
    biquadHighPass = 1,
    biquadPeak = 2,
    biquadLowShelf = 3,
    biquadHighShelf = 4,
    biquadBandPass = 5
};

// Audio-cookbook design in double precision; frequencies above 0.45 x sampleRate are designed at that limit.
void designBiquad(Biquad& biquad, int type, double sampleRate, double frequency, double q,
                  double gainDb) noexcept;

} // namespace quorvane
