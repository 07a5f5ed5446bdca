#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

namespace detail
{
// The software renderer keeps its state stack to itself; a member pointer named through a derived class
// reaches it without touching the renderer.
struct SoftwareRendererAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::RenderingHelpers::SoftwareRendererSavedState&
    of(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return *(renderer.*(&SoftwareRendererAccess::stack));
    }
};
} // namespace detail

// The current state (clip, transform, fill) of a JUCE 7 software renderer, for drawing straight into its
// target where the result is the same as JUCE's own. Message thread, inside a paint.
inline juce::RenderingHelpers::SoftwareRendererSavedState&
softwareRendererState(juce::LowLevelGraphicsSoftwareRenderer& renderer)
{
    return detail::SoftwareRendererAccess::of(renderer);
}

} // namespace quorvane
