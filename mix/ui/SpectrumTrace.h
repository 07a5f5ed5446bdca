#pragma once

#include <array>

namespace quorvane::mix
{

// One analyser spectrum as the EQ graph draws it: the power of every bin is taken once per update, so
// each drawn point only averages its band of bins instead of raising ten to every bin's level again.
// Message thread only.
class SpectrumTrace
{
public:
    static constexpr int fftPoints = 4096;
    static constexpr int numBins = fftPoints / 2;

    // Takes the smoothed dB level of every bin.
    void update(const std::array<float, numBins>& levels) noexcept;

    // The level drawn at x (0..1 over 20 Hz to 20 kHz): the mean power of the bins within a twelfth of an
    // octave or so of the frequency, in dB, tilted +3 dB per octave around 1 kHz.
    float levelAt(float x, double sampleRate) const noexcept;

    // The same for levels that were never given to a trace.
    static float levelAt(const std::array<float, numBins>& levels, float x, double sampleRate) noexcept;

private:
    std::array<double, numBins> power{};
};

} // namespace quorvane::mix
