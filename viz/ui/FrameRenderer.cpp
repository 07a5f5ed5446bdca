/*
 * Builds a whole frame by stacking layers: background and text, the square's gradient, the live
 * painter for the chosen style, scan lines with a vignette, and finally flash and progress bar.
 * The still parts are cached as images, overlay for the text, base for overlay plus gradient, and
 * shade for the darkening, and are rebuilt when captions, scale, beat length or style call for it.
 * render draws through a graphics context at a given scale, while renderInto writes straight to
 * the pixels of a full-size image. Both follow the same order of layers, so a change to one
 * usually needs the same change in the other.
 */
#include "FrameRenderer.h"

#include "FrameText.h"
#include "visuals/ThemeFonts.h"

#include <cmath>
#include <cstring>

namespace quorvane::viz
{

namespace
{

// Starting at the left margin of 60, this width ends at 1020, where the tempo text is aligned on
// the right.
constexpr float textWidthLimit = 960.0f;

// Reduces the handle to one leading @, so "  @@ab " becomes "@ab". The second trim removes spaces
// that stood behind the signs, and an empty name becomes the placeholder.
juce::String handleText(const juce::String& handle)
{
    auto name = handle.trim();
    while (name.startsWithChar('@'))
        name = name.substring(1);
    name = name.trim();
    return "@" + (name.isEmpty() ? juce::String("yourname") : name);
}

void drawOverlayText(juce::Graphics& g, const OverlayText& item, const FrameFonts& fonts)
{
    const auto font = item.captionFace ? fonts.caption(item.size, item.extraKerning)
                                       : fonts.main(item.size, item.extraKerning);
    if (item.shadowed)
        drawShadowedText(g, item.text, item.x, item.y, font, item.fill, item.shadow, item.shadowRadius,
                         item.justification == juce::Justification::horizontallyCentred);
    else
        drawTextLine(g, item.text, item.x, item.y, font, item.fill, item.justification);
}

} // namespace

// Prefers the supplied typeface and falls back to the shared font when there is none. caption does
// the same for the other face.
juce::Font FrameFonts::main(float pointHeight, float extraKerning) const
{
    return dotGothic != nullptr ? embeddedTypefaceFont(dotGothic, pointHeight, extraKerning)
                                : dotGothicFont(pointHeight, extraKerning);
}

juce::Font FrameFonts::caption(float pointHeight, float extraKerning) const
{
    return chakraPetch != nullptr ? embeddedTypefaceFont(chakraPetch, pointHeight, extraKerning)
                                  : chakraPetchFont(pointHeight, extraKerning);
}

FrameRenderer::FrameRenderer(FrameFonts f, juce::String website)
    : fonts(std::move(f)), makerWebsite(std::move(website))
{
}

// Only marks the text as outdated; the images are redrawn by the next render call, so several
// changes in a row cost one rebuild.
void FrameRenderer::setCaptions(const Captions& newCaptions)
{
    captions = newCaptions;
    overlayDirty = true;
}

void FrameRenderer::setMakerWebsite(const juce::String& address)
{
    makerWebsite = address;
    overlayDirty = true;
}

// Forgets what the painters carry from frame to frame, so the next frame starts as if it were the
// first. It leaves overlay, base and shade alone, since these have their own checks.
void FrameRenderer::resetState()
{
    // Far enough back that no real frame time counts as running backwards.
    lastTime = -1e9;
    historyStarted = false;
    barLevels.clear();
    barPeaks.clear();
    waterfallColours.clear();
    meterDb[0] = -20.0f;
    meterDb[1] = -20.0f;
    meterDb[2] = 0.0f;
    waterfallRefDb = 0.0;
    waterfallReady = false;
    waterfallRows.clear();
    tempoShadow = {};
}

// Fills lines greedily: a word joins the current line if the result still fits, otherwise it
// begins the next one. A single word wider than maxWidth stays whole on its own line, so callers
// must check the widths themselves. Empty text gives no lines.
juce::StringArray FrameRenderer::wrapCaption(const juce::String& text, const juce::Font& font, float maxWidth)
{
    // Every space splits, so a run of spaces keeps its extra spaces inside a line.
    juce::StringArray words;
    int start = 0;
    // Runs one step past the last character so that the final word is added too; the length test
    // comes first and guards the character access.
    for (int i = 0; i <= text.length(); ++i)
        if (i == text.length() || text[i] == ' ')
        {
            words.add(text.substring(start, i));
            start = i + 1;
        }

    juce::StringArray lines;
    juce::String current;
    for (const auto& word : words)
    {
        const auto candidate = current.isEmpty() ? word : current + " " + word;
        if (current.isNotEmpty() && font.getStringWidthFloat(candidate) > maxWidth)
        {
            lines.add(current);
            current = word;
        }
        else
        {
            current = candidate;
        }
    }
    if (current.isNotEmpty())
        lines.add(current);
    return lines;
}

// Works out text, size, colour and position of each overlay line in unscaled frame coordinates,
// without drawing. The order of the list is the drawing order.
OverlayLayout FrameRenderer::layoutOverlay(double beatSeconds) const
{
    const auto& colours = paletteOfStyle(style);
    const auto& row = styles()[(size_t)juce::jlimit(0, (int)styles().size() - 1, style)];
    const int bpm = (int)std::lround(60.0 / beatSeconds);

    OverlayLayout layout;
    auto line = [&](juce::String text, float size, float extra, float x, float y, juce::Colour colour,
                    juce::Justification justification)
    {
        OverlayText item;
        item.text = std::move(text);
        item.size = size;
        item.extraKerning = extra;
        item.x = x;
        item.y = y;
        item.fill = colour;
        item.justification = justification;
        layout.texts.push_back(item);
    };
    auto shadowed =
        [&](juce::String text, bool captionFace, float size, float x, float y, int radius, bool centred)
    {
        OverlayText item;
        item.text = std::move(text);
        item.captionFace = captionFace;
        item.size = size;
        item.x = x;
        item.y = y;
        item.fill = colours.highlight;
        item.shadowed = true;
        item.shadow = colours.accent;
        item.shadowRadius = radius;
        item.justification = centred ? juce::Justification::horizontallyCentred : juce::Justification::left;
        layout.texts.push_back(item);
    };

    line(juce::String(juce::CharPointer_UTF8("QUORVANE \xc2\xb7 ")) + row.label, 28.0f, 4.0f, 60.0f, 110.0f,
         colours.accent, juce::Justification::left);
    line(juce::String(bpm) + " BPM", 28.0f, 4.0f, 1020.0f, 110.0f, colours.label, juce::Justification::right);

    const auto handle = handleText(captions.handle);
    float handleSize = 100.0f;
    // Shrinks in steps of 4 until the handle fits. The smallest size is 48, reached from 52, and a
    // name still too wide at that size is left as it is.
    while (fonts.main(handleSize, 0.0f).getStringWidthFloat(handle) > textWidthLimit && handleSize > 50.0f)
        handleSize -= 4.0f;
    shadowed(handle, false, handleSize, 60.0f, 230.0f, 30, false);

    auto title = captions.title.toUpperCase();
    if (title.isNotEmpty())
    {
        const auto titleFont = fonts.main(36.0f, 2.0f);
        bool shortened = false;
        // Drops two characters at a time while the title is too wide. It stops below five
        // characters, so at least three remain in front of the ellipsis.
        while (titleFont.getStringWidthFloat(title) > textWidthLimit && title.length() >= 5)
        {
            title = title.dropLastCharacters(2);
            shortened = true;
        }
        if (shortened)
            title << juce::String::charToString((juce::juce_wchar)0x2026);
        line(title, 36.0f, 2.0f, 60.0f, 300.0f, colours.label, juce::Justification::left);
    }
    // Marks where the frame around the square is painted: the texts so far go beneath it and the
    // later ones over it.
    layout.textsBeforeFrame = layout.texts.size();

    const auto caption = captions.caption.trim().toUpperCase();
    if (caption.isNotEmpty())
    {
        float size = 86.0f;
        juce::StringArray lines;
        // Tries 86, 80, 74 and so on until the caption fits in two lines. Widths are checked
        // separately because wrapping does not split a long word. The last size tried is 44, where
        // the result is accepted even if it does not fit.
        for (;;)
        {
            const auto font = fonts.caption(size, 0.0f);
            lines = wrapCaption(caption, font, textWidthLimit);
            bool fits = lines.size() <= 2;
            for (const auto& l : lines)
                fits = fits && font.getStringWidthFloat(l) <= textWidthLimit;
            if (fits || size <= 48.0f)
                break;
            size -= 6.0f;
        }
        // At the smallest size up to three lines are kept, and the rest of the caption is not
        // shown.
        while (lines.size() > 3)
            lines.remove(lines.size() - 1);
        const auto n = (float)lines.size();
        // Raises the first baseline so that the block stays centred near 1490. Two lines at size
        // 86 land at about 1443 and 1536.
        for (int i = 0; i < lines.size(); ++i)
            shadowed(lines[i], true, size, 540.0f,
                     1490.0f - (n - 1.0f) * size * 0.55f + (float)i * size * 1.08f, 24, true);
    }

    if (makerWebsite.isNotEmpty())
        line(makerWebsite, 40.0f, 0.0f, 540.0f, 1760.0f, colours.accent,
             juce::Justification::horizontallyCentred);
    // This line is added unconditionally, so there is at least one text after textsBeforeFrame.
    // buildOverlay depends on that, as it paints the frame on reaching that index.
    line(juce::String(juce::CharPointer_UTF8("FLIPPED WITH QUORVANE \xc2\xb7 FREE PLUGIN")), 24.0f, 4.0f,
         540.0f, 1822.0f, colours.highlight, juce::Justification::horizontallyCentred);
    return layout;
}

// Renders background and texts once at the given scale and records the scale and beat length used,
// which layersNeedRebuild compares later.
void FrameRenderer::buildOverlay(const AudioAnalysis& analysis, float scale)
{
    // A very small scale could round to zero, so each side is kept at one pixel or more.
    const int w = std::max(1, juce::roundToInt((float)frameWidth * scale));
    const int h = std::max(1, juce::roundToInt((float)frameHeight * scale));
    overlay = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g(overlay);
        g.addTransform(juce::AffineTransform::scale(scale));
        const auto& colours = paletteOfStyle(style);
        g.fillAll(colours.background);

        const auto layout = layoutOverlay(analysis.beatSeconds);
        for (size_t i = 0; i < layout.texts.size(); ++i)
        {
            if (i == layout.textsBeforeFrame)
            {
                g.setColour(colours.dim);
                g.fillRoundedRectangle(visualArea.expanded(6.0f), 62.0f);
            }
            drawOverlayText(g, layout.texts[i], fonts);
        }
    }
    overlayDirty = false;
    overlayScale = scale;
    overlayBeatSeconds = analysis.beatSeconds;
}

// Prepares base and shade from the finished overlay, which must already exist at the same scale.
void FrameRenderer::buildFrameLayers(float scale)
{
    const auto& colours = paletteOfStyle(style);
    const auto area = visualArea;
    const auto centre = area.getCentre();
    juce::Path square;
    square.addRoundedRectangle(area, 56.0f);

    // juce::Image shares its pixels when assigned, so a real copy is needed to keep the gradient
    // out of overlay.
    base = overlay.createCopy();
    {
        juce::Graphics g(base);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(square);
        g.setGradientFill(juce::ColourGradient(colours.shade, centre, colours.deep,
                                               centre.translated(0.75f * area.getWidth(), 0.0f), true));
        g.fillRect(area);
    }

    // Covers just the square, rounded outward to whole pixels. shadeOrigin remembers where this
    // smaller image belongs in the frame.
    const auto scaled = area.transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();
    shadeOrigin = scaled.getPosition();
    shade = juce::Image(juce::Image::ARGB, std::max(1, scaled.getWidth()), std::max(1, scaled.getHeight()),
                        true, juce::SoftwareImageType());
    {
        juce::Graphics g(shade);
        // Scales first and then shifts by the origin in pixels, so that frame coordinates land
        // correctly in the smaller image.
        g.addTransform(
            juce::AffineTransform::scale(scale).translated(-(float)shadeOrigin.x, -(float)shadeOrigin.y));
        g.reduceClipRegion(square);
        g.setColour(juce::Colours::black.withAlpha((juce::uint8)71));
        // Darkens two units out of every four, which forms the scan lines.
        for (float y = area.getY(); y < area.getBottom(); y += 4.0f)
            g.fillRect(area.getX(), y, area.getWidth(), 2.0f);

        juce::ColourGradient vignette(juce::Colours::transparentBlack, centre,
                                      juce::Colours::black.withAlpha((juce::uint8)140),
                                      centre.translated(0.78f * area.getWidth(), 0.0f), true);
        // Stops are fractions of the gradient's radius, so clear up to 0.35 of the width becomes
        // 0.35 / 0.78, about 0.45. From there it darkens outward.
        vignette.addColour(0.35 / 0.78, juce::Colours::transparentBlack);
        g.setGradientFill(vignette);
        g.fillRect(area);
    }
    layersStyle = style;
    layersScale = scale;
}

// Does more than test: it redraws the overlay itself when that is outdated, and then returns true
// because base was copied from the old one. The caller must act on the result. A style change on
// its own is seen only for base and shade, so the overlay's colours need overlayDirty set as well.
bool FrameRenderer::layersNeedRebuild(const AudioAnalysis& analysis, float scale)
{
    if (overlayDirty || std::abs(scale - overlayScale) > 0.0001f ||
        std::abs(analysis.beatSeconds - overlayBeatSeconds) > 0.000001)
    {
        buildOverlay(analysis, scale);
        return true;
    }
    return !base.isValid() || layersStyle != style || layersScale != scale;
}

// Clips to the rounded square and runs the painter. Without samples it draws nothing and the
// gradient from base stays visible.
void FrameRenderer::paintSquare(juce::Graphics& g, AudioAnalysis& analysis, double t)
{
    if (analysis.numSamples <= 0)
        return;
    juce::Path square;
    square.addRoundedRectangle(visualArea, 56.0f);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(square);
    paintStyle(g, visualArea, analysis, t);
}

void FrameRenderer::paintFlashAndProgress(juce::Graphics& g, double t, float scale, float progress)
{
    // Flashes during one thirtieth of a second in seven: t = 0.11 gives step 3, and the next is
    // step 10. Negative times give no flash, since the remainder is then zero or below.
    const bool flash = (long long)std::floor(t * 30.0) % 7 == 3;
    if (!flash && progress < 0.0f)
        return;
    const auto area = visualArea;
    juce::Path square;
    square.addRoundedRectangle(area, 56.0f);
    juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.reduceClipRegion(square);
    if (flash)
    {
        g.setColour(juce::Colours::black.withAlpha((juce::uint8)13));
        g.fillRect(area);
    }
    // A negative progress means no bar, and values over 1 are drawn as a full one.
    if (progress >= 0.0f)
    {
        g.setColour(paletteOfStyle(style).accent.withAlpha((juce::uint8)178));
        g.fillRect(area.getX(), area.getBottom() - 6.0f, std::min(progress, 1.0f) * area.getWidth(), 6.0f);
    }
}

void FrameRenderer::render(juce::Graphics& g, AudioAnalysis& analysis, double t, float scale, float progress)
{
    if (layersNeedRebuild(analysis, scale))
        buildFrameLayers(scale);

    // Overlay and the square's background in one copy.
    if (!g.isClipEmpty())
        g.drawImageAt(base, 0, 0);
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(juce::AffineTransform::scale(scale));
        paintSquare(g, analysis, t);
    }
    // Scan lines and vignette over the painter.
    g.drawImageAt(shade, shadeOrigin.x, shadeOrigin.y);
    paintFlashAndProgress(g, t, scale, progress);
}

// Does the work of render at scale 1 on an image's own memory. The canvas must be ARGB and exactly
// the frame size, because rows are copied byte for byte.
void FrameRenderer::renderInto(juce::Image& canvas, AudioAnalysis& analysis, double t, float progress)
{
    jassert(canvas.getFormat() == juce::Image::ARGB && canvas.getWidth() == frameWidth &&
            canvas.getHeight() == frameHeight);
    if (layersNeedRebuild(analysis, 1.0f))
        buildFrameLayers(1.0f);
    {
        const juce::Image::BitmapData from(base, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to(canvas, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < to.height; ++y)
            std::memcpy(to.getLinePointer(y), from.getLinePointer(y), (size_t)to.width * 4);
    }
    {
        // The block ends the graphics context before the pixels are opened directly below.
        juce::Graphics g(canvas);
        paintSquare(g, analysis, t);
    }
    {
        // Darken where the shade layer has any alpha: the same blend as drawing it, without the rest.
        const juce::Image::BitmapData from(shade, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to(canvas, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < from.height; ++y)
        {
            const int destY = shadeOrigin.y + y;
            if (destY < 0 || destY >= to.height)
                continue;
            const auto* src = reinterpret_cast<const juce::PixelARGB*>(from.getLinePointer(y));
            auto* dest = reinterpret_cast<juce::PixelARGB*>(to.getLinePointer(destY));
            for (int x = 0; x < from.width; ++x)
            {
                const int destX = shadeOrigin.x + x;
                // Fully clear pixels would change nothing and are skipped. The bounds tests matter
                // because shade is rounded outward and could reach past the canvas.
                if (src[x].getAlpha() != 0 && destX >= 0 && destX < to.width)
                    dest[destX].blend(src[x]);
            }
        }
    }
    juce::Graphics g(canvas);
    paintFlashAndProgress(g, t, 1.0f, progress);
}

void FrameRenderer::paintStyle(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis,
                               double t)
{
    // Values outside 0 to 6 end at the VU meters, so an unknown style still draws something.
    switch (style)
    {
    case 0:
        paintVector(g, area, analysis, t);
        break;
    case 1:
        paintRadar(g, area, analysis, t);
        break;
    case 2:
        paintWaterfall(g, area, analysis, t);
        break;
    case 3:
        paintVitals(g, area, analysis, t);
        break;
    case 4:
        paintAnalyzer(g, area, analysis, t);
        break;
    case 5:
        paintPolar(g, area, analysis, t);
        break;
    case 6:
        paintScope(g, area, analysis, t);
        break;
    default:
        paintVu(g, area, analysis, t);
        break;
    }
}

} // namespace quorvane::viz
