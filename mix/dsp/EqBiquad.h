#pragma once

#include "AnalogSection.h"

#include <array>
#include <complex>

namespace quorvane::mix
{

// A digital biquad, a0 normalised to 1; runs in transposed direct form II in double precision.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    std::complex<double> response(double w) const noexcept;

    double run(double x, std::array<double, 2>& s) const noexcept
    {
        const double y = b0 * x + s[0];
        s[0] = b1 * x - a1 * y + s[1];
        s[1] = b2 * x - a2 * y;
        return y;
    }
};

// One section's two state values for both channels, side by side so a register holds a pair.
struct alignas(16) SectionState
{
    std::array<double, 2> s0{}, s1{}; // [channel]
};

struct BiquadCascade
{
    int count = 0;
    std::array<Biquad, SectionList::capacity> sections{};
    std::array<SectionState, SectionList::capacity> state{};

    void clearState() noexcept { state = {}; }
};

// Impulse-invariant poles with zeros fitted to the analog magnitude at DC, Nyquist and
// matchRatio times the section frequency.
Biquad matchedBiquad(const AnalogSection& section, double matchRatio) noexcept;

// The design for a section: bilinear low-passes high up, otherwise the matched design with the
// best of five match ratios (stored in matchRatio).
Biquad sectionBiquad(const AnalogSection& section, float& matchRatio) noexcept;

// The most samples the block functions below take in one call.
inline constexpr int cascadeMaxBlock = 16;

// Runs up to cascadeMaxBlock samples of one channel's data in place through the cascade in double
// precision, each rounded to float at the end: exactly what running it one sample at a time gives.
void runCascadeBlock(BiquadCascade& cascade, int channel, float* data, int n) noexcept;

// One section in a chain of stereo bands; a band's last section rounds its output to float, as the band
// hands it on.
struct ChainStage
{
    const Biquad* filter = nullptr;
    SectionState* state = nullptr;
    bool endsBand = false;
};

// Runs up to cascadeMaxBlock samples of both channels in place through the chain; each band's output is
// exactly what running its cascade one sample at a time gives. A few sections at a time work on
// successive samples together, so they need not wait on one another's results.
void runStereoChain(const ChainStage* stages, int count, float* left, float* right, int n) noexcept;

} // namespace quorvane::mix
