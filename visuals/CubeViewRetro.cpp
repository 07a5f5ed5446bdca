/*
 * Paints the arcade look from back to front: a radial glow, the faces with their gloss, the tilted
 * sign, the darkening overlay and the play label. When the context's scale is 1 or 2 and it has no
 * offset, glow and overlay come from device-resolution images kept by updateRetroLayers; otherwise
 * they are drawn directly. Faces, sign and label are skipped when the requested part does not
 * touch them. The clock is a separate entry that reads the time at each call.
 */
#include "CubeView.h"

#include "platform/ui/FontOptions.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <array>

// The RETRO cube: an arcade screen with glossy stickers, the tilted marquee sign, scanlines and a vignette,
// all cached by paint, and the live time stamp drawn over the cached picture on every paint.
namespace quorvane
{

namespace
{
const juce::Colour cellFill{0xff0b0b0du};
const juce::Colour backdrop{0xff221e2cu};
const juce::Colour retroInk{0xff111111u};
const juce::Colour marqueeYellow{0xffffd500u};
const juce::Colour marqueeBlue{0xff0051bau};
const juce::Colour badgeRed{0xffc41e3au};
const juce::Colour diamondRed{0xffe3264fu};

constexpr std::array<const char*, 12> monthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
} // namespace

void CubeView::paintRetroBackdrop(juce::Graphics& g) const
{
    const float fw = (float)getWidth(), fh = (float)getHeight();
    // The glow is centred a little above the middle and ends in a fully transparent colour, so
    // pixels beyond its radius keep what was there. In a 400 x 300 view the centre is (200, 144)
    // and the radius 186.
    g.setGradientFill(juce::ColourGradient(backdrop, fw / 2.0f, 0.48f * fh, uiColour(0).withAlpha(0.0f),
                                           fw / 2.0f, 0.48f * fh + 0.62f * std::min(fw, fh), true));
    g.fillRect(0.0f, 0.0f, fw, fh);
}

void CubeView::drawRetroOverlay(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float fw = (float)w, fh = (float)h;
    // Scanlines and vignette change only with the size and theme: one view-sized picture, blitted.
    if (retroOverlay.getWidth() != w || retroOverlay.getHeight() != h ||
        retroOverlayStamp != themeChangeCount)
    {
        // The image starts clear because the scanlines and the vignette are both translucent, and
        // its sides are at least 1 since an image cannot have an empty side.
        retroOverlay =
            juce::Image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true, juce::SoftwareImageType());
        juce::Graphics overlay(retroOverlay);
        overlay.setColour(juce::Colours::black.withAlpha(0.16f));
        for (int y = 0; y < h; y += 3)
            overlay.fillRect(0, y, w, 1);
        // The radius runs from the centre to a corner, and the stop at 0.6 keeps the inner part
        // clear. At 400 x 300 the radius is 250, so darkening starts 150 pixels out, just at the
        // middle of the top and bottom edges.
        juce::ColourGradient vignette(juce::Colours::transparentBlack, fw / 2.0f, fh / 2.0f,
                                      juce::Colours::black.withAlpha(0.55f), 0.0f, 0.0f, true);
        vignette.addColour(0.6, juce::Colours::transparentBlack);
        overlay.setGradientFill(vignette);
        overlay.fillRect(0.0f, 0.0f, fw, fh);
        retroOverlayStamp = themeChangeCount;
    }
    {
        // Pixel-sharp scanlines at any display scale.
        juce::Graphics::ScopedSaveState saved(g);
        // Low quality picks the nearest pixel, so at scale 2 a scanline fills two whole device
        // rows instead of smearing into its neighbours.
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.setOpacity(1.0f);
        g.drawImageAt(retroOverlay, 0, 0);
    }
}

void CubeView::updateRetroLayers(float scale)
{
    const int w = std::max(juce::roundToInt((float)getWidth() * scale), 1),
              h = std::max(juce::roundToInt((float)getHeight() * scale), 1);
    // Each value is xored in and then multiplied, so order counts: swapping width and height gives
    // another key. The scale enters in hundredths, 2.0 as 200.
    uint64_t key = 0x14650fb0739d0383ull;
    for (const int64_t x : {(int64_t)w, (int64_t)h, (int64_t)(scale * 100.0f),
                            (int64_t)(uint32_t)themeChangeCount, (int64_t)uiColour(0).getARGB()})
        key = (key ^ (uint64_t)x) * 0x100000001b3ull;
    // The validity checks force a first build whatever value the stored key starts with.
    if (key == retroLayersKey && retroBackdrop.isValid() && retroOverlayPicture.isValid())
        return;
    const auto layer = [&](const std::function<void(juce::Graphics&)>& draw)
    {
        juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        // With this transform the paint methods go on working in view units while the image holds
        // device pixels.
        g.addTransform(juce::AffineTransform::scale(scale));
        draw(g);
        return image;
    };
    retroBackdrop = layer([this](juce::Graphics& g) { paintRetroBackdrop(g); });
    retroOverlayPicture = layer([this](juce::Graphics& g) { drawRetroOverlay(g); });
    retroLayersKey = key;
}

void CubeView::drawRetroCube(juce::Graphics& g, const CubePicturePart& part)
{
    const float fw = (float)getWidth();
    // At scales 1 and 2 the backdrop and the overlay are kept at device resolution and blitted pixel for
    // pixel: the pixels of drawing them afresh, without a gradient or a resampled image across the whole
    // view.
    const auto placement = DevicePlacement::of(g);
    const float scale = std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    // The exact comparison is deliberate: at 1.5, for example, a view pixel does not cover whole
    // device pixels, so the layers are drawn directly.
    const bool blitted = (scale == 1.0f || scale == 2.0f) && placement.offset.isOrigin();
    // This cancels the context's own scale: at 2, an 800 pixel wide layer shrinks to 400 view
    // units and lands on 800 device pixels again.
    const auto toView = juce::AffineTransform::scale(1.0f / scale);
    if (blitted)
    {
        updateRetroLayers(scale);
        g.setOpacity(1.0f);
        g.drawImageTransformed(retroBackdrop, toView);
    }
    else
    {
        paintRetroBackdrop(g);
    }

    const juce::PathStrokeType rim(1.4f);
    for (const auto& face : faces)
    {
        if (!part.draws(face))
            continue;
        g.setColour(cellFill);
        g.fillPath(face.cellPath);
        const auto sticker = face.stickerPath.createPathWithRoundedCorners(0.12f * face.edgeLength);
        // The face colours sit at theme indices 5 to 10, hence the clamp before the offset. Light
        // 0 halves the brightness and light 1 raises it to 1.1 times.
        g.setColour(themeColour(5 + std::clamp(face.colour, 0, 5))
                        .withMultipliedBrightness(0.5f + 0.6f * face.light));
        g.fillPath(sticker);

        // The clip holds the two gloss gradients inside the sticker. It must be undone before the
        // rim is stroked, since half of the 1.4 wide stroke lies outside the path.
        g.saveState();
        g.reduceClipRegion(sticker);
        const auto c0 = face.stickerCorners[0], c2 = face.stickerCorners[2];
        // The highlight fades out over the first 32% of the diagonal and the shade below over the
        // last 28%. With corners at (0, 0) and (100, 100) they end at (32, 32) and (72, 72), so
        // they never overlap.
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.3f), c0,
                                               juce::Colours::white.withAlpha(0.0f), c0 + (c2 - c0) * 0.32f,
                                               false));
        g.fillPath(sticker);
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.28f), c2,
                                               juce::Colours::black.withAlpha(0.0f), c2 + (c0 - c2) * 0.28f,
                                               false));
        g.fillPath(sticker);
        g.restoreState();

        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.strokePath(sticker, rim);
    }

    // The tilted sign stays within its unrotated corner of the view (the tilt moves it by a few pixels).
    {
        const float S = std::clamp(0.34f * fw, 160.0f, 220.0f);
        const float k = S / 760.0f;
        // S and k must match drawRetroMarquee, or a partial repaint could miss the sign. For a 600
        // wide view S is 204 and this area about 245 x 113; 400 units cover the sign's half width
        // of 380 and its shadow's 14.
        const juce::Rectangle<float> sign{0.0f, 0.0f, 0.5f * S + 16.0f + 400.0f * k + 20.0f,
                                          0.15f * S + 22.0f + 150.0f * k + 20.0f};
        if (part.area.intersects(sign))
            drawRetroMarquee(g);
    }

    if (blitted)
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.setOpacity(1.0f);
        g.drawImageTransformed(retroOverlayPicture, toView);
    }
    else
        drawRetroOverlay(g);

    // Drawn after the overlay, so the scanlines do not cross the label.
    const juce::Rectangle<float> play{fw - 150.0f, 6.0f, 136.0f, 28.0f};
    if (part.area.intersects(play.expanded(8.0f)))
        drawArcadeText(g, juce::String(juce::CharPointer_UTF8("PLAY \xe2\x96\xb6  SP")), play,
                       juce::Justification::centredRight, 26.0f, 0.9f);
}

void CubeView::drawRetroMarquee(juce::Graphics& g)
{
    // Laid out on a design 760 units wide; k is one unit in pixels.
    const float S = std::clamp(0.34f * (float)getWidth(), 160.0f, 220.0f);
    const float cx = 0.5f * S + 16.0f, cy = 0.15f * S + 22.0f, k = S / 760.0f;

    juce::Graphics::ScopedSaveState saved(g);
    // The angle is 3 degrees, anticlockwise on screen, about the sign's anchor; the saved state
    // removes it on return.
    g.addTransform(juce::AffineTransform::rotation(-0.05235987901687622f, cx, cy));

    const juce::Rectangle<float> sign{cx - 380.0f * k, cy - 100.0f * k, 760.0f * k, 210.0f * k};
    g.setColour(retroInk);
    g.fillRoundedRectangle(sign.translated(14.0f * k, 14.0f * k), 16.0f * k);
    g.setColour(marqueeYellow);
    g.fillRoundedRectangle(sign, 16.0f * k);
    g.setColour(retroInk);
    g.drawRoundedRectangle(sign, 16.0f * k, 8.0f * k);

    const juce::String title("QUORVANE");
    const auto titleFont = themeTypefaceFont(typefaceTitanOne, 112.0f * k, 0.0f);
    const float tw = stringWidth(titleFont, title);
    // Title and diamond are centred as one group: 41.6 is the 25.6 units from the title to the
    // diamond's position plus its size of 16.
    const float tx = cx - (tw + 41.6f * k) / 2.0f, ty = cy + 38.0f * k;
    const auto letters = textOutlinePath(titleFont, title, tx, ty);
    const juce::PathStrokeType titleStroke(12.0f * k, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded);
    // The three copies go down farthest first. The blue fill comes last and covers the inner half
    // of the ink stroke, leaving a 6 unit outline around the letters.
    const auto deep = juce::AffineTransform::translation(10.0f * k, 10.0f * k);
    const auto near = juce::AffineTransform::translation(6.0f * k, 6.0f * k);
    g.setColour(retroInk);
    g.fillPath(letters, deep);
    g.strokePath(letters, titleStroke, deep);
    g.setColour(juce::Colours::white);
    g.fillPath(letters, near);
    g.strokePath(letters, titleStroke, near);
    g.setColour(retroInk);
    g.strokePath(letters, titleStroke);
    g.setColour(marqueeBlue);
    g.fillPath(letters);

    const auto diamond = diamondPath(tx + tw + 25.6f * k, ty - 19.2f * k, 16.0f * k);
    g.setColour(retroInk);
    g.strokePath(diamond, juce::PathStrokeType(8.0f * k));
    g.setColour(diamondRed);
    g.fillPath(diamond);

    g.setColour(retroInk);
    g.setFont(themeTypefaceFont(typefaceLilitaOne, 40.0f * k, 0.06f));
    g.drawText("43 QUINTILLION SOUNDS!",
               juce::Rectangle<float>(cx - 380.0f * k, ty + 6.0f * k, 760.0f * k, 48.0f * k),
               juce::Justification::centred, true);

    const juce::String badgeText("NEW! FOR PRODUCERS");
    const auto badgeFont = themeTypefaceFont(typefaceLilitaOne, 34.0f * k, 0.0f);
    // The text gets 25 units of room at each end, and the corner radius of 26 is half the height,
    // which makes the ends half circles.
    const float bw = stringWidth(badgeFont, badgeText) + 50.0f * k, bh = 52.0f * k;
    const float bx = cx - bw / 2.0f, by = cy - 130.0f * k;
    g.setColour(badgeRed);
    g.fillRoundedRectangle(bx, by, bw, bh, 26.0f * k);
    g.setColour(retroInk);
    g.drawRoundedRectangle(bx, by, bw, bh, 26.0f * k, 6.0f * k);
    g.setColour(juce::Colours::white);
    g.setFont(badgeFont);
    g.drawText(badgeText, juce::Rectangle<float>(bx, by + k, bw, bh), juce::Justification::centred, true);
}

juce::String CubeView::retroClockText(juce::int64 millisecondsSince1970)
{
    // Dropping the milliseconds first makes the text change once a second. The year is fixed text
    // and the hour is not padded, as in "MAR.04 1981  9:05:07".
    const juce::int64 seconds = millisecondsSince1970 / 1000;
    const juce::Time local(seconds * 1000);
    const int month = std::clamp(local.getMonth(), 0, 11);
    return juce::String(monthNames[(size_t)month]) + "." +
           juce::String(local.getDayOfMonth()).paddedLeft('0', 2) + " 1981  " +
           juce::String(local.getHours()) + ":" + juce::String(local.getMinutes()).paddedLeft('0', 2) + ":" +
           juce::String((int)(seconds % 60)).paddedLeft('0', 2);
}

void CubeView::drawRetroClock(juce::Graphics& g)
{
    // A wallClock function, when set, replaces the system time, so the text can be made
    // repeatable.
    const auto now = wallClock ? wallClock() : juce::Time::currentTimeMillis();
    drawArcadeText(g, retroClockText(now), {12.0f, (float)getHeight() - 34.0f, 260.0f, 28.0f},
                   juce::Justification::centredLeft, 26.0f, 0.8f);
}

} // namespace quorvane
