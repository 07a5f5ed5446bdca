/*
 * Paints real JUCE controls with the look of each theme and checks the pixels, fonts and sizes
 * that come out. Most tests apply a theme, make its look, paint one control off screen and compare
 * with the palette, with another state of the control or with the plain LookAndFeel_V4. The theme
 * has to be applied first, as the expected colours, and in the DAW look also the style, depend on
 * it. Many images are saved as artefacts for viewing, but the checks do not read them back. Only
 * the focus test at the end needs a real window.
 */
#include "visuals/ThemeLookAndFeels.h"
#include "CubeViewFixture.h"
#include "LookChecks.h"
#include "platform/ui/FontOptions.h"
#include "support/MessagePump.h"
#include "visuals/ThemeFonts.h"

#include <memory>

namespace quorvane
{
namespace
{

using test::identicalPixels;
using test::paintWith;
using test::saveArtefact;

// Pairs a theme with the look that belongs to it, for the tests that run over all looks.
struct LookCase
{
    const char* name;
    int theme;
    // A factory, so that each pass makes a new look after its theme is applied. A look that reads
    // the palette when it is constructed then gets the right colours.
    std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
};

// SLATE and SESSION share one class, which tells them apart by the theme in force.
const LookCase looks[] = {
    {"vector", themeVector, [] { return std::make_unique<VectorLookAndFeel>(); }},
    {"retro", themeRetro, [] { return std::make_unique<RetroLookAndFeel>(); }},
    {"sketch", themeSketch, [] { return std::make_unique<SketchLookAndFeel>(); }},
    {"slate", themeSlate, [] { return std::make_unique<DawLookAndFeel>(); }},
    {"session", themeSession, [] { return std::make_unique<DawLookAndFeel>(); }},
};

// Makes a slider without a text box, so the whole area belongs to the track or knob. The range is
// 0 to 1, which makes the value the filled share: 0.6 is 60 percent of the way.
std::unique_ptr<juce::Slider> slider(juce::Slider::SliderStyle style, int w, int h, double value)
{
    auto s = std::make_unique<juce::Slider>(style, juce::Slider::NoTextBox);
    s->setRange(0.0, 1.0);
    s->setValue(value, juce::dontSendNotification);
    s->setSize(w, h);
    return s;
}

TEST(ThemeLooks, HorizontalSlidersShowEachLooksPixels)
{
    for (const auto& c : looks)
        for (const float scale : {1.0f, 2.0f})
        {
            applyThemePalette(c.theme);
            auto look = c.make();
            auto s = slider(juce::Slider::LinearHorizontal, 240, 44, 0.6);
            s->setLookAndFeel(look.get());
            // A slider's layout and thumb size come from its look, so the look is set on the
            // slider while the geometry is measured and taken off again before painting.
            const auto geometry = test::sliderGeometry(*s);
            s->setLookAndFeel(nullptr);
            const auto image = paintWith(*look, *s, scale);
            saveArtefact(image, juce::String("slider-") + c.name + (scale > 1 ? "-x2" : "") + ".png");
            // The expected pixels are worked out from the theme and the measured geometry, so the
            // same signature serves both scales.
            test::expectSignature(image, scale, test::horizontalSliderSignature(c.theme, geometry),
                                  std::string(c.name) + (scale > 1 ? " x2" : ""));
        }
}

// SKETCH hatches the track left of the thumb only; RETRO shows no stripes at the minimum.
TEST(ThemeLooks, FilledPartOfTheTrackEndsAtTheThumb)
{
    applyThemePalette(themeSketch);
    SketchLookAndFeel sketch;
    auto s = slider(juce::Slider::LinearHorizontal, 240, 44, 0.6);
    s->setLookAndFeel(&sketch);
    const auto g = test::sliderGeometry(*s);
    s->setLookAndFeel(nullptr);
    const auto image = paintWith(sketch, *s);
    // Mean ink per column in a band of 9 rows. Dividing by the number of columns makes ranges of
    // different length comparable, as at 0.6 the two sides of the thumb are. The lower limit of 1
    // avoids a division by zero for an empty range.
    const auto inkIn = [&](float from, float to)
    {
        long sum = 0;
        for (int x = juce::roundToInt(from); x < juce::roundToInt(to); ++x)
            for (int y = juce::roundToInt(g.cy - 4); y <= juce::roundToInt(g.cy + 4); ++y)
                sum += image.getPixelAt(x, y).getAlpha();
        return sum / std::max(1, juce::roundToInt(to - from));
    };
    // A ratio and not zero, because the unfilled side may carry some ink of its own. The margins
    // of 6 and 14 pixels keep the track's ends and the thumb out of both ranges.
    EXPECT_GT(inkIn(g.x + 6, g.p - 14), 4 * inkIn(g.p + 14, g.x + g.w - 6));

    applyThemePalette(themeRetro);
    RetroLookAndFeel retro;
    auto atMinimum = slider(juce::Slider::LinearHorizontal, 240, 44, 0.0);
    atMinimum->setLookAndFeel(&retro);
    const auto m = test::sliderGeometry(*atMinimum);
    atMinimum->setLookAndFeel(nullptr);
    const auto empty = paintWith(retro, *atMinimum);
    // Samples every fifth pixel along the track: each has to be the bare well colour, so a stripe
    // showing through would fail.
    for (float x = m.p + 14; x < m.x + m.w - 8; x += 5)
        EXPECT_EQ(empty.getPixelAt(juce::roundToInt(x), juce::roundToInt(m.cy + 3)), uiColour(5)) << x;
}

// Every look leaves vertical sliders to LookAndFeel_V4.
TEST(ThemeLooks, VerticalSlidersAreLookAndFeelV4s)
{
    juce::LookAndFeel_V4 plain;
    for (const auto& c : looks)
    {
        applyThemePalette(c.theme);
        auto look = c.make();
        auto s = slider(juce::Slider::LinearVertical, 40, 200, 0.3);
        // The full images have to match, so a themed look may not alter a colour that a vertical
        // slider uses either.
        EXPECT_TRUE(identicalPixels(paintWith(*look, *s), paintWith(plain, *s))) << c.name;
    }
}

TEST(DawLook, SlateTabRuleAtSixtyFourPixels)
{
    applyThemePalette(themeSlate);
    DawLookAndFeel look;
    const struct
    {
        int width;
        bool lamp;
    } cases[] = {{63, false}, {64, true}, {120, true}};
    for (auto c : cases)
    {
        juce::TextButton button("GO");
        button.setSize(c.width, 30);
        button.setToggleState(true, juce::dontSendNotification);
        const auto image = paintWith(look, button);
        // The face starts 2 pixels inside the button and the lamp's centre is 10 pixels into the
        // face. 15 is half the button's height.
        const auto lampCentre = image.getPixelAt(2 + 10, 15);
        // Checks both directions: at 63 pixels the lamp colour must be missing, from 64 on it must
        // be there.
        EXPECT_EQ(test::near(lampCentre, juce::Colour(0xff8fe04a), 3), c.lamp) << c.width;
        if (!c.lamp) // a tab lights its face in theme colour 0
        {
            // Read near the top of the face, where a lit SLATE face is lightest, so the expected
            // colour is the brightened one.
            EXPECT_TRUE(test::near(image.getPixelAt(c.width / 2, 4), themeColour(0).brighter(0.1f), 12))
                << c.width;
        }
        saveArtefact(image, juce::String("slate-button-") + juce::String(c.width) + ".png");
    }
    // A radio group or the "tab" property make a wide button a tab too.
    juce::TextButton radio("A"), tagged("B");
    radio.setSize(120, 30);
    tagged.setSize(120, 30);
    radio.setRadioGroupId(3);
    tagged.getProperties().set("tab", true);
    // Both buttons are 120 wide, a width that gets a lamp in the cases above, so only the group or
    // the property can make them tabs.
    EXPECT_TRUE(DawLookAndFeel::isTab(radio));
    EXPECT_TRUE(DawLookAndFeel::isTab(tagged));
}

// Gives the painted height in one column. A soft edge row counts only if it is more than half
// opaque.
int opaqueRows(const juce::Image& image, int column)
{
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        rows += image.getPixelAt(column, y).getAlpha() > 128 ? 1 : 0;
    return rows;
}

TEST(DawLook, FacesAreAtMostTwentySixOrTwentyTwoHigh)
{
    DawLookAndFeel look;
    // The button is 60 high, far above either limit, so the limit and not the button decides the
    // height of the face.
    for (const auto& [theme, most] : {std::pair{themeSlate, 26}, std::pair{themeSession, 22}})
    {
        applyThemePalette(theme);
        juce::TextButton button;
        button.setSize(100, 60);
        const auto image = paintWith(look, button);
        EXPECT_LE(opaqueRows(image, 50), most) << theme;
        // One row less is accepted, since a half covered edge row may fall under the threshold of
        // opaqueRows.
        EXPECT_GE(opaqueRows(image, 50), most - 1) << theme;
    }
}

// The SLATE knob collapses below 32 pixels: no cap of negative radius drawn inside out.
TEST(DawLook, SmallSlateKnobsDrawNoCap)
{
    applyThemePalette(themeSlate);
    DawLookAndFeel look;
    const struct
    {
        int size;
        bool cap;
    } cases[] = {{18, false}, {26, false}, {60, true}};
    for (auto c : cases)
    {
        auto s = slider(juce::Slider::RotaryHorizontalVerticalDrag, c.size, c.size, 0.5);
        const auto image = paintWith(look, *s);
        // The pointer (0xffe8eef0) is the only bright bluish part of the knob; the tick dots are white.
        int pointer = 0, most = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
            {
                const auto p = image.getPixelAt(x, y);
                // The pointer's blue is 0xf0 and its red 0xe8, a difference of 8, so it passes the
                // limit of 3. White has a difference of 0 and fails, which keeps the tick dots out
                // of the count.
                pointer +=
                    p.getAlpha() > 128 && p.getBrightness() > 0.7f && p.getBlue() > p.getRed() + 3 ? 1 : 0;
                most = std::max(most, (int)p.getAlpha());
            }
        // The pointer stands for the cap here: at 18 and 26 pixels no such pixel may appear, at 60
        // there must be some.
        EXPECT_EQ(pointer > 0, c.cap) << c.size;
        if (c.size == 18) // nothing left but the faint tick dots
        {
            EXPECT_LT(most, 200);
        }
        saveArtefact(image, juce::String("slate-knob-") + juce::String(c.size) + ".png");
    }
}

// Calls the look's background painter directly, so the hovered and pressed states are passed in
// without any mouse input and no text covers the result. The toggle state is not a parameter: it
// is read from the button.
juce::Image drawnBackground(juce::LookAndFeel_V4& look, juce::TextButton& button, bool down,
                            bool highlighted = false)
{
    return test::drawn(button.getWidth(), button.getHeight(),
                       [&](juce::Graphics& g)
                       { look.drawButtonBackground(g, button, juce::Colours::black, highlighted, down); });
}

TEST(RetroLook, PressedButtonSinksTwoPixelsWithoutShadow)
{
    applyThemePalette(themeRetro);
    RetroLookAndFeel look;
    juce::TextButton button("PLAY");
    button.setSize(100, 40);
    const auto released = drawnBackground(look, button, false);
    const auto pressed = drawnBackground(look, button, true);
    // First row in column 50 that is nearly opaque, which skips soft edges. An image without such
    // a row gives -1, and if both images did, the comparison below would still fail, as -1 is not
    // -1 + 2.
    const auto firstOpaque = [](const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(50, y).getAlpha() > 200)
                return y;
        return -1;
    };
    EXPECT_EQ(firstOpaque(pressed), firstOpaque(released) + 2);
    // Gloss, band and outline move with it.
    for (int y = 6; y < 30; ++y)
        for (int x = 12; x < 88; x += 4)
            ASSERT_EQ(pressed.getPixelAt(x, y + 2), released.getPixelAt(x, y)) << x << "," << y;
}

// Text too wide for its button shrinks, but not below its floor; the RETRO and SKETCH fonts then lose their
// letter spacing.
TEST(ThemeLooks, ButtonTextShrinksToItsFloor)
{
    const juce::String longText("A VERY LONG BUTTON TEXT INDEED");
    const struct
    {
        const char* what;
        int theme;
        std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
        // Font height for a button 30 high when the text fits, the smallest share of it that
        // shrinking may reach, and the kerning while the text fits.
        float fullHeight, floor, fittingKerning;
    } cases[] = {
        {"session", themeSession, [] { return std::make_unique<DawLookAndFeel>(); }, 11.5f, 0.65f, 0.0f},
        {"slate", themeSlate, [] { return std::make_unique<DawLookAndFeel>(); }, 12.0f, 0.65f, 0.0f},
        {"retro", themeRetro, [] { return std::make_unique<RetroLookAndFeel>(); }, 18.0f, 0.6f, 0.04f},
        {"sketch", themeSketch, [] { return std::make_unique<SketchLookAndFeel>(); }, 19.8f, 0.6f, 0.02f},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        auto look = c.make();
        juce::TextButton fits("OK"), tooWide(longText);
        fits.setSize(200, 30);
        tooWide.setSize(60, 30);
        // "OK" has 200 pixels to itself, so this is the unshrunk font.
        const auto full = look->getTextButtonFont(fits, 30);
        EXPECT_NEAR(full.getHeight(), c.fullHeight, 0.01f) << c.what;
        EXPECT_NEAR(full.getExtraKerningFactor(), c.fittingKerning, 1e-6f) << c.what;
        const auto shrunk = look->getTextButtonFont(tooWide, 30);
        // At 60 pixels the long text would need to be smaller still, so the result sits exactly on
        // the floor: 11.5 * 0.65 = 7.475 for SESSION, 18 * 0.6 = 10.8 for RETRO.
        EXPECT_NEAR(shrunk.getHeight(), c.fullHeight * c.floor, 0.01f) << c.what;
        EXPECT_EQ(shrunk.getExtraKerningFactor(), 0.0f) << c.what;
    }
}

TEST(SketchLook, HatchDensityFollowsTheButtonsState)
{
    SketchLookAndFeel look;
    juce::TextButton button("PLAY");
    button.setName("PLAY");
    // Name, text and position feed the seed of the drawn strokes. As they stay the same for the
    // next four drawings, differences between those come from the button's state alone.
    button.setBounds(10, 20, 100, 36);
    // Sums the alpha in the area at least 8 pixels from each edge, so the wobbling outline adds
    // nothing and only the hatching counts.
    const auto ink = [](const juce::Image& image)
    {
        long sum = 0;
        for (int y = 8; y < image.getHeight() - 8; ++y)
            for (int x = 8; x < image.getWidth() - 8; ++x)
                sum += image.getPixelAt(x, y).getAlpha();
        return sum;
    };
    const auto plain = drawnBackground(look, button, false);
    const auto hovered = drawnBackground(look, button, false, true);
    const auto pressed = drawnBackground(look, button, true);
    button.setToggleState(true, juce::dontSendNotification);
    const auto toggled = drawnBackground(look, button, false);
    // Held down and toggled on are drawn alike, stroke for stroke. That can be compared exactly
    // because the strokes are seeded and not random on each call.
    EXPECT_TRUE(identicalPixels(pressed, toggled));
    EXPECT_EQ(ink(plain), 0); // only the outline, which stays near the edge
    EXPECT_GT(ink(hovered), 0);
    // Hovering hatches lightly and pressing densely: more than three times the ink separates the
    // two clearly.
    EXPECT_GT(ink(pressed), 3 * ink(hovered));
    saveArtefact(pressed, "sketch-button-pressed.png");

    // Equal name, text, x, y and width wobble alike whatever the height; new text, new strokes.
    juce::TextButton twin("PLAY");
    twin.setName("PLAY");
    twin.setBounds(10, 20, 100, 50);
    const auto a = test::drawn(
        110, 60, [&](juce::Graphics& g) { look.drawButtonBackground(g, button, {}, false, false); });
    const auto b = test::drawn(
        110, 60, [&](juce::Graphics& g) { look.drawButtonBackground(g, twin, {}, false, false); });
    EXPECT_FALSE(identicalPixels(a, b)); // the outline follows the height
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_EQ(componentSeed(button, button.getButtonText().hashCode()),
              componentSeed(twin, twin.getButtonText().hashCode()));
}

// The halo is the accent at 0.45 for an on button and 0.22 for an off one, where one shifted copy alone
// covers a pixel.
TEST(VectorLook, GlowTextHaloStrength)
{
    applyThemePalette(themeVector);
    // The alpha byte belonging to each strength: 0.45 * 255 = 114.75 gives 115, and 0.22 * 255 =
    // 56.1 gives 56.
    for (const auto& [halo, byte] : {std::pair{0.45f, 115}, std::pair{0.22f, 56}})
    {
        // The strength is copied into h because C++17 does not let a lambda capture a structured
        // binding by its name.
        const auto image = test::drawn(200, 60,
                                       [&, h = halo](juce::Graphics& g)
                                       {
                                           g.setFont(themeFont(48.0f));
                                           drawGlowText(g, "IIII", {10, 0, 180, 60},
                                                        juce::Justification::centredLeft, themeColour(1), h);
                                       });
        int most = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const auto p = image.getPixelAt(x, y);
                // The halo uses theme colour 0 and the letters theme colour 1, so the hue picks
                // out halo pixels. Those with an alpha of 250 or more are left out as solid.
                if (test::near(p.withAlpha((juce::uint8)255), themeColour(0), 4) && p.getAlpha() < 250)
                    most = std::max(most, (int)p.getAlpha());
            }
        EXPECT_NEAR(most, byte, 2) << halo;
    }
}

TEST(VectorLook, DisabledButtonTextIsFainter)
{
    applyThemePalette(themeVector);
    VectorLookAndFeel look;
    juce::TextButton button("MIX");
    button.setSize(120, 30);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    // Reads the button anew on each call, so the same lambda measures the enabled and then the
    // disabled state.
    const auto brightness = [&]
    {
        const auto image =
            test::drawn(120, 30, [&](juce::Graphics& g) { look.drawButtonText(g, button, false, false); });
        double sum = 0;
        // Weighting by alpha makes untouched pixels count as 0, and fainter text lowers the sum
        // whether its colour gets darker or more transparent.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                sum += image.getPixelAt(x, y).getBrightness() * image.getPixelAt(x, y).getFloatAlpha();
        return sum;
    };
    const double enabled = brightness();
    button.setEnabled(false);
    const double disabled = brightness();
    // Without this check, text that is not drawn at all could not be told from a working enabled
    // state.
    EXPECT_GT(enabled, 0.0);
    EXPECT_LT(disabled, 0.8 * enabled);
}

// Slider value boxes get the theme's value font; other labels keep their own.
TEST(ThemeLooks, ValueBoxFonts)
{
    RetroLookAndFeel retro;
    SketchLookAndFeel sketch;
    juce::Slider owner;
    // The heights fit a share of the label, 0.9 for RETRO and 0.95 for SKETCH, with 20 as the
    // upper limit: 20 * 0.9 = 18, 16 * 0.95 = 15.2, while 30 * 0.9 = 27 ends at 20.
    const struct
    {
        juce::LookAndFeel_V4* look;
        int labelHeight;
        float fontHeight;
        const char* face;
    } cases[] = {{&retro, 30, 20.0f, "VT323"},
                 {&retro, 20, 18.0f, "VT323"},
                 {&sketch, 30, 20.0f, "Gochi Hand"},
                 {&sketch, 16, 15.2f, "Gochi Hand"}};
    for (auto c : cases)
    {
        juce::Label valueBox;
        // Being a child of a slider is what marks the label as a value box, so no real slider text
        // box is needed.
        owner.addAndMakeVisible(valueBox);
        valueBox.setSize(60, c.labelHeight);
        const auto font = c.look->getLabelFont(valueBox);
        EXPECT_NEAR(font.getHeight(), c.fontHeight, 0.01f) << c.face << " " << c.labelHeight;
        EXPECT_EQ(font.getTypefaceName(), juce::String(c.face));
        owner.removeChildComponent(&valueBox);

        // No slider as parent: the look must return the label's own 13 pixel font, whatever the
        // label's height.
        juce::Label free;
        free.setFont(juce::Font(13.0f));
        free.setSize(60, c.labelHeight);
        EXPECT_EQ(c.look->getLabelFont(free).getHeight(), 13.0f);
    }
}

// A panel of real controls in each look, at scale 1 and 2: each control draws otherwise than the plain look.
TEST(ThemeLooks, ControlGalleryDrawsInEachLook)
{
    juce::LookAndFeel_V4 plain;
    for (const auto& c : looks)
    {
        applyThemePalette(c.theme);
        auto look = c.make();
        juce::TextButton off("SOLVE"), on("DAILY");
        on.setToggleState(true, juce::dontSendNotification);
        juce::ComboBox combo;
        combo.addItem("STUDIO", 1);
        combo.setSelectedId(1, juce::dontSendNotification);
        juce::TextEditor text;
        text.setText("QUORVANE");
        auto knob = slider(juce::Slider::RotaryHorizontalVerticalDrag, 80, 80, 0.7);
        auto fader = slider(juce::Slider::LinearHorizontal, 200, 44, 0.4);
        // The helper makes sliders without a text box. This one gets its value box back, so the
        // look's label drawing is covered too, and needs 70 pixels of height instead of 44.
        fader->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 20);
        fader->setSize(200, 70);

        juce::Component panel;
        panel.setSize(520, 200);
        int x = 10;
        // Four controls of 110 pixels, 125 apart from x 10, end at 495 and so fit the panel's 520.
        for (juce::Component* w : std::initializer_list<juce::Component*>{&off, &on, &combo, &text})
        {
            panel.addAndMakeVisible(w);
            w->setBounds(x, 10, 110, 32);
            x += 125;
        }
        panel.addAndMakeVisible(*knob);
        knob->setTopLeftPosition(10, 60);
        panel.addAndMakeVisible(*fader);
        fader->setTopLeftPosition(110, 70);

        // The whole panel is painted only to be saved for viewing. The comparison follows below,
        // control by control.
        for (const float scale : {1.0f, 2.0f})
        {
            const auto image = paintWith(*look, panel, scale);
            saveArtefact(image, juce::String("controls-") + c.name + (scale > 1 ? "-x2" : "") + ".png");
        }
        // Painted one at a time: in a picture of the whole panel, one themed control would hide
        // another that still looks plain.
        for (juce::Component* w :
             std::initializer_list<juce::Component*>{&off, &on, &combo, &text, knob.get(), fader.get()})
        {
            const auto themed = paintWith(*look, *w);
            EXPECT_FALSE(identicalPixels(themed, paintWith(plain, *w)))
                << c.name << " " << w->getBounds().toString();
        }
        // Only detaches the controls. They belong to this scope and are destroyed by it.
        panel.removeAllChildren();
    }
}

TEST(ThemeLooks, PopupMenuBackgrounds)
{
    const struct
    {
        const char* name;
        int theme;
        std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
        // Where to read in the 100 by 80 menu. The stripe row uses x 10 because a width of 100
        // gives columns of 20 pixels, so this is inside the first, red one. The edge rows use
        // column 0 or 99.
        juce::Point<int> at;
        // Called after the row's theme is applied, so that palette colours are those of that theme
        // and not of the one before it.
        std::function<juce::Colour()> expected;
    } cases[] = {
        {"vector fill",
         themeVector,
         [] { return std::make_unique<VectorLookAndFeel>(); },
         {50, 40},
         [] { return uiColour(0).overlaidWith(themeColour(0).withAlpha(0.06f)); }},
        {"slate fill",
         themeSlate,
         [] { return std::make_unique<DawLookAndFeel>(); },
         {50, 40},
         [] { return juce::Colour(0xff353d42); }},
        {"slate edge",
         themeSlate,
         [] { return std::make_unique<DawLookAndFeel>(); },
         {0, 40},
         [] { return juce::Colour(0xff15191b); }},
        {"session fill",
         themeSession,
         [] { return std::make_unique<DawLookAndFeel>(); },
         {50, 40},
         [] { return juce::Colour(0xffd6d6d6); }},
        {"session edge",
         themeSession,
         [] { return std::make_unique<DawLookAndFeel>(); },
         {99, 40},
         [] { return juce::Colour(0xff6a6a6a); }},
        {"retro stripe",
         themeRetro,
         [] { return std::make_unique<RetroLookAndFeel>(); },
         {10, 3},
         [] { return juce::Colour(0xffc41e3a); }},
        {"retro fill",
         themeRetro,
         [] { return std::make_unique<RetroLookAndFeel>(); },
         {50, 40},
         [] { return uiColour(1); }},
        {"retro edge",
         themeRetro,
         [] { return std::make_unique<RetroLookAndFeel>(); },
         {0, 40},
         [] { return juce::Colours::black; }},
        {"sketch paper",
         themeSketch,
         [] { return std::make_unique<SketchLookAndFeel>(); },
         {50, 40},
         [] { return sketchPaperColour; }},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        auto look = c.make();
        // The look paints into an image of exactly the menu's size, so no popup window has to be
        // opened.
        const auto image =
            test::drawn(100, 80, [&](juce::Graphics& g) { look->drawPopupMenuBackground(g, 100, 80); });
        EXPECT_TRUE(test::near(image.getPixelAt(c.at.x, c.at.y), c.expected(), 1))
            << c.name << ": " << image.getPixelAt(c.at.x, c.at.y).toDisplayString(true);
    }
}

} // namespace
} // namespace quorvane

namespace quorvane
{
namespace
{

// The focus outline needs real keyboard focus, so a window: skipped without a display.
TEST(ThemeLooks, TextEditorFocusOutlines)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    juce::Component window;
    juce::TextEditor editor;
    window.setSize(200, 60);
    window.addAndMakeVisible(editor);
    editor.setBounds(10, 10, 120, 30);
    // Keyboard focus is given only to components on the desktop, so an off-screen image would not
    // do here.
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    // The window system may grant focus late, so the request is repeated while messages are
    // handled, until it succeeds or the time runs out. Some displays give no focus at all, and
    // then the test is skipped and not failed.
    const bool focused = test::pumpMessagesUntil(
        [&]
        {
            editor.grabKeyboardFocus();
            return editor.hasKeyboardFocus(true);
        },
        2000);
    if (!focused)
        GTEST_SKIP() << "the display gives no keyboard focus";

    const struct
    {
        const char* name;
        int theme;
        std::function<std::unique_ptr<juce::LookAndFeel_V4>()> make;
        // Used for RETRO only. The other rows leave it empty, since their colours come from the
        // palette and can be read only after the theme is applied, which the loop does.
        juce::Colour withFocus;
        // Alpha at the outline without focus: 0 where the look outlines only a focused editor, 255
        // for RETRO, which still paints an opaque pixel there.
        int withoutFocusAlpha;
    } cases[] = {
        {"vector", themeVector, [] { return std::make_unique<VectorLookAndFeel>(); }, {}, 0},
        {"slate", themeSlate, [] { return std::make_unique<DawLookAndFeel>(); }, {}, 0},
        {"session", themeSession, [] { return std::make_unique<DawLookAndFeel>(); }, {}, 0},
        {"retro", themeRetro, [] { return std::make_unique<RetroLookAndFeel>(); }, juce::Colour(0xffffd500),
         255},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        auto look = c.make();
        const auto expected = c.theme == themeVector    ? themeColour(0).withAlpha(0.85f)
                              : c.theme == themeSlate   ? themeColour(0)
                              : c.theme == themeSession ? themeColour(1)
                                                        : c.withFocus;
        // Draws the outline for the editor's focus at the moment of the call, so the same lambda
        // gives the picture with and without focus.
        const auto outline = [&] {
            return test::drawn(120, 30,
                               [&](juce::Graphics& g) { look->drawTextEditorOutline(g, 120, 30, editor); });
        };
        const auto with = outline();
        // The DAW outlines are read in the outermost column, those of VECTOR and RETRO one pixel
        // further in.
        EXPECT_TRUE(test::near(with.getPixelAt(c.theme == themeRetro || c.theme == themeVector ? 1 : 0, 15),
                               expected, 3))
            << c.name << ": " << with.getPixelAt(1, 15).toDisplayString(true);
        window.grabKeyboardFocus();
        // A component that does not want focus passes the request on to a child, which here would
        // be the editor again. Only after this call can the window take the focus itself, so the
        // loop below asks once more.
        window.setWantsKeyboardFocus(true);
        test::pumpMessagesUntil(
            [&]
            {
                window.grabKeyboardFocus();
                return !editor.hasKeyboardFocus(true);
            },
            1000);
        const auto without = outline();
        EXPECT_EQ(without.getPixelAt(1, 15).getAlpha(), c.withoutFocusAlpha) << c.name;
        // Gives the focus back, because the next pass begins with the focused drawing.
        test::pumpMessagesUntil(
            [&]
            {
                editor.grabKeyboardFocus();
                return editor.hasKeyboardFocus(true);
            },
            1000);
    }
    window.removeFromDesktop();
}

} // namespace
} // namespace quorvane
