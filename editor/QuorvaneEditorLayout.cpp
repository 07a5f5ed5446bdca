/*
 * Positions the controls on the fixed canvas and paints what lies behind them. layoutContent cuts
 * the canvas up from the header and bottom edge inwards, keeping the remaining body height in r,
 * and stores tabStrip, litPanelArea and lowerPanelArea for the painters, so it has to run before
 * they do. paintCanvas draws the theme's background and then the chrome: header, panels and
 * captions. For the glow themes both go into one cached picture, whose key covers the layout.
 * headerTabX and the header painters measure the same texts with the same fonts and must be
 * changed together.
 */
#include "QuorvaneEditor.h"

#include "services/ProductInfo.h"
#include "visuals/DevicePlacement.h"
#include "visuals/FittedText.h"
#include "visuals/OpaqueBlit.h"
#include "visuals/ThemeBackground.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace quorvane
{

namespace
{
// Layout and painting work in these canvas units throughout; the scaling to the window is already
// in the transform when painting starts.
constexpr int W = QuorvaneEditor::canvasWidth;
constexpr int H = QuorvaneEditor::canvasHeight;
constexpr int margin = 18;

// Fixed colours for the marks and strokes that do not follow the theme's palette.
const juce::Colour red{0xFFE3264F};
const juce::Colour graphite{0xFF2B2B2E};
const juce::Colour gold{0xFFFFD500};

juce::String versionText()
{
    return juce::String("v") + productVersion;
}

bool isDawTheme(int theme)
{
    return theme == themeSlate || theme == themeSession;
}

// These themes get their header from paintRetroSketchHeader, and their tabs are 84 wide instead of
// 94.
bool isOwnHeaderTheme(int theme)
{
    return theme == themeRetro || theme == themeSketch;
}

void paintCanvasFillAndGlow(juce::Graphics& g)
{
    // The solid fill comes first because the gradient fades to full transparency. It is radial,
    // centred at (324, 240.8), and reaches zero alpha 669.6 units out, the distance to its second
    // point.
    g.fillAll(uiColour(0));
    g.setGradientFill(juce::ColourGradient(themeColour(4), 324.0f, 240.8f, uiColour(0).withAlpha(0.0f),
                                           993.6f, 240.8f, true));
    g.fillRect(0.0f, 0.0f, (float)W, (float)H);
}

// The canvas of the last editor painted (fill, glow and the chrome drawn over them), at device resolution.
struct CanvasGlowPicture
{
    juce::Image image;
    uint64_t key = 0;
};

CanvasGlowPicture& canvasGlowPicture()
{
    // One picture serves every editor in the process. Two editors open at different scales have
    // different keys, so each redraws it when they paint in turn.
    static CanvasGlowPicture picture;
    // Registered after the picture is constructed, and exit handlers run in reverse order, so the
    // image is released before the picture's own destructor runs.
    static const bool releasedAtExit = std::atexit([] { canvasGlowPicture().image = {}; }) == 0;
    juce::ignoreUnused(releasedAtExit);
    return picture;
}

// A radial gradient across the whole canvas costs more than the rest of the canvas together, and the header,
// panels and captions over it only change with the theme and the layout, so where the pixel scale lets a
// device-resolution picture go back pixel for pixel, all of it is drawn once into an opaque picture (redrawn
// when the scale, the theme, its colours or the layout change) and blitted, which for an opaque picture is a
// plain copy: the pixels of drawing them afresh.
bool glowAfresh = false; // tests only

void paintCanvasGlow(juce::Graphics& g, uint64_t layoutKey,
                     const std::function<void(juce::Graphics&)>& chrome)
{
    // Any pixel scale will do, window scales such as 1.05 among them, as long as the canvas's origin sits on
    // a device pixel.
    const auto placement = DevicePlacement::of(g);
    const float scale = placement.scale;
    // The direct route draws the same things without the cache. It is taken when the picture could
    // not land exactly on device pixels, when the background is not opaque and would need what
    // lies beneath it, and above scale 4, where the picture would already be about 4320 x 3440
    // pixels, some 59 MB at four bytes each.
    if (glowAfresh || !placement.aligned || !placement.offset.isOrigin() || scale > 4.0f ||
        !uiColour(0).isOpaque())
    {
        paintCanvasFillAndGlow(g);
        chrome(g);
        return;
    }
    // Each value is xored in and the result multiplied, so the order of the values counts as well
    // as the values themselves. Anything else that comes to affect the picture has to be added
    // here, or an outdated picture stays on screen.
    uint64_t key = 0x14650fb0739d0383ull;
    for (const uint64_t x : {placement.key(), (uint64_t)(uint32_t)themeChangeCount,
                             (uint64_t)themeColour(4).getARGB(), (uint64_t)uiColour(0).getARGB(), layoutKey})
        key = (key ^ x) * 0x100000001b3ull;
    auto& picture = canvasGlowPicture();
    if (picture.image.isNull() || picture.key != key)
    {
        const auto bounds = placement.imageBounds(W, H);
        picture.image = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true,
                                    juce::SoftwareImageType());
        // The transform maps canvas units to picture pixels, so the same drawing code serves the
        // cached and the direct route.
        juce::Graphics canvas(picture.image);
        canvas.addTransform(placement.toImage());
        paintCanvasFillAndGlow(canvas);
        chrome(canvas);
        // Kept as opaque ARGB, which goes onto the window's ARGB pixels as whole rows.
        picture.image = picture.image.convertedToFormat(juce::Image::ARGB);
        picture.key = key;
    }
    // Images are drawn with the context's current opacity, so an earlier setting would otherwise
    // fade the picture.
    g.setOpacity(1.0f);
    if (!blitOpaquePicture(g, picture.image, juce::AffineTransform::scale(1.0f / scale)))
        placement.drawImage(g, picture.image);
}

// Used by headerTabX for measuring and by paintHeader for drawing. Different fonts in the two
// would push the title into the tabs or leave a gap.
juce::Font titleFont(int theme)
{
    if (theme == themeVector)
        return themeFont(30.0f, juce::Font::plain);
    if (isDawTheme(theme))
        return juce::Font(26.0f, juce::Font::bold);
    return themeFont(30.0f, juce::Font::bold | juce::Font::italic);
}

int textWidth(const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt(font.getStringWidthFloat(text));
}

// A slot trimmed by (a, b): a off the left and right, b off the top and bottom.
juce::Rectangle<int> trimmed(juce::Rectangle<int> slot, int a, int b)
{
    return slot.reduced(a, b);
}

// The xorshift32 stream that jitters the SKETCH title strokes.
struct XorShift32
{
    // Must not be 0, because the shifts and xors would then yield 0 for ever.
    juce::uint32 state;
    float nextOffset()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the low 24 bits to -0.9 to 0.9. From state 1 the shifts give 270369, which is
        // 0.0161 of the range and so an offset of about -0.87.
        return ((float)(state & 0xFFFFFFu) / 16777215.0f * 2.0f - 1.0f) * 0.9f;
    }
};

} // namespace

juce::Rectangle<int> unionOfBounds(std::initializer_list<const juce::Component*> components)
{
    juce::Rectangle<int> result;
    for (const auto* c : components)
    {
        if (c == nullptr || !c->isVisible())
            continue;
        // While the result is empty the next visible component replaces it, so a zero-sized first
        // entry leaves no trace. Later empty ones are passed over.
        if (result.isEmpty())
            result = c->getBounds();
        else if (!c->getBounds().isEmpty())
            result = result.getUnion(c->getBounds());
    }
    return result;
}

// Returns the x at which the tab strip starts, measured from the title and version texts so that
// it moves with the theme's fonts.
int QuorvaneEditor::headerTabX() const
{
    const int theme = currentThemeIndex;
    if (theme == themeRetro)
    {
        const float w1 = themeTypefaceFont(typefaceShrikhand, 42.0f, 0.0f).getStringWidthFloat("Quorvane");
        const float w2 = themeTypefaceFont(typefaceVT323, 21.0f, 0.04f).getStringWidthFloat(versionText());
        return juce::roundToInt(w1 + 16.38f + 9.45f + 22.0f + w2 + 14.0f) + 18;
    }
    if (theme == themeSketch)
    {
        // The constants repeat the gaps of paintRetroSketchHeader: the version starts 63 after the
        // title's width and the strip follows 14 behind it. Widths of 200.4 and 40 give 299 + 18 =
        // 317, with the version ending at 303.
        const float w1 = themeTypefaceFont(typefaceTitanOne, 36.0f, 0.04f).getStringWidthFloat("QUORVANE");
        const float w2 =
            themeTypefaceFont(typefaceGochiHand, 18.0f, 0.02f).getStringWidthFloat(versionText());
        return juce::roundToInt(w1 + 4.0f + 13.0f + 6.0f + 22.0f + w2 + 14.0f) + 18;
    }
    // paintHeader starts the version 36 after the title's width, so 48 leaves 12 between it and
    // the strip. The extra 26 makes room for the logo badge.
    const int titleWidth = textWidth(titleFont(theme), "QUORVANE");
    const int versionWidth = textWidth(themeFont(10.0f, juce::Font::bold), versionText());
    return titleWidth + versionWidth + 48 + (isDawTheme(theme) ? 26 : 0);
}

void QuorvaneEditor::layoutContent()
{
    const int theme = currentThemeIndex;

    // Header.
    const juce::Rectangle<int> presetArea(W - 458, 22, 440, 36);
    if (presetBar != nullptr)
        presetBar->setBounds(presetArea);
    sizeButton.setBounds(presetArea.getX() - 66, 26, 58, 28);

    const int tabX = headerTabX();
    const int tabW = isOwnHeaderTheme(theme) ? 84 : 94;
    // The strip is 4 larger than the two tabs on every side. With 94-wide tabs it is 196 wide, and
    // the second tab starts where the first ends.
    tabStrip = {tabX, 21, 2 * tabW + 8, 38};
    beatFxTab.setBounds(tabX + 4, 25, tabW, 30);
    vocalsTab.setBounds(tabX + tabW + 4, 25, tabW, 30);

    // The theme button takes what is left between the strip and the size button. A strip from 228
    // to 424 leaves 556 - 424 - 16 = 116, which is under 120, so only the theme's name is shown.
    const int themeW = juce::jmax(60, sizeButton.getX() - tabStrip.getRight() - 16);
    themeButton.setBounds(tabStrip.getRight() + 10, 26, themeW, 28);
    const juce::String name = themeTable[(size_t)juce::jlimit(0, numThemes - 1, theme)].name;
    themeButton.setButtonText(themeW >= 120 && name.length() <= 7 ? "THEME: " + name : name);

    if (vocalView != nullptr)
        vocalView->setBounds(margin, 70, W - 2 * margin, H - 88);

    // Body: cut from the area below the header.
    const int y0 = margin + juce::jmin(52, H - 2 * margin);
    int r = H - margin - y0;

    // In vocal mode the lower panel has no height and lowerPanelArea is empty, which the painter
    // tests for.
    const int lh = vocalMode ? 0 : juce::jmin(170, r);
    const int lowerY = y0 + r - lh;
    r -= lh;
    lowerPanelArea =
        vocalMode ? juce::Rectangle<int>() : juce::Rectangle<int>(margin, lowerY, W - 2 * margin, lh);

    if (!vocalMode)
        newsPill.setBounds(W - 467, lowerY + 3, 440, 42);
    else
    {
        // Without a lower panel to sit on, the news pill gets a strip of its own, and the 44 are
        // taken off r so that the columns end above it.
        const int stripTop = y0 + r - 44;
        r -= 44;
        newsPill.setBounds(W - 458, stripTop, 440, 42);
    }
    newsPill.toFront(false);

    // In cube mode the row is 76 high, leaving 40 above for its caption and 54 below for the
    // buttons. In vocal mode the height comes out as -94, which setBounds turns into 0.
    seqRow.setBounds(42, lowerY + 40, W - 84, lh - 94);
    {
        int x = 30;
        const int right = W - 30;
        for (auto* c :
             std::initializer_list<juce::Component*>{&runButton, &rateBox, &patternButton, &randomizeButton})
        {
            // Slots are 130 wide until the space runs out; all four fit, from x 30 to 550.
            const int slot = juce::jmin(130, right - x);
            c->setBounds(x + 4, lowerY + lh - 42, slot - 8, 36);
            x += slot;
        }
    }

    r -= 14;
    // With W at 1080 this gives 58464 / 100, cut to 584. The right column then starts at 626 and
    // is 436 wide.
    const int leftW = juce::jmin(W - 2 * margin, (W * 56 - 2016) / 100);
    const int rightX = margin + leftW + 24;
    const int rightW = W - margin - rightX;

    // Left column, top strip.
    codeLabel.setBounds(margin, y0, juce::jmin(165, leftW), 30);
    {
        // The buttons are placed from the right edge inwards, taking 132, 34 and 118. That brings
        // x from 602 down to 318, and the status label gets the rest, from 183 to 318.
        int x = margin + leftW;
        const auto fromRight = [&](juce::Component& c, int slot)
        {
            x -= slot;
            c.setBounds(trimmed({x, y0, slot, 30}, 2, 1));
        };
        fromRight(videoButton, 132);
        fromRight(tourButton, 34);
        fromRight(lettersButton, 118);
        statusLabel.setBounds(codeLabel.getRight(), y0, x - codeLabel.getRight(), 30);
        setFittedFont(statusLabel, themeFont(14.0f, juce::Font::bold));
    }

    // Left column, bottom row of six buttons, and the key box above them.
    const int bottomY = y0 + r - 44;
    {
        // 584 / 6 is 97, so the six buttons cover 582 and the last 2 stay empty at the right.
        const int slot = leftW / 6;
        int x = margin;
        for (auto* b : {&undoButton, &shuffleButton, &solveButton, &dailyButton, &abButton, &mixButton})
        {
            b->setBounds(trimmed({x, bottomY, slot, 44}, 4, 2));
            x += slot;
        }
    }
    const int keyY = bottomY - 54;
    const int keySlot = juce::jmin(300, leftW);
    keyBox.setBounds(trimmed({margin + leftW - keySlot, keyY, keySlot, 54}, 2, 1));

    // The cube view fills what the top strip and the key box leave, y 100 to 560. The twist label
    // lies over its upper part and takes no height from it.
    cubeView.setBounds(margin, y0 + 30, leftW, keyY - (y0 + 30));
    twistLabel.setBounds(margin, y0 + 38, leftW, 60);

    // Right column: knobs at the bottom, meters above.
    const int knobsTop = y0 + r - 112;
    const int knobY = knobsTop + 18;
    const int half = rightW / 2;
    intensitySlider.setBounds(juce::Rectangle<int>(rightX, knobY, half, 94).reduced(6, 10));
    {
        const int rest = rightW - half;
        const int third = rest / 3;
        // The last knob takes the rounding remainder: 218 splits into 72, 72 and 74, so the row
        // ends exactly at the right margin.
        const int widths[3] = {third, third, rest - 2 * third};
        int x = rightX + half;
        juce::Slider* knobs[3] = {&mixSlider, &hissSlider, &outSlider};
        for (int i = 0; i < 3; ++i)
        {
            knobs[i]->setBounds(x + 4, knobY, widths[i] - 8, 94);
            x += widths[i];
        }
    }

    const int metersH = knobsTop - y0;
    litMeters.setBounds(rightX + 12, y0 + 12, rightW - 24, metersH - 34);
    // The panel behind the meters is stored for the painter. Grown by 12 it is (626, 70, 436,
    // 466), so it fills the column's width and ends 10 above the knob section.
    litPanelArea = litMeters.getBounds().expanded(12);
    modeBox.setBounds(litMeters.getRight() - 128, litMeters.getY() - 4, 128, 24);
}

void QuorvaneEditor::paintCanvasGlowAfreshForTesting(bool afresh)
{
    glowAfresh = afresh;
}

uint64_t QuorvaneEditor::canvasGlowKeyForTesting()
{
    return canvasGlowPicture().key;
}

// The canvas component is opaque, so every pixel has to be covered here.
void QuorvaneEditor::paintCanvas(juce::Graphics& g)
{
    const int theme = currentThemeIndex;
    const juce::Rectangle<float> canvas(0.0f, 0.0f, (float)W, (float)H);
    // Has to name the same themes as the default branch below with an index under themeBloodMoon.
    // These skip the plain fill because the glow brings its own; a theme given its own case but
    // not excluded here would lose its base fill.
    const bool glowTheme = theme < themeBloodMoon && theme != themeSketch && theme != themeGoldenBeach &&
                           theme != themeThrowed && theme != themeSlate && theme != themeSession;
    if (!glowTheme)
        g.fillAll(uiColour(0));

    switch (theme)
    {
    case themeSketch:
        // Made on first use and then kept. It is drawn unscaled in canvas units, so it must be as
        // wide as the canvas.
        if (!paperImage.isValid() || paperImage.getWidth() != W)
            paperImage = makePaperTexture();
        g.drawImageAt(paperImage, 0, 0);
        break;
    case themeGoldenBeach:
    case themeThrowed:
    {
        auto& image = theme == themeGoldenBeach ? beachImage : throwedImage;
        // The picture is kept once loaded. If loading fails, the plain fill stays visible and the
        // next paint tries again.
        if (!image.isValid())
            image = loadBackgroundPicture(theme == themeGoldenBeach ? "golden_beach_jpg" : "throwed_jpg");
        if (image.isValid())
        {
            g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
            g.drawImage(image, canvas);
        }
        break;
    }
    case themeSlate:
        g.setGradientFill(juce::ColourGradient::vertical(uiColour(0).brighter(0.06f), 0.0f,
                                                         uiColour(0).darker(0.12f), (float)H));
        g.fillRect(canvas);
        drawDawTitleBar(g, {0.0f, 0.0f, (float)W, 68.0f});
        break;
    case themeSession:
        drawDawTitleBar(g, {0.0f, 0.0f, (float)W, 68.0f});
        break;
    default:
        // Theme order matters: indices from themeBloodMoon upwards use a background picture, and
        // paintHeader gives them the red diamond.
        if (theme >= themeBloodMoon)
        {
            const auto& image = themeBackgroundImage();
            if (image.isValid())
            {
                g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
                g.drawImage(image, canvas);
            }
        }
        else
        {
            // The chrome is passed in as a callback so that it becomes part of the picture. The
            // return keeps it from being drawn a second time, which would show in the translucent
            // panels.
            paintCanvasGlow(g, canvasLayoutKey(),
                            [this](juce::Graphics& picture) { paintCanvasChrome(picture); });
            return;
        }
        break;
    }
    paintCanvasChrome(g);
}

// What the chrome over the canvas depends on besides the theme: where its pieces sit.
uint64_t QuorvaneEditor::canvasLayoutKey() const
{
    uint64_t key = 0x2545f4914f6cdd1dull;
    // The cast through uint32_t keeps negative coordinates from filling the upper half with ones:
    // -1 enters as 0xFFFFFFFF.
    const auto mix = [&key](int x) { key = (key ^ (uint64_t)(uint32_t)x) * 0x100000001b3ull; };
    mix(vocalMode ? 1 : 0);
    // These are the rectangles the chrome reads. A new one read by paintHeader, paintPanel or
    // paintCaptions belongs in this list too, or a layout change would keep the old picture.
    for (const auto& r :
         {litPanelArea, lowerPanelArea, tabStrip, seqRow.getBounds(), intensitySlider.getBounds(),
          mixSlider.getBounds(), hissSlider.getBounds(), outSlider.getBounds()})
        for (const int v : {r.getX(), r.getY(), r.getWidth(), r.getHeight()})
            mix(v);
    return key;
}

// Header, panels and captions, over the canvas background.
void QuorvaneEditor::paintCanvasChrome(juce::Graphics& g)
{
    const int theme = currentThemeIndex;
    // These two themes paint the meter panel in both modes; the others paint their panels only
    // outside vocal mode.
    if (isOwnHeaderTheme(theme))
    {
        paintRetroSketchHeader(g);
        paintPanel(g, litPanelArea);
        if (!lowerPanelArea.isEmpty())
            paintPanel(g, lowerPanelArea);
    }
    else
    {
        paintHeader(g);
        if (!vocalMode)
        {
            paintPanel(g, litPanelArea);
            paintPanel(g, lowerPanelArea);
        }
    }

    if (!vocalMode)
        paintCaptions(g);
}

void QuorvaneEditor::paintHeader(juce::Graphics& g)
{
    const int theme = currentThemeIndex;
    const juce::Rectangle<float> header(18.0f, 18.0f, 1044.0f, 44.0f);

    // Stays 0 without a badge, so the same positions hold for all themes that come here.
    float badge = 0.0f;
    if (isDawTheme(theme))
        badge = drawDawLogoBadge(g, header);

    const auto font = titleFont(theme);
    const int titleWidth = textWidth(font, "QUORVANE");
    const float titleX = 18.0f + badge;
    const juce::Rectangle<float> titleArea(titleX, 18.0f, (float)titleWidth + 4.0f, 44.0f);
    g.setFont(font);
    if (theme == themeVector)
    {
        // Four faint copies shifted by 1.5 form a halo, and the sharp title goes over them last.
        g.setColour(themeColour(0).withAlpha(0.35f));
        for (const auto& offset : {juce::Point<float>(-1.5f, 0.0f), juce::Point<float>(1.5f, 0.0f),
                                   juce::Point<float>(0.0f, -1.5f), juce::Point<float>(0.0f, 1.5f)})
            g.drawText("QUORVANE", titleArea + offset, juce::Justification::left, false);
        g.setColour(themeColour(1));
    }
    else
        g.setColour(uiColour(3));
    g.drawText("QUORVANE", titleArea, juce::Justification::left, false);

    const float h = font.getHeight();
    const float ascent = font.getAscent(), descent = font.getDescent();
    // 40 is the middle of the header. With height 30, ascent 24 and descent 6 the baseline is 40 -
    // 15 + 24 = 49. The diamond's centre lies d = 5.1 above that, so its lower tip stands on the
    // baseline.
    const float baseline = 40.0f - h / 2.0f + h * ascent / (ascent + descent);
    const float d = 0.17f * h;
    const bool redDiamond = theme == themeThrowed || theme >= themeBloodMoon;
    g.setColour(redDiamond ? red : themeColour(0));
    g.fillPath(diamondPath(titleX + (float)titleWidth + 2.0f + d, baseline - d, d));

    g.setColour(uiColour(4).withAlpha((juce::uint8)178));
    g.setFont(themeFont(10.0f, juce::Font::bold));
    // The version may run up to the tab strip. With the strip at 228, a title 150 wide and no
    // badge this is 228 - 150 - 18 - 18 = 42. The minimum of 10 keeps the width positive.
    const float versionW = juce::jmax(10.0f, (float)tabStrip.getX() - (float)titleWidth - titleX - 18.0f);
    g.drawText(versionText(),
               juce::Rectangle<float>(36.0f + badge + (float)titleWidth, 25.0f, versionW, 12.0f),
               juce::Justification::topLeft, false);

    const auto strip = tabStrip.toFloat();
    if (theme == themeVector)
        drawGlowBox(g, strip, 12.0f, false);
    else if (isDawTheme(theme))
        drawDawBox(g, strip, false);
    else
    {
        g.setColour(uiColour(0).darker(0.3f));
        g.fillRoundedRectangle(strip, 12.0f);
        g.setColour(uiColour(2));
        // The outline is centred on its path, so insetting it by half its width of 1.5 keeps it
        // inside the strip.
        g.drawRoundedRectangle(strip.reduced(0.75f), 12.0f, 1.5f);
    }
}

void QuorvaneEditor::paintRetroSketchHeader(juce::Graphics& g)
{
    const bool retro = currentThemeIndex == themeRetro;
    float titleW = 0.0f;
    if (retro)
        titleW = drawRetroLogo(g, 20.0f, 53.0f, 42.0f, -4.0f);
    else
    {
        const auto font = themeTypefaceFont(typefaceTitanOne, 36.0f, 0.04f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, "QUORVANE", 22.0f, 52.0f);
        juce::Path title;
        glyphs.createPath(title);
        {
            // The clip confines the hatching to the letters. It has to end before the outlines are
            // stroked, or their outer halves would be cut off.
            juce::Graphics::ScopedSaveState save(g);
            g.reduceClipRegion(title);
            drawHatchFill(g, title.getBounds().expanded(4.0f), 3.0f, 55.0f, 0.9f, 0.55f, 77);
        }
        // Starts from the same seed at each paint, so the hand-drawn outline does not jump between
        // repaints.
        XorShift32 jitter{0xB54CDA2Eu};
        for (const auto& [alpha, thickness] : {std::pair<float, float>(0.9f, 1.5f), {0.45f, 1.0f}})
        {
            const float dy = jitter.nextOffset();
            const float dx = jitter.nextOffset();
            g.setColour(graphite.withAlpha(alpha));
            g.strokePath(title, juce::PathStrokeType(thickness), juce::AffineTransform::translation(dx, dy));
        }
        const float tw = font.getStringWidthFloat("QUORVANE");
        const auto mark = diamondPath(18.0f + tw + 4.0f + 2.0f + 6.5f, 45.5f, 6.5f);
        g.setColour(red);
        g.fillPath(mark);
        g.setColour(graphite.withAlpha((juce::uint8)204));
        g.strokePath(mark, juce::PathStrokeType(1.2f));
        titleW = tw + 4.0f + 19.0f;
    }

    const float vx = std::trunc(titleW) + 18.0f + 22.0f;
    // The version ends at x 364 or 4 before the tabs, whichever comes first. Capping left at right
    // below keeps its width from going negative.
    const float right = juce::jmin(juce::jmax(vx, 364.0f), (float)tabStrip.getX() - 4.0f);
    const float left = juce::jmin(vx, right);
    const auto versionFont = retro ? themeTypefaceFont(typefaceVT323, 21.0f, 0.04f)
                                   : themeTypefaceFont(typefaceGochiHand, 18.0f, 0.02f);
    g.setColour(uiColour(4));
    g.setFont(versionFont);
    g.drawText(versionText(), juce::Rectangle<float>(left, 18.0f, right - left, 44.0f),
               juce::Justification::topLeft, false);

    const float versionEnd = left + juce::jmin(right - left, versionFont.getStringWidthFloat(versionText()));
    const juce::String tagline = retro ? "FLIP YOUR LOOPS" : "flip your loops";
    const auto taglineFont = retro ? themeTypefaceFont(typefaceLilitaOne, 15.0f, 0.08f)
                                   : themeTypefaceFont(typefaceGochiHand, 19.0f, 0.02f);
    const float taglineX = versionEnd + 12.0f;
    const float taglineW = taglineFont.getStringWidthFloat(tagline);
    if (taglineX + taglineW <= right)
    {
        g.setColour(retro ? gold : uiColour(3));
        g.setFont(taglineFont);
        g.drawText(tagline, juce::Rectangle<float>(taglineX, 18.0f, right - taglineX, 44.0f),
                   juce::Justification::topLeft, false);
    }
}

void QuorvaneEditor::paintPanel(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    switch (currentThemeIndex)
    {
    case themeRetro:
    {
        g.setColour(juce::Colours::black);
        // Painted back to front: a hard shadow offset by 6, the body, the stripes clipped to the
        // rounded corners, and the outline last so that it covers their edges.
        g.fillRoundedRectangle(r.translated(6.0f, 6.0f), 16.0f);
        g.setColour(uiColour(1));
        g.fillRoundedRectangle(r, 16.0f);
        {
            juce::Graphics::ScopedSaveState save(g);
            juce::Path clip;
            clip.addRoundedRectangle(r, 16.0f);
            g.reduceClipRegion(clip);
            drawRetroStripes(g, r.withHeight(6.0f));
        }
        g.setColour(juce::Colours::black);
        g.drawRoundedRectangle(r, 16.0f, 2.5f);
        break;
    }
    case themeSketch:
    {
        const auto x = (juce::uint32)juce::roundToInt(r.getX()), y = (juce::uint32)juce::roundToInt(r.getY()),
                   w = (juce::uint32)juce::roundToInt(r.getWidth());
        // The seed comes from the panel's position and width, so each panel keeps its strokes
        // between repaints while panels in different places differ. The unsigned products wrap
        // without harm.
        const int s = (int)((w * 19349663u) ^ (x * 73856093u) ^ (y * 83492791u) ^ 0x1092u);
        // The two hatched strips lie outside the panel as its shadow, 7 wide at the right and 6
        // high below, and meet at the lower right corner.
        drawHatchFill(g, {r.getRight(), r.getY() + 10.0f, 7.0f, r.getHeight() - 4.0f}, 3.0f, 70.0f, 0.8f,
                      0.35f, s + 1);
        drawHatchFill(g, {r.getX() + 10.0f, r.getBottom(), r.getWidth() - 3.0f, 6.0f}, 3.0f, 70.0f, 0.8f,
                      0.35f, s + 2);
        const juce::Point<float> corners[4] = {r.getTopLeft(), r.getTopRight(), r.getBottomRight(),
                                               r.getBottomLeft()};
        // The modulo joins the last corner back to the first.
        for (int i = 0; i < 4; ++i)
            drawSketchLine(g, corners[i], corners[(i + 1) % 4], 1.5f, 0.8f, s + 977 * i, 2);
        break;
    }
    case themeVector:
        g.setColour(themeColour(0).withAlpha((juce::uint8)18));
        g.fillRoundedRectangle(r, 22.0f);
        g.setColour(themeColour(0).withAlpha((juce::uint8)76));
        g.drawRoundedRectangle(r.reduced(0.75f), 22.0f, 1.5f);
        break;
    case themeSlate:
    case themeSession:
        drawDawBox(g, r, true);
        break;
    default:
        g.setColour(uiColour(1));
        g.fillRoundedRectangle(r, 18.0f);
        g.setColour(uiColour(2));
        g.drawRoundedRectangle(r.reduced(0.75f), 18.0f, 1.5f);
        break;
    }
}

void QuorvaneEditor::paintCaptions(juce::Graphics& g)
{
    g.setColour(uiColour(4));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    const auto caption =
        currentThemeIndex == themeSketch
            ? juce::String::fromUTF8("sequencer  \xc2\xb7  the cube twists itself on the beat")
            : juce::String::fromUTF8("SEQUENCER  \xc2\xb7  THE CUBE TWISTS ITSELF ON THE BEAT");
    // Captions take their places from the controls' bounds, so they follow the layout. This one
    // sits 26 above the step row, at y 686.
    g.drawText(caption, seqRow.getX(), seqRow.getY() - 26, seqRow.getWidth(), 18,
               juce::Justification::topLeft, false);

    const std::pair<const juce::Slider*, const char*> knobs[4] = {
        {&intensitySlider, "INTENSITY"}, {&mixSlider, "MIX"}, {&hissSlider, "HISS"}, {&outSlider, "OUT"}};
    // INTENSITY is aligned left over its wide slider and the others are centred over their knobs.
    // Its slider was inset by 10 in the layout, so its caption also sits 10 lower.
    for (const auto& [slider, text] : knobs)
        g.drawText(text, slider->getX(), slider->getY() - 16, slider->getWidth(), 14,
                   slider == &intensitySlider ? juce::Justification::topLeft : juce::Justification::centred,
                   false);
}

} // namespace quorvane
