#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::vox
{

// One "eq" item: 0 = low cut, 2 = high shelf, any other type = peak.
struct VoxEqBand
{
    int32_t type = 1;
    float freqHz = 1000.0f;
    float gainDb = 0.0f;
};

// One "layers" item: a copy of the voice moved by pitch semitones, at level.
struct VoxLayer
{
    float pitch = 12.0f;
    float level = 0.0f;
};

// One "slaps" item: a short echo; timeMs <= 0 means an eighth note; wide inverts the right copy.
struct VoxSlap
{
    float timeMs = 0.0f;
    float level = 0.0f;
    bool wide = false;
};

// The vocal chain's settings. Fields carry the names of their keys ("double" -> doubler, "auto" ->
// autoKey). Ranges are not enforced here: the engine limits what it uses.
struct VoxParams
{
    bool tune = true;
    float speed = 15.0f;
    float trans = 35.0f;
    float vib = 0.5f;
    float human = 0.5f;
    float amount = 1.0f;
    float flex = 0.3f;
    int32_t key = -1;
    int32_t scale = 1;
    bool autoKey = true;
    std::array<float, 3> wob{0.0f, 0.0f, 0.12f};
    float hpf = 100.0f;
    std::array<float, 5> c1{-20.0f, 3.0f, 10.0f, 120.0f, 3.0f};
    float c2 = 4.0f;
    float drive = 1.8f;
    float gritmix = 0.3f;
    float exc = 0.5f;
    std::vector<VoxEqBand> eq;
    float level = -20.0f;
    float hp2 = 0.0f;
    float lp2 = 0.0f;
    float grit = 0.0f;
    float dry = 1.0f;
    float out = 1.0f;
    std::vector<VoxLayer> layers;
    float doubler = 0.0f;
    float flange = 0.0f;
    float micro = 0.0f;
    float chorus = 0.0f;
    float thick = 0.0f;
    std::vector<VoxSlap> slaps;
    std::array<float, 2> e16{0.0f, 0.0f};
    std::array<float, 4> pp{0.0f, 0.4f, 0.0f, 0.0f};
    std::array<float, 3> tape{0.0f, 0.3f, 0.0f};
    std::array<float, 2> room{0.0f, 0.0f};
    std::array<float, 4> plate{0.0f, 0.0f, 300.0f, 6000.0f};
    float shimmer = 0.0f;

    VoxParams() = default;
    VoxParams(const VoxParams&) = default;
    VoxParams& operator=(const VoxParams&) = default;
    VoxParams(VoxParams&&) noexcept = default;
    // Scalars are copied, the lists taken over (the source's left empty); self-assignment is a no-op.
    VoxParams& operator=(VoxParams&& other) noexcept;
};

// Builds a record from a "key=value;..." string, starting from the defaults; never fails. Numbers that
// are not finite (nan, inf, overflowing exponents) read as 0.
VoxParams parseVoxParams(const juce::String& text);

// Splits "a:b:c,d:e" into lists of numbers; pieces without a number are left out.
std::vector<std::vector<float>> parseVoxList(const char* text, size_t length);

// The value text of one key, formatted from the record ("%.4g" numbers); empty for keys without a
// formatter.
juce::String formatVoxValue(const VoxParams& params, const juce::String& key);

// The value text of key inside a vocal-chain string (the last occurrence wins); empty when absent.
juce::String getVoxValue(const juce::String& text, const juce::String& key);
// The string with key set to value in place of its first occurrence (later ones dropped), or appended;
// an empty value removes the key. Other items keep their text.
juce::String setVoxValue(const juce::String& text, const juce::String& key, const juce::String& value);

} // namespace quorvane::vox
