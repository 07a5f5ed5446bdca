/*
 * Keeps the video's styles and colours as constant tables and answers lookups into them. A stored
 * style id becomes a row through findStyle(), and the row leads through its palette number to
 * seven colours. Both tables are function-local statics, built on first call, so the references
 * handed out stay valid while the program runs.
 */
#include "VideoStyles.h"

#include <array>

namespace quorvane::viz
{

namespace
{

// ARGB values in the member order of Palette, background first and deep last. makePalettes() pairs
// them by position, so reordering one side alone would swap colours.
constexpr juce::uint32 paletteValues[numPalettes][7] = {
    {0xFF050806, 0xFF3DFFB5, 0xFFD8FFEE, 0xFF1FA37A, 0xFF1A2A20, 0xFF0B1A12, 0xFF030604},
    {0xFF0A0703, 0xFFFFB547, 0xFFFFF1D6, 0xFFA8722A, 0xFF2E2010, 0xFF1C1206, 0xFF070402},
    {0xFF03080A, 0xFF35D6B4, 0xFFDAFFF6, 0xFF1F8A75, 0xFF12302A, 0xFF072019, 0xFF020807},
    {0xFF070305, 0xFFFF4D6D, 0xFFFFE1E7, 0xFF9A2A40, 0xFF2A1018, 0xFF12070B, 0xFF070305},
    {0xFF04060A, 0xFF3DDCFF, 0xFFE0F8FF, 0xFF2A7F99, 0xFF13202A, 0xFF08121C, 0xFF020306},
    {0xFF07050C, 0xFFB98CFF, 0xFFF0E6FF, 0xFF6B4FA8, 0xFF241A38, 0xFF140D22, 0xFF050309},
};

std::array<Palette, numPalettes> makePalettes()
{
    std::array<Palette, numPalettes> out;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto* v = paletteValues[i];
        out[i] = {juce::Colour(v[0]), juce::Colour(v[1]), juce::Colour(v[2]), juce::Colour(v[3]),
                  juce::Colour(v[4]), juce::Colour(v[5]), juce::Colour(v[6])};
    }
    return out;
}

} // namespace

const std::vector<StyleInfo>& styles()
{
    static const std::vector<StyleInfo> table = {
        {"vector", "Vector Cube", "VECTOR", 0},
        {"radar", "Radar", "RADAR", 2},
        {"waterfall", "Waterfall", "WATERFALL", 4},
        {"vitals", "Loop Vitals", "LOOP VITALS", 3},
        {"analyzer", "Analyzer", "ANALYZER", 1},
        {"polar", "Polar", "POLAR", 5},
        {"scope", "Scope", "SCOPE", 0},
        {"vu", "VU Meters", "VU", 1},
    };
    return table;
}

int findStyle(const juce::String& id)
{
    const auto& table = styles();
    for (size_t i = 0; i < table.size(); ++i)
        if (id == table[i].id)
            return (int)i;
    return 0;
}

const Palette& palette(int index)
{
    static const auto palettes = makePalettes();
    // The clamp has to come before the index is used: -1 cast to size_t would point far outside
    // the array.
    return palettes[(size_t)juce::jlimit(0, numPalettes - 1, index)];
}

const Palette& paletteOfStyle(int styleRow)
{
    const auto& table = styles();
    return palette(table[(size_t)juce::jlimit(0, (int)table.size() - 1, styleRow)].palette);
}

} // namespace quorvane::viz
