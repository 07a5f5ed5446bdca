/*
 * Checks the 1080 by 1920 video frame from its tables up to its pixels: styles and palettes, text
 * layout, rendered layers and text drawing. Tempo and samples go into an AudioAnalysis, whose beat
 * length sets the tempo text and whose samples decide whether a style painter runs. Layout tests
 * read texts by position, so they depend on the order in which the renderer adds them. Several
 * pixel tests put a plain white fill in the painter's place, which makes the shading over it
 * predictable as numbers.
 */
#include "viz/ui/FrameRenderer.h"
#include "StyleFixtures.h"
#include "viz/ui/FrameText.h"
#include "viz/ui/PainterOps.h"
#include "viz/ui/VideoStyles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::viz
{
namespace
{

// The buffer holds at least one element, so data() points at a real sample even when samples is 0.
// That case sets a tempo without any sound, which keeps the painter from running.
AudioAnalysis analysisAt(double bpm, int samples = 0)
{
    AudioAnalysis a;
    std::vector<float> x((size_t)std::max(samples, 1), 0.25f);
    a.update(x.data(), nullptr, samples, 48000.0, bpm, 0.0, 0.0, false, false);
    return a;
}

// The image size follows the scale, rounded to whole pixels: 0.25 turns 1080 by 1920 into 270 by
// 480. The software image type keeps the pixels independent of a platform renderer. A negative
// progress leaves out the bar.
juce::Image renderFrame(FrameRenderer& renderer, AudioAnalysis& analysis, double t, float progress,
                        float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(frameWidth * scale),
                      juce::roundToInt(frameHeight * scale), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    renderer.render(g, analysis, t, scale, progress);
    return image;
}

int brightness(const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt(x, y);
    return (int)c.getRed() + (int)c.getGreen() + (int)c.getBlue();
}

const OverlayText* findText(const OverlayLayout& layout, const juce::String& start)
{
    for (const auto& t : layout.texts)
        if (t.text.startsWith(start))
            return &t;
    return nullptr;
}

// Fills the square white wherever a painter runs, and counts its calls.
class WhitePainterRenderer : public FrameRenderer
{
public:
    int calls = 0;
    double lastT = -1.0;
    juce::Rectangle<float> lastArea;

protected:
    void paintStyle(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis&, double t) override
    {
        ++calls;
        lastT = t;
        lastArea = area;
        g.setColour(juce::Colours::white);
        g.fillRect(area);
    }
};

TEST(VideoStyles, TableRowsAndLookup)
{
    const auto& table = styles();
    ASSERT_EQ(table.size(), 8u);
    struct Row
    {
        const char *id, *displayName, *label;
        int palette;
    };
    const Row expected[] = {{"vector", "Vector Cube", "VECTOR", 0},
                            {"radar", "Radar", "RADAR", 2},
                            {"waterfall", "Waterfall", "WATERFALL", 4},
                            {"vitals", "Loop Vitals", "LOOP VITALS", 3},
                            {"analyzer", "Analyzer", "ANALYZER", 1},
                            {"polar", "Polar", "POLAR", 5},
                            {"scope", "Scope", "SCOPE", 0},
                            {"vu", "VU Meters", "VU", 1}};
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_STREQ(table[i].id, expected[i].id);
        EXPECT_STREQ(table[i].displayName, expected[i].displayName);
        EXPECT_STREQ(table[i].label, expected[i].label);
        EXPECT_EQ(table[i].palette, expected[i].palette);
        EXPECT_EQ(findStyle(expected[i].id), (int)i);
    }
    // Lookup is case sensitive and an unknown id falls back to 0, so "VU" gives the first row
    // while "vu" gives 7. A result of 0 therefore does not tell a match from a miss.
    EXPECT_EQ(findStyle("VU"), 0);
    EXPECT_EQ(findStyle("vu"), 7);
    EXPECT_EQ(findStyle("nothing"), 0);
    EXPECT_EQ(findStyle(""), 0);
}

TEST(VideoStyles, SixPalettesOfSevenColoursClamped)
{
    const juce::uint32 expected[6][7] = {
        {0xFF050806, 0xFF3DFFB5, 0xFFD8FFEE, 0xFF1FA37A, 0xFF1A2A20, 0xFF0B1A12, 0xFF030604},
        {0xFF0A0703, 0xFFFFB547, 0xFFFFF1D6, 0xFFA8722A, 0xFF2E2010, 0xFF1C1206, 0xFF070402},
        {0xFF03080A, 0xFF35D6B4, 0xFFDAFFF6, 0xFF1F8A75, 0xFF12302A, 0xFF072019, 0xFF020807},
        {0xFF070305, 0xFFFF4D6D, 0xFFFFE1E7, 0xFF9A2A40, 0xFF2A1018, 0xFF12070B, 0xFF070305},
        {0xFF04060A, 0xFF3DDCFF, 0xFFE0F8FF, 0xFF2A7F99, 0xFF13202A, 0xFF08121C, 0xFF020306},
        {0xFF07050C, 0xFFB98CFF, 0xFFF0E6FF, 0xFF6B4FA8, 0xFF241A38, 0xFF140D22, 0xFF050309}};
    for (int p = 0; p < 6; ++p)
    {
        const auto& pal = palette(p);
        const juce::Colour got[] = {pal.background, pal.accent, pal.highlight, pal.label,
                                    pal.dim,        pal.shade,  pal.deep};
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(got[c].getARGB(), expected[p][c]) << "palette " << p << " colour " << c;
    }
    // Comparing addresses shows that an index out of range returns the very entry at the nearest
    // end, not a copy with equal colours.
    EXPECT_EQ(&palette(-3), &palette(0));
    EXPECT_EQ(&palette(6), &palette(5));
    EXPECT_EQ(&palette(99), &palette(5));
}

// The tempos cover both ends of the range: 20 BPM is shown as 40 and 400 as 300, while 128 passes
// unchanged. The layout receives only the beat length, so the number has to be worked back from
// it, as 60 / 0.46875 = 128.
TEST(FrameOverlay, HeadlineTempoAndFooter)
{
    struct Case
    {
        int style;
        double bpm;
        const char *headline, *tempo;
    };
    for (const auto& c : {Case{0, 128.0, "QUORVANE \xc2\xb7 VECTOR", "128 BPM"},
                          Case{3, 20.0, "QUORVANE \xc2\xb7 LOOP VITALS", "40 BPM"},
                          Case{7, 400.0, "QUORVANE \xc2\xb7 VU", "300 BPM"}})
    {
        FrameRenderer renderer({}, "maker.example");
        renderer.style = c.style;
        const auto analysis = analysisAt(c.bpm);
        const auto layout = renderer.layoutOverlay(analysis.beatSeconds);
        const auto& colours = paletteOfStyle(c.style);

        // Headline, tempo, handle, site and tag line are the least this layout holds. Reading the
        // last two from the back keeps optional lines in between from shifting them.
        ASSERT_GE(layout.texts.size(), 5u);
        const auto& headline = layout.texts[0];
        EXPECT_EQ(headline.text, juce::String(juce::CharPointer_UTF8(c.headline)));
        EXPECT_EQ(headline.size, 28.0f);
        EXPECT_EQ(headline.extraKerning, 4.0f);
        EXPECT_EQ(juce::Point<float>(headline.x, headline.y), juce::Point<float>(60.0f, 110.0f));
        EXPECT_EQ(headline.fill, colours.accent);
        EXPECT_EQ(headline.justification, juce::Justification(juce::Justification::left));

        const auto& tempo = layout.texts[1];
        EXPECT_EQ(tempo.text, c.tempo);
        EXPECT_EQ(juce::Point<float>(tempo.x, tempo.y), juce::Point<float>(1020.0f, 110.0f));
        EXPECT_EQ(tempo.fill, colours.label);
        EXPECT_EQ(tempo.justification, juce::Justification(juce::Justification::right));

        const auto& site = layout.texts[layout.texts.size() - 2];
        EXPECT_EQ(site.text, "maker.example");
        EXPECT_EQ(site.size, 40.0f);
        EXPECT_EQ(juce::Point<float>(site.x, site.y), juce::Point<float>(540.0f, 1760.0f));
        EXPECT_EQ(site.fill, colours.accent);
        EXPECT_EQ(site.justification, juce::Justification(juce::Justification::horizontallyCentred));

        const auto& tag = layout.texts.back();
        EXPECT_EQ(tag.text,
                  juce::String(juce::CharPointer_UTF8("FLIPPED WITH QUORVANE \xc2\xb7 FREE PLUGIN")));
        EXPECT_EQ(tag.size, 24.0f);
        EXPECT_EQ(tag.extraKerning, 4.0f);
        EXPECT_EQ(juce::Point<float>(tag.x, tag.y), juce::Point<float>(540.0f, 1822.0f));
        EXPECT_EQ(tag.fill, colours.highlight);
    }

    FrameRenderer noSite;
    const auto layout = noSite.layoutOverlay(0.5);
    EXPECT_EQ(findText(layout, "maker"), nullptr);
    EXPECT_TRUE(layout.texts.back().text.startsWith("FLIPPED"));
}

// Outer spaces and the @ signs at the start are dropped, then a single @ is put in front. If
// nothing remains the placeholder appears, while an @ further in is kept.
TEST(FrameOverlay, HandleTextAndSize)
{
    struct Case
    {
        const char *typed, *shown;
    };
    for (const auto& c : {Case{"", "@yourname"}, Case{"   ", "@yourname"}, Case{"@@name", "@name"},
                          Case{"  bob  ", "@bob"}, Case{"@", "@yourname"}, Case{"a@b", "@a@b"}})
    {
        FrameRenderer renderer;
        renderer.setCaptions({c.typed, {}, {}});
        const auto layout = renderer.layoutOverlay(0.5);
        const auto& handle = layout.texts[2];
        EXPECT_EQ(handle.text, c.shown) << c.typed;
        EXPECT_TRUE(handle.shadowed);
        EXPECT_EQ(handle.size, 100.0f);
        EXPECT_EQ(juce::Point<float>(handle.x, handle.y), juce::Point<float>(60.0f, 230.0f));
        EXPECT_EQ(handle.shadowRadius, 30);
        EXPECT_EQ(handle.fill, paletteOfStyle(0).highlight);
        EXPECT_EQ(handle.shadow, paletteOfStyle(0).accent);
        EXPECT_EQ(handle.justification, juce::Justification(juce::Justification::left));
    }

    // The handle shrinks from 100 in steps of 4 until it fits in 960. The checks pin this from
    // both sides: the distance from 100 is a multiple of 4, the chosen size fits, and one step
    // larger does not.
    FrameRenderer renderer;
    renderer.setCaptions({"averyveryverylongname_for_a_handle", {}, {}});
    const auto medium = renderer.layoutOverlay(0.5).texts[2];
    EXPECT_LT(medium.size, 100.0f);
    EXPECT_GT(medium.size, 48.0f);
    EXPECT_EQ(std::fmod(100.0f - medium.size, 4.0f), 0.0f);
    EXPECT_LE(renderer.getFonts().main(medium.size, 0.0f).getStringWidthFloat(medium.text), 960.0f);
    EXPECT_GT(renderer.getFonts().main(medium.size + 4.0f, 0.0f).getStringWidthFloat(medium.text), 960.0f);

    renderer.setCaptions({juce::String::repeatedString("W", 80), {}, {}});
    EXPECT_EQ(renderer.layoutOverlay(0.5).texts[2].size, 48.0f);
}

TEST(FrameOverlay, TitleIsShortenedWithAnEllipsis)
{
    const juce::String ellipsis = juce::String::charToString((juce::juce_wchar)0x2026);
    FrameRenderer renderer;
    renderer.setCaptions({{}, "short title", {}});
    auto title = renderer.layoutOverlay(0.5).texts[3];
    EXPECT_EQ(title.text, "SHORT TITLE");
    EXPECT_EQ(title.size, 36.0f);
    EXPECT_EQ(title.extraKerning, 2.0f);
    EXPECT_EQ(juce::Point<float>(title.x, title.y), juce::Point<float>(60.0f, 300.0f));
    EXPECT_EQ(title.fill, paletteOfStyle(0).label);

    // The repeated title has 132 characters, the last one a space. It is cut two characters at a
    // time, so an even number must be missing; trimming that space first would leave 131 and break
    // the parity check.
    const auto longTitle = juce::String::repeatedString("wide title ", 12);
    renderer.setCaptions({{}, longTitle, {}});
    title = renderer.layoutOverlay(0.5).texts[3];
    ASSERT_TRUE(title.text.endsWith(ellipsis));
    const auto kept = title.text.dropLastCharacters(1);
    EXPECT_TRUE(longTitle.toUpperCase().startsWith(kept));
    EXPECT_EQ((longTitle.length() - kept.length()) % 2, 0);
    // The width is measured without the ellipsis but with the title's kerning of 2: the kept text
    // fits, and two more characters would not.
    const auto font = renderer.getFonts().main(36.0f, 2.0f);
    EXPECT_LE(font.getStringWidthFloat(kept), 960.0f);
    EXPECT_GT(font.getStringWidthFloat(longTitle.toUpperCase().substring(0, kept.length() + 2)), 960.0f);

    renderer.setCaptions({{}, "abcd", {}});
    EXPECT_EQ(renderer.layoutOverlay(0.5).texts[3].text, "ABCD");

    renderer.setCaptions({{}, {}, {}});
    const auto layout = renderer.layoutOverlay(0.5);
    EXPECT_EQ(layout.textsBeforeFrame, 3u); // no title line
}

// The caption shrinks from 86 in steps of 6 while it wraps to more than two lines, down to 44,
// which is seven steps. At that floor up to three lines stay and the rest of the text is dropped.
TEST(FrameOverlay, CaptionShrinksWrapsAndKeepsThreeLines)
{
    struct Case
    {
        juce::String caption;
        float size;
        int lines;
    };
    const auto longCaption = juce::String::repeatedString("SOMETHING LOUD ", 30);
    for (const auto& c : {Case{"  drop it  ", 86.0f, 1}, Case{longCaption, 44.0f, 3}})
    {
        FrameRenderer renderer;
        renderer.setCaptions({{}, {}, c.caption});
        const auto layout = renderer.layoutOverlay(0.5);
        std::vector<OverlayText> lines;
        for (const auto& t : layout.texts)
            if (t.captionFace)
                lines.push_back(t);
        ASSERT_EQ((int)lines.size(), c.lines) << c.caption;
        const float n = (float)lines.size();
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].size, c.size);
            EXPECT_EQ(lines[i].x, 540.0f);
            // The block moves up by 0.55 of the size for each extra line, and lines stand 1.08
            // sizes apart. Three lines at size 44 start at 1490 - 48.4 = 1441.6 and follow at
            // 1489.12 and 1536.64; a single line sits on 1490.
            EXPECT_FLOAT_EQ(lines[i].y, 1490.0f - (n - 1.0f) * c.size * 0.55f + (float)i * c.size * 1.08f);
            EXPECT_TRUE(lines[i].shadowed);
            EXPECT_EQ(lines[i].shadowRadius, 24);
            EXPECT_EQ(lines[i].justification, juce::Justification(juce::Justification::horizontallyCentred));
        }
        EXPECT_EQ(lines[0].text, c.caption.trim().toUpperCase().substring(0, lines[0].text.length()));
    }

    // Two lines at the largest size that fits.
    FrameRenderer renderer;
    renderer.setCaptions({{}, {}, "turn it up and flip the whole thing"});
    const auto layout = renderer.layoutOverlay(0.5);
    std::vector<OverlayText> lines;
    for (const auto& t : layout.texts)
        if (t.captionFace)
            lines.push_back(t);
    ASSERT_EQ(lines.size(), 2u);
    const auto font = renderer.getFonts().caption(lines[0].size, 0.0f);
    EXPECT_LE(font.getStringWidthFloat(lines[0].text), 960.0f);
    // At 86 there is no larger size to compare with. Below it, one step up must wrap to more than
    // two lines, or the caption was shrunk further than it needed to be.
    if (lines[0].size < 86.0f)
    {
        const auto bigger = renderer.getFonts().caption(lines[0].size + 6.0f, 0.0f);
        EXPECT_GT(FrameRenderer::wrapCaption("TURN IT UP AND FLIP THE WHOLE THING", bigger, 960.0f).size(),
                  2);
    }
}

// Runs of spaces inside a line survive. A word wider than the limit is neither split nor dropped
// but gets a line of its own, between the words around it. Empty text gives no lines at all, not
// one empty line.
TEST(FrameOverlay, WrappingKeepsSpacesAndWideWords)
{
    const auto font = FrameFonts{}.caption(50.0f, 0.0f);
    const auto lines = FrameRenderer::wrapCaption("A  B", font, 960.0f);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "A  B");

    const auto wide = juce::String::repeatedString("W", 60);
    const auto split = FrameRenderer::wrapCaption("GO " + wide + " NOW", font, 960.0f);
    ASSERT_EQ(split.size(), 3);
    EXPECT_EQ(split[0], "GO");
    EXPECT_EQ(split[1], wide);
    EXPECT_EQ(split[2], "NOW");
    EXPECT_TRUE(FrameRenderer::wrapCaption("", font, 960.0f).isEmpty());
}

TEST(FrameRender, LayersInOrder)
{
    WhitePainterRenderer renderer;
    auto empty = analysisAt(120.0, 0);
    auto sound = analysisAt(120.0, 4800);
    const auto& colours = paletteOfStyle(0);

    const auto bare = renderFrame(renderer, empty, 0.0, -1.0f);
    EXPECT_EQ(renderer.calls, 0);                         // no painter without sound
    EXPECT_EQ(bare.getPixelAt(5, 5), colours.background); // the overlay outside the square
    EXPECT_EQ(bare.getPixelAt(57, 800), colours.dim);     // the frame border around it
    // Background gradient, darker by the scan line on rows 0 and 1 of each 4.
    EXPECT_LT(brightness(bare, 540, 802), brightness(bare, 540, 800));
    EXPECT_GT(brightness(bare, 540, 800), brightness(bare, 540 + 470, 800) + 0); // vignette at the edge

    const auto painted = renderFrame(renderer, sound, 0.0, -1.0f);
    EXPECT_EQ(renderer.calls, 1);
    EXPECT_EQ(renderer.lastArea, visualArea);
    EXPECT_EQ(brightness(painted, 540, 832), 3 * 255);             // centre: inside the clear vignette core
    // The scan line rows count from the top of the square, not of the frame: rows 800 and 832
    // divide evenly by 4 and stay clear, while 802 and 830 leave 2 and come out dark. A scan line
    // takes 71 off white, giving 184 per channel and 552 in sum.
    EXPECT_NEAR(brightness(painted, 540, 830), 3 * (255 - 71), 6); // scan line over the painter
    EXPECT_LT(brightness(painted, 1000, 832), 3 * 230);            // vignette over the painter near the edge
    EXPECT_EQ(painted.getPixelAt(62, 352).getAlpha(), 255);
    EXPECT_EQ(painted.getPixelAt(62, 352),
              bare.getPixelAt(62, 352)); // outside the rounded corner: overlay only
    EXPECT_EQ(painted.getPixelAt(5, 1500), colours.background);
}

// The frame number is the time at 30 frames a second, and the flash falls where its remainder by 7
// is 3. So 0.1 s is frame 3 and flashes, 2/30 s is frame 2 and does not, and 10/30 s is frame 10,
// again with remainder 3. A flash lowers white from a sum of 765 to 726.
TEST(FrameRender, FlashOnFrameThreeOfSeven)
{
    WhitePainterRenderer renderer;
    auto sound = analysisAt(120.0, 48000);
    struct Case
    {
        double t;
        bool flash;
    };
    for (const auto& c :
         {Case{0.0, false}, Case{0.1, true}, Case{2.0 / 30.0, false}, Case{10.0 / 30.0, true}})
    {
        const auto frame = renderFrame(renderer, sound, c.t, -1.0f);
        EXPECT_EQ(brightness(frame, 540, 832), c.flash ? 3 * 242 : 3 * 255) << c.t;
        EXPECT_DOUBLE_EQ(renderer.lastT, c.t);
    }
}

// Progress -1 draws no bar, 0.5 fills the left half and 1.5 is held at full width. Hence x 300 is
// filled at one half while 800 is not, and both 300 and 900 are filled at 1.5.
TEST(FrameRender, ProgressBarUnderTheSquare)
{
    WhitePainterRenderer renderer;
    auto sound = analysisAt(120.0, 4800);
    const auto none = renderFrame(renderer, sound, 0.0, -1.0f);
    const auto half = renderFrame(renderer, sound, 0.0, 0.5f);
    const auto over = renderFrame(renderer, sound, 0.0, 1.5f);
    const auto accent = paletteOfStyle(0).accent;
    const int y = 1307; // square bottom 1310, bar 6 high
    auto nearAccent = [&](const juce::Image& img, int x)
    {
        const auto c = img.getPixelAt(x, y);
        // The accent's green is 255, the same as white's, so green alone could not tell the bar
        // from a white painter. The red limit does that, as the accent's red is 61.
        return std::abs((int)c.getGreen() - (int)accent.getGreen()) < 60 && c.getRed() < 150;
    };
    EXPECT_FALSE(nearAccent(none, 300));
    EXPECT_TRUE(nearAccent(half, 300));
    EXPECT_FALSE(nearAccent(half, 800));
    EXPECT_TRUE(nearAccent(over, 300));
    EXPECT_TRUE(nearAccent(over, 900));
    // The bar covers rows 1304 to 1309, so row 1302 must look the same with and without it.
    EXPECT_EQ(half.getPixelAt(300, 1302), none.getPixelAt(300, 1302));
}

// The overlay is kept between frames, so its pixel data is compared by address and not by content.
// A new time, a new progress or resetState must leave it in place; new captions, tempo or scale
// must each replace it.
TEST(FrameRender, OverlayIsRebuiltOnlyForCaptionsScaleOrTempo)
{
    FrameRenderer renderer;
    auto at120 = analysisAt(120.0);
    auto at128 = analysisAt(128.0);
    auto overlayPixels = [&]
    { return renderer.getOverlay().isValid() ? renderer.getOverlay().getPixelData() : nullptr; };

    renderFrame(renderer, at120, 0.0, 0.0f);
    const auto* first = overlayPixels();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(renderer.overlayDirty);
    renderFrame(renderer, at120, 1.0, 0.5f);
    renderer.resetState();
    renderFrame(renderer, at120, 2.0, 0.7f);
    EXPECT_EQ(overlayPixels(), first);

    renderer.setCaptions({"someone", "title", "caption"});
    renderFrame(renderer, at120, 2.0, 0.7f);
    const auto* second = overlayPixels();
    EXPECT_NE(second, first);

    renderFrame(renderer, at128, 2.0, 0.7f);
    const auto* third = overlayPixels();
    EXPECT_NE(third, second);
    EXPECT_DOUBLE_EQ(renderer.overlayBeatSeconds, 0.46875);

    renderFrame(renderer, at128, 2.0, 0.7f, 0.25f);
    EXPECT_NE(overlayPixels(), third);
    EXPECT_EQ(renderer.getOverlay().getWidth(), 270);
    EXPECT_EQ(renderer.getOverlay().getHeight(), 480);
    EXPECT_FLOAT_EQ(renderer.overlayScale, 0.25f);
}

// Without samples no painter runs, and the boxes lie outside the square, where a pixel that
// differs from the background belongs to a text or its shadow. Each box surrounds a baseline of
// the layout: the headline at 110 is looked for in rows 88 to 113.
TEST(FrameRender, OverlayDrawsItsTextsWhereLaidOut)
{
    FrameRenderer renderer({}, "maker.example");
    renderer.setCaptions({"handle", "title", "caption"});
    auto analysis = analysisAt(120.0);
    const auto frame = renderFrame(renderer, analysis, 0.0, -1.0f);
    const auto& colours = paletteOfStyle(0);
    auto inkIn = [&](juce::Rectangle<int> box)
    {
        int differing = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                differing += frame.getPixelAt(x, y) != colours.background ? 1 : 0;
        return differing;
    };
    EXPECT_GT(inkIn({60, 88, 300, 26}), 50);     // headline
    EXPECT_GT(inkIn({880, 88, 140, 26}), 50);    // tempo, right-aligned at 1020
    EXPECT_GT(inkIn({60, 150, 300, 90}), 500);   // handle
    EXPECT_GT(inkIn({60, 272, 150, 32}), 50);    // title
    EXPECT_GT(inkIn({300, 1420, 480, 90}), 500); // caption, centred
    EXPECT_GT(inkIn({380, 1728, 320, 36}), 50);  // maker's address
    EXPECT_GT(inkIn({300, 1802, 480, 24}), 50);  // tag line
    EXPECT_EQ(inkIn({0, 1860, 1080, 60}), 0);
    EXPECT_EQ(inkIn({0, 0, 1080, 60}), 0);
}

TEST(FrameRender, DrawingIntoTheCanvasMatchesDrawingThroughGraphics)
{
    auto sound = analysisAt(120.0, 48000);
    WhitePainterRenderer throughGraphics, intoCanvas;
    for (auto* r : {&throughGraphics, &intoCanvas})
    {
        r->style = 5;
        r->setCaptions({"someone", "title", "a caption"});
    }
    // The canvas starts uncleared and serves three frames, so renderInto has to overwrite it
    // completely; leftovers of the frame before would show up as differences. The times include
    // the flash at 0.1 s and a frame without a bar.
    juce::Image canvas(juce::Image::ARGB, frameWidth, frameHeight, false, juce::SoftwareImageType());
    for (const auto& [t, progress] : {std::pair{0.0, 0.0f}, std::pair{0.1, 0.4f}, std::pair{1.0, -1.0f}})
    {
        const auto expected = renderFrame(throughGraphics, sound, t, progress);
        intoCanvas.renderInto(canvas, sound, t, progress);
        int worst = 0;
        for (int y = 0; y < frameHeight; y += 3)
            for (int x = 0; x < frameWidth; x += 3)
            {
                const auto a = expected.getPixelAt(x, y), b = canvas.getPixelAt(x, y);
                worst =
                    std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                              std::abs(a.getBlue() - b.getBlue())});
            }
        EXPECT_LE(worst, 1) << t;
    }
    EXPECT_EQ(intoCanvas.calls, 3);
}

// The minima start past the image and the maxima at -1, so the first ink pixel sets all four
// sides, and a maxX still at -1 means no ink and an empty result. The maxima are inclusive, hence
// the + 1 in width and height.
juce::Rectangle<int> inkBounds(const juce::Image& image)
{
    int minX = image.getWidth(), maxX = -1, minY = image.getHeight(), maxY = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
            {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    return maxX < 0 ? juce::Rectangle<int>()
                    : juce::Rectangle<int>(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

TEST(FrameText, TextLineSitsWhereSingleLineTextDoes)
{
    const auto font = FrameFonts{}.main(28.0f, 4.0f);
    // Each case at its own baseline: JUCE 7.0.5 caches single-line layouts without their justification.
    int baseline = 50;
    for (const auto justification :
         {juce::Justification::left, juce::Justification::right, juce::Justification::horizontallyCentred})
    {
        ++baseline;
        juce::Image ours(juce::Image::ARGB, 600, 100, true), juces(juce::Image::ARGB, 600, 100, true);
        {
            juce::Graphics g(ours);
            // The fractions stay below half a pixel, so the position rounds to the whole numbers
            // given to JUCE below, and the edges may differ by one pixel at most.
            drawTextLine(g, "128 BPM", 300.4f, (float)baseline + 0.2f, font, juce::Colours::white,
                         justification);
        }
        {
            juce::Graphics g(juces);
            g.setFont(font);
            g.setColour(juce::Colours::white);
            g.drawSingleLineText("128 BPM", 300, baseline, justification);
        }
        const auto a = inkBounds(ours), b = inkBounds(juces);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_NEAR(a.getX(), b.getX(), 1) << (int)justification;
        EXPECT_NEAR(a.getRight(), b.getRight(), 1) << (int)justification;
        EXPECT_NEAR(a.getY(), b.getY(), 1) << (int)justification;
        EXPECT_NEAR(a.getBottom(), b.getBottom(), 1) << (int)justification;
    }
}

TEST(FrameText, ShadowedTextCentresItsInk)
{
    juce::Image image(juce::Image::ARGB, 600, 200, true);
    {
        juce::Graphics g(image);
        // Shadow radius 0 leaves no blur that could widen the ink. This matters because pure red
        // has full brightness too and would pass the test below.
        drawShadowedText(g, "HELLO", 300.0f, 120.0f, FrameFonts{}.caption(60.0f, 0.0f), juce::Colours::white,
                         juce::Colours::red, 0, true);
    }
    int minX = 600, maxX = -1, minY = 200, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 600; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
            {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 300.0, 6.0);
    const auto font = FrameFonts{}.caption(60.0f, 0.0f);
    // 120 is the baseline, not the middle. The line box begins one ascent above it, and the ink
    // has to be centred half a font height below that top edge.
    EXPECT_NEAR((minY + maxY) / 2.0, 120.0 - font.getAscent() + font.getHeight() / 2.0, 2.0);
}

// One cache serves all cases in turn, so a shadow wrongly reused from an earlier text or scale
// would show up as a different picture. Both passes have to equal drawing without a cache.
TEST(FrameText, KeptShadowDrawsTheSamePixels)
{
    struct Case
    {
        const char* text;
        float scale;
        juce::Rectangle<float> clip;
    };
    // Export and preview scales, a changed text, and a clip that cuts into the shadow (nothing is kept).
    const Case cases[] = {{"120", 1.0f, {0, 0, 600, 300}},
                          {"120", 439.0f / 1080.0f, {0, 0, 600, 300}},
                          {"97", 878.0f / 1080.0f, {0, 0, 600, 300}},
                          {"97", 878.0f / 1080.0f, {40, 0, 560, 300}},
                          {"120", 1.0f, {0, 0, 260, 300}}};
    const auto font = FrameFonts{}.caption(150.0f, 0.0f);
    auto draw = [&](const Case& c, ShadowCache* cache)
    {
        juce::Image image(juce::Image::ARGB, 600, 300, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(c.scale));
        // The clip comes after the transform, so it is in unscaled units: at 878/1080 a left edge
        // of 40 lands near pixel 32.5.
        g.reduceClipRegion(c.clip.toNearestInt());
        g.fillAll(juce::Colour(0xff101820));
        drawShadowedText(g, c.text, 120.0f, 200.0f, font, juce::Colours::white, hotColour, 26, false, cache);
        return image;
    };
    ShadowCache cache;
    for (const auto& c : cases)
        for (int pass = 0; pass < 2; ++pass) // the second pass draws the kept shadow
            EXPECT_TRUE(test::sameImage(draw(c, &cache), draw(c, nullptr)))
                << c.text << " at " << c.scale << ", clip " << c.clip.toString() << ", pass " << pass;
    EXPECT_TRUE(cache.shadow.isValid());
}

// Below one half the curve is 4x³, so 0.25 gives 4 * 0.015625 = 0.0625. The upper half mirrors it
// as 1 - 4(1 - x)³, so 0.75 gives 0.9375. Input outside 0 to 1 is held at the ends.
TEST(FrameText, EaseInOutCubic)
{
    struct Case
    {
        float x, y;
    };
    for (const auto& c : {Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.25f, 0.0625f}, Case{0.5f, 0.5f},
                          Case{0.75f, 0.9375f}, Case{1.0f, 1.0f}, Case{2.0f, 1.0f}})
        EXPECT_FLOAT_EQ(easeInOutCubic(c.x), c.y) << c.x;
}

} // namespace
} // namespace quorvane::viz
