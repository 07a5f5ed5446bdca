#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane
{

// Eight-line feedback delay network with a Hadamard mix and a one-pole damping low-pass in every loop.
// Produces the wet signal only; even lines feed and form the left channel, odd lines the right.
class FdnReverb
{
public:
    static constexpr int numLines = 8;

    // Sizes and zeroes the lines; allocates, so never call it while the owner renders.
    void prepare(double sampleRate, double decaySeconds, double dampingHz, float outputGain);
    // Replaces both buffers in place with the reverb's output for them.
    void process(float* left, float* right, int numSamples) noexcept;
    // New decay, damping and output gain for the prepared rate; keeps the tail and never allocates.
    void retune(double decaySeconds, double dampingHz, float outputGain) noexcept;
    // Silences the network without touching its tuning.
    void clear() noexcept;

    int lineLength(int line) const noexcept { return lengths[(std::size_t)line]; }
    float lineGain(int line) const noexcept { return lineGains[(std::size_t)line]; }

private:
    double sampleRate = 44100.0;
    std::array<std::vector<float>, numLines> lines;
    std::array<int32_t, numLines> lengths{};
    std::array<int32_t, numLines> positions{};
    std::array<float, numLines> lineGains{};
    std::array<float, numLines> damping{};
    std::array<float, numLines> dampState{};
    float outputGain = 0.3f;
};

} // namespace quorvane
