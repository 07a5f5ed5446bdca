#pragma once

#include "presets/model/PresetData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quorvane
{

// The sound groups the browser and the list menu sort presets into. 0..7 are the eight sounds of
// soundGroups; beyond them come the pack presets, the user's own categories, FOR YOU and LIKED.
inline constexpr int numSoundGroups = 8;
inline constexpr int packsGroup = 8;
inline constexpr int myPresetsGroup = 9;
inline constexpr int forYouGroup = 1000;
inline constexpr int likedGroup = -1;

struct SoundGroup
{
    const char* name;
    juce::uint32 colour;
};

extern const std::array<SoundGroup, numSoundGroups> soundGroups;

// The group of a preset: PACKS for a pack preset, else its category's sound group, else MY PRESETS.
int presetGroup(const PresetData& preset);

// "PACKS", "MY PRESETS + FOLDERS" or the sound group's name.
juce::String groupTitle(int group);

// The colour of a group's sections and chips, from the palette in force.
juce::Colour sectionColour(int group);

// The presets producers load most, as names and sound groups, in display order.
struct BestOfRow
{
    const char* name;
    int group;
};

inline constexpr int numBestOfRows = 96;
extern const std::array<BestOfRow, numBestOfRows> bestOfTable;

} // namespace quorvane
