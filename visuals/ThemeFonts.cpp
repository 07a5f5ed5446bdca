#include "ThemeFonts.h"

#include "ThemePalette.h"

// Stand-in fonts until the embedded typefaces arrive: the default face at the theme's sizes.
namespace quorvane
{

juce::Font themeFont(float height, int styleFlags)
{
    switch (currentThemeIndex)
    {
    case themeVector:
        return dotGothicFont(height * 1.08f, 0.0f);
    case themeRetro:
        return themeTypefaceFont(typefaceLilitaOne, height * 1.12f, 0.03f);
    case themeSketch:
        return themeTypefaceFont(typefaceGochiHand, height * 1.3f, 0.02f);
    case themeSlate:
    case themeSession:
        return juce::Font(height * 0.88f, styleFlags);
    default:
        return juce::Font(height, styleFlags);
    }
}

juce::Font themeTypefaceFont(int, float height, float kerning)
{
    return juce::Font(height).withExtraKerningFactor(kerning);
}

juce::Font dotGothicFont(float height, float kerning)
{
    return juce::Font(height).withExtraKerningFactor(kerning);
}

} // namespace quorvane
