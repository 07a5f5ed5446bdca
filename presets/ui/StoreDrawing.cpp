/*
 * Draws the store's animated pack cube and its label chips, and supplies the fonts for them.
 * Drawing keeps no animation state: drawPackCube works out the whole pose from the time it is
 * given, and packCubeSweep repeats the same proportions at their extremes, so a change to one has
 * to be made in the other. The only shared state is one lazily made typeface, which storeFont uses
 * and releaseStoreFont drops.
 */
#include "StoreDrawing.h"

#include "CubeImageCache.h"
#include "services/EmbeddedResources.h"
#include "services/LastInstanceReleases.h"

#include <cmath>

namespace quorvane::packs
{

namespace
{

// Returned by reference so that storeTypeface can fill, and releaseStoreFont clear, the same
// static pointer.
juce::Typeface::Ptr& typefaceHolder()
{
    static juce::Typeface::Ptr face;
    return face;
}

const juce::Typeface::Ptr& storeTypeface()
{
    auto& face = typefaceHolder();

    if (face == nullptr)
    {
        face = juce::Typeface::createSystemTypefaceFor(BinaryData::ChakraPetchBold_ttf,
                                                       (size_t)BinaryData::ChakraPetchBold_ttfSize);
        // Registered only when a face is made. If a font is asked for after releaseStoreFont, the
        // face is made and registered anew.
        services::releaseAtLastInstance(releaseStoreFont);
    }

    return face;
}

} // namespace

juce::Font storeFont(float height)
{
    const auto& face = storeTypeface();
    // Without the embedded face the default bold font stands in; its 14 is only a placeholder, as
    // withHeight replaces it.
    juce::Font font = face != nullptr ? juce::Font(face) : juce::Font(14.0f, juce::Font::bold);
    return font.withHeight(height);
}

juce::Font storePlainFont(float height, int styleFlags)
{
    return juce::Font(juce::jlimit(0.1f, 10000.0f, height), styleFlags);
}

// Drops only the shared reference; a Font that still holds the face keeps it alive.
void releaseStoreFont()
{
    typefaceHolder() = nullptr;
}

// Divides each channel's distance to 255 by 1.12, so 0 becomes 27 and 255 stays 255; nothing can
// overflow. Alpha is kept.
juce::Colour lighterCellColour(juce::Colour colour)
{
    const auto lift = [](juce::uint8 channel)
    { return (juce::uint8)(int)(255.0f - (255.0f - channel) / 1.12f); };
    return juce::Colour(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()),
                        colour.getAlpha());
}

void drawPackCube(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& id, juce::Colour colour,
                  float timeSeconds, float phase)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Runs from 0 (cube lowest) to 2 (highest). With phase 0 it is 2 at 0.9 s and 0 at 2.7 s;
    // phase is in seconds, as it is added to the time.
    const float bob = 1.0f + std::sin(juce::MathConstants<float>::twoPi * (timeSeconds + phase) / 3.6f);

    // The shadow narrows as the cube rises: 0.46 of the width at the bottom, 0.42 at the top.
    const float shadowWidth = (0.46f - 0.02f * bob) * w;
    const juce::Rectangle<float> shadow(x + w / 2 - shadowWidth / 2, y + h - 0.1f * h, shadowWidth,
                                        0.08f * h);

    // An area without width would leave the gradient with a radius of zero.
    if (shadowWidth > 0.0f)
    {
        const juce::Point<float> centre(x + w / 2, y + 0.94f * h);
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha((juce::uint8)140), centre,
                                               juce::Colours::transparentBlack,
                                               centre.translated(shadowWidth / 2, 0.0f), true));
        g.fillEllipse(shadow);
    }

    const float top = y - 0.025f * h * bob;

    if (const auto picture = cubeImage(id); picture.isValid())
    {
        const float side = juce::jmin(0.9f * h, w);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(picture, juce::Rectangle<float>(x + (w - side) / 2, top, side, side),
                    juce::RectanglePlacement::centred);
        return;
    }

    // The placeholder face is sized from the width alone and centred in the height, then lifted by
    // the same bob as a picture.
    const float c = 0.55f * w;
    const juce::Rectangle<float> face(x + (w - c) / 2, top + (h - c) / 2, c, c);
    g.setColour(juce::Colour(0xff0c0c0e));
    g.fillRoundedRectangle(face, 0.08f * c);

    // Three pitches less the last 3 px gap fill the face between 5.5 px margins. For a width of
    // 100 the face is 55, the pitch 15.67 and the cell 12.67, so the last cell ends at 49.5.
    const float pitch = (c - 8.0f) / 3.0f;
    const float cell = pitch - 3.0f;

    // Reached when the face is 17 px or less, an area width of about 31; the dark face then stands
    // alone.
    if (cell <= 0.0f)
        return;

    const auto lighter = lighterCellColour(colour);

    for (int i = 0; i < 9; ++i)
    {
        g.setColour(i % 2 == 0 ? colour : lighter);
        g.fillRoundedRectangle(face.getX() + 5.5f + (float)(i % 3) * pitch,
                               face.getY() + 5.5f + (float)(i / 3) * pitch, cell, cell, 3.0f);
    }
}

juce::Rectangle<float> packCubeSweep(juce::Rectangle<float> area, bool picture)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The shadow at its widest; the cube from its highest (a twentieth of the area up) to its lowest.
    const juce::Rectangle<float> shadow(x + 0.27f * w, y + 0.9f * h, 0.46f * w, 0.08f * h);
    // Side and resting top must match drawPackCube. For a 100 by 100 area with a picture, the
    // union spans 5 to 95 across and -5 to 98 down, so it reaches above the area itself.
    const float side = picture ? juce::jmin(0.9f * h, w) : 0.55f * w;
    const float top = picture ? y : y + (h - side) / 2;
    return shadow.getUnion({x + (w - side) / 2, top - 0.05f * h, side, side + 0.05f * h});
}

juce::Rectangle<float> storeChipSize(const juce::String& text, float fontHeight)
{
    const auto font = storeFont(fontHeight);
    // The 1.2 px per character and the 16 px are room beyond the measured text. The chip's shadow,
    // drawn 2 px lower, is not included.
    return {font.getStringWidthFloat(text) + 1.2f * (float)text.length() + 16.0f, fontHeight + 12.0f};
}

void drawStoreChip(juce::Graphics& g, juce::Point<float> topLeft, const juce::String& text, juce::Colour fill,
                   juce::Colour textColour, float fontHeight)
{
    const auto chip = storeChipSize(text, fontHeight).withPosition(topLeft);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)89));
    g.fillRoundedRectangle(chip.translated(0.0f, 2.0f), 4.0f);
    g.setColour(fill);
    g.fillRoundedRectangle(chip, 4.0f);
    g.setColour(textColour);
    g.setFont(storeFont(fontHeight));
    g.drawText(text, chip, juce::Justification::centred, true);
}

} // namespace quorvane::packs
