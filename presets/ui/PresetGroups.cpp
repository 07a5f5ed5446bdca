/*
 * Sorts presets into numbered groups and gives a group its title and colour; the same numbers key
 * the hand-picked table of names. groupTitle() and sectionColour() accept any number and fall back
 * for those they do not know. The table refers to presets by name alone, so its users look each
 * name up and pass over those the list lacks. Rows of a group stand together, which the list menu
 * relies on: it starts a new header whenever the group changes.
 */
#include "PresetGroups.h"

#include "presets/model/CategoryGroup.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

// The position in this array is the group number, so the order is tied to the numbers in
// bestOfTable and to the list menu, which addresses VOCALS as 6. Colours are ARGB with full alpha.
const std::array<SoundGroup, numSoundGroups> soundGroups{{{"LO-FI + VINTAGE", 0xFFD9A441},
                                                          {"MOVEMENT", 0xFF3FB6C9},
                                                          {"SPACE + ECHO", 0xFF7B6CF0},
                                                          {"GLITCH + CHOPS", 0xFFE3264F},
                                                          {"DRUMS", 0xFFEF7B2D},
                                                          {"808 + BASS", 0xFF2FB35A},
                                                          {"VOCALS", 0xFFE85FB0},
                                                          {"GUITAR + KEYS", 0xFF9BC53D}}};

int presetGroup(const PresetData& preset)
{
    // Tested before the category, so a pack preset lands in group 8 even when its category has a
    // sound group.
    if (preset.pack > 0)
        return packsGroup;
    const int group = categoryGroup(preset.category);
    // A negative answer becomes 9, which also keeps it apart from likedGroup, -1.
    return group < 0 ? myPresetsGroup : group;
}

juce::String groupTitle(int group)
{
    if (group == packsGroup)
        return "PACKS";
    if (group >= 0 && group < numSoundGroups)
        return soundGroups[(size_t)group].name;
    // FOR YOU and LIKED would end up here too, so the grid gives their sections titles of its own.
    return "MY PRESETS + FOLDERS";
}

juce::Colour sectionColour(int group)
{
    if (group == forYouGroup)
        return themeColour(0);
    // The range test must come before the cast: likedGroup, -1, would turn into a huge size_t.
    if (group >= 0 && group < numSoundGroups)
        return juce::Colour(soundGroups[(size_t)group].colour);
    if (group == packsGroup)
        return themeColour(2);
    // LIKED and the user's own categories share this colour.
    return uiColour(4);
}

// Vocal rows whose names are upper case come from user and pack files; the built-in table has none
// of them, so they show only when such a file is there.
const std::array<BestOfRow, numBestOfRows> bestOfTable{{
    {"Cubie Tape", 0},
    {"Thrift Cube", 0},
    {"Basement Corner", 0},
    {"VHS Flip", 0},
    {"VHS Perm", 0},
    {"Wobbly Turn", 0},
    {"Attic Slice", 0},
    {"Basement Turn", 0},
    {"Faded Inspect", 0},
    {"Vintage Flip", 0},
    {"Dusty Fingertrick", 0},
    {"VHS Parity", 0},

    {"Chopped Core", 1},
    {"Trembling Twist", 1},
    {"Blurred OLL", 1},
    {"Approaching Cross", 1},
    {"Racing Block", 1},
    {"Sliding Setup", 1},
    {"Bouncing F2L", 1},
    {"Pacing Algo", 1},
    {"Phased Block", 1},
    {"Rotating OLL", 1},
    {"Marching Setup", 1},
    {"Melting Flip", 1},

    {"Slap Center", 2},
    {"Glassy Cross", 2},
    {"Mirror Face", 2},
    {"Canyon Turn", 2},
    {"Dub OLL", 2},
    {"Ping Slice", 2},
    {"Ping Pong Perm", 2},
    {"Abyss Slice", 2},
    {"Black Lookahead", 2},
    {"Resonant Twist", 2},
    {"Memo Grip", 2},
    {"Slap OLL", 2},

    {"Stuttered Center", 3},
    {"Closing Pair", 3},
    {"Stepped Algo", 3},
    {"Diced PLL", 3},
    {"Looped Cubie", 3},
    {"Repeated Slice", 3},
    {"Stop Turn", 3},
    {"Cut Pattern", 3},
    {"Glitched Pattern", 3},
    {"Pause Inspect", 3},
    {"Rewound Checker", 3},
    {"Parity Error", 3},

    {"Big Snare PLL", 4},
    {"Power PLL", 4},
    {"Hard Hitting Center", 4},
    {"Ducked Turn", 4},
    {"Breathing Layer", 4},
    {"Knocking Pair", 4},
    {"Air Algo", 4},
    {"Brickwall Face", 4},
    {"Smacked Axis", 4},
    {"Smacked Cubie", 4},
    {"Thumping Cross", 4},
    {"Fat OLL", 4},

    {"Dirty Layer", 5},
    {"Gritty Cubie", 5},
    {"Earthquake Twist", 5},
    {"Burnt Turn", 5},
    {"Fat Corner", 5},
    {"Grind Kit", 5},
    {"Low End Cubie", 5},
    {"Low End Edge", 5},
    {"Heavy F2L", 5},
    {"Overdriven Flip", 5},
    {"Warp Spin", 5},
    {"Tube Checker", 5},

    {"AUTOTUNE HARD LEAD", 6},
    {"DISTORTED TUNE LIGHT GRIT", 6},
    {"WARBLE SMOOTH", 6},
    {"STACKED HOOK WIDE", 6},
    {"TELEPHONE ADLIB", 6},
    {"TAG THROWS DOTTED", 6},
    {"PLUGG BELL VOX", 6},
    {"RAGE AIRY", 6},
    {"CLOUD DOUBLE AIRY", 6},
    {"DRILL ADLIB THROW", 6},
    {"Pitched Layer", 6},
    {"Choir Turn", 6},
    {"Harmonized PLL", 6},
    {"Thirds Flip", 6},
    {"Hazy Flip", 6},
    {"Machine Cross", 6},

    {"Error Layer", 7},
    {"Bitrate Cube", 7},
    {"Crystal Setup", 7},
    {"Glitch Inspect", 7},
    {"Warp Pair", 7},
    {"Digital PLL", 7},
    {"Fracture Core", 7},
    {"Warp Axis", 7},
}};

} // namespace quorvane
