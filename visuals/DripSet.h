#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvane
{

// One drip of the liquid the THROWED theme pours over the cube.
struct Drip
{
    float x = 0.0f;          // place along the top face's front rim, 0 to 1
    float height = 0.0f;     // current length
    float restHeight = 0.0f; // the length it relaxes to
    float lift = 0.0f;       // rate of change of height
    float sway = 0.0f;       // sideways spring displacement
    float swayVelocity = 0.0f;
    float width = 0.0f;
};

// A drop falling from a drip.
struct Drop
{
    float dx = 0.0f, dy = 0.0f; // offset from the rim point, dy down the screen
    float vx = 0.0f, vy = 0.0f;
    float size = 0.0f;
    float x = 0.0f; // the rim place it came from
};

struct DripSet
{
    std::vector<Drip> drips;
    std::vector<Drop> drops;
    juce::Random random; // randomly seeded: the kicks and drops differ from run to run
};

} // namespace quorvane
