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

using CascadeState = std::array<std::array<double, 2>, SectionList::capacity>;

struct BiquadCascade
{
    int count = 0;
    std::array<Biquad, SectionList::capacity> sections{};
    std::array<CascadeState, 2> state{}; // channel 0 and channel 1

    void clearState() noexcept { state = {}; }
};

// Impulse-invariant poles with zeros fitted to the analog magnitude at DC, Nyquist and
// matchRatio times the section frequency.
Biquad matchedBiquad(const AnalogSection& section, double matchRatio) noexcept;

// The design for a section: bilinear low-passes high up, otherwise the matched design with the
// best of five match ratios (stored in matchRatio).
Biquad sectionBiquad(const AnalogSection& section, float& matchRatio) noexcept;

float runCascade(const BiquadCascade& cascade, CascadeState& state, int count, float x) noexcept;

} // namespace quorvane::mix
