#pragma once

#include <cstdint>
#include <vector>

namespace quorvane
{

// A real-input FFT for the audio thread: its tables are made in prepare and its transforms touch only
// them and the caller's buffer, so they never allocate, lock or depend on a planner's choices (FFTW's
// in-place plans allocate scratch when executed). The layout is juce::dsp::FFT's real-only one: the
// forward transform leaves bins 0 .. size / 2 as interleaved (re, im) pairs in the first size + 2 floats,
// and the inverse reads that layout (ignoring the imaginary parts of DC and Nyquist) and leaves size
// samples scaled by 1 / size, so forward then inverse gives the input back.
class RealFft
{
public:
    RealFft() = default;
    explicit RealFft(int order) { prepare(order); }

    // Makes the tables for 2^order points (order 1 to 20; 0 leaves an empty transform). Allocates.
    void prepare(int order);

    int getSize() const noexcept { return size; }

    // In place on at least getSize() + 2 floats.
    void forward(float* data) const noexcept;
    void inverse(float* data) const noexcept;

private:
    // In place on size / 2 interleaved complex values, unscaled; the inverse uses conjugate twiddles.
    template <bool inverse> void transform(float* data) const noexcept;

    int size = 0;
    int half = 0;
    std::vector<float> stageTwiddles; // per stage of half-length h: e^(-i pi j / h), j < h, stages in turn
    std::vector<float> realTwiddles;  // e^(-2 i pi k / size), k = 0 .. size / 4
    std::vector<std::uint32_t> swaps; // bit-reversal pairs over size / 2 points
};

} // namespace quorvane
