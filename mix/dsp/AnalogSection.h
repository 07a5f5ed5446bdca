#pragma once

#include "RackSettings.h"

#include <array>
#include <complex>

namespace quorvane::mix
{

// One analog prototype section of a band. Kinds:
//  0 low-pass 2nd, 1 high-pass 2nd, 2 peak, 3 low shelf 2nd, 4 high shelf 2nd, 5 low-pass 1st,
//  6 high-pass 1st, 7 notch, 8 band-pass (0 dB at the centre), 9 all-pass, 10 low shelf 1st,
//  11 high shelf 1st.
struct AnalogSection
{
    int kind = 0;
    double w0 = 0.1; // radians per sample
    double q = 0.7071;
    double a = 1.0;     // linear gain parameter
    double scale = 1.0; // plain factor on the whole section
};

struct SectionList
{
    static constexpr int capacity = 14;

    int count = 0;
    std::array<AnalogSection, capacity> sections{};

    // Sections past the capacity are dropped.
    void add(const AnalogSection& s) noexcept
    {
        if (count < capacity)
            sections[(size_t)count++] = s;
    }
};

// The section's analog response at digital radian frequency w, times its scale.
std::complex<double> sectionResponse(const AnalogSection& section, double w) noexcept;

// The analog sections of a band with the given (smoothed, scaled or dynamic) frequency, Q and gain;
// the type and slope come from the band. The model shapes bells and shelves.
SectionList bandSections(const EqBand& band, int model, double sampleRate, double freqHz, double q,
                         double gainDb) noexcept;

bool isGainType(int type) noexcept;
// The band's static gain: its gain times the gain scale for gain types, 0 for the others.
double scaledBandGain(const EqBand& band, double gainScale) noexcept;

// The band's analog magnitude in dB at f Hz with its raw settings (no dynamics), floored at -180 dB.
double bandResponseDb(const EqBand& band, int model, double gainScale, double sampleRate, double f) noexcept;

} // namespace quorvane::mix
