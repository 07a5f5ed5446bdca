#pragma once

namespace quorvane
{

// Second-order coefficients in float, already divided by a0.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// One section's state in transposed direct form II; several states may share one coefficient set.
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x, const BiquadCoefficients& c) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
    void reset() noexcept { s1 = s2 = 0.0f; }
};

// A fixed filter: its coefficients and its state. Redesigning it only rewrites five floats and keeps the
// state, so the audio thread may do it.
struct Biquad : BiquadCoefficients, BiquadState
{
    float process(float x) noexcept { return BiquadState::process(x, *this); }
    // Runs the recursion on silence so the state decays, as a filter that is fed zeros.
    void feedZero() noexcept { process(0.0f); }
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
