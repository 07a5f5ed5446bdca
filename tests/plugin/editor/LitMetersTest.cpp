#include "EditorFixture.h"
#include "plugin/visuals/CubeViewFixture.h"

namespace quorvane::test
{
namespace
{

// Presses at `down`, then drags through the given points, as JUCE delivers them to the meters.
void drag(LitMeters& m, juce::Point<float> down, std::initializer_list<juce::Point<float>> path = {})
{
    m.mouseDown(mouseEvent(m, down, down, false));
    for (auto at : path)
        m.mouseDrag(mouseEvent(m, at, down, true));
}

TEST_F(EditorTest, DraggingABarSetsItsLevelThroughTheCommandQueue)
{
    auto& e = open();
    auto& m = e.litMeters;
    ASSERT_EQ(m.getBounds().getWidth(), 412);
    ASSERT_EQ(m.getBounds().getHeight(), 442);
    const auto l = m.layout();
    EXPECT_FLOAT_EQ(l.barsTop, 60.0f);
    EXPECT_FLOAT_EQ(l.labelH, 70.0f); // bars narrower than 56 px: vertical labels
    EXPECT_FLOAT_EQ(l.barH, 442.0f - 60.0f - 70.0f);

    const float barW = 412.0f / 10.0f;
    const struct
    {
        float y;
        bool on;
        int amount;
    } cases[] = {
        {60.0f, true, 100}, {216.0f, true, 50}, {372.0f, false, 1}, {440.0f, false, 1}, {10.0f, true, 100}};
    for (const auto& c : cases)
    {
        drag(m, {barW * 2.5f, c.y});
        EXPECT_EQ(m.dragBar, 2);
        EXPECT_EQ(m.cubeFxConfig.slots[2].on, c.on) << c.y; // the own copy follows at once
        EXPECT_EQ(m.cubeFxConfig.slots[2].amount, c.amount) << c.y;
        ticks(1); // no audio: the editor's idle service runs the command
        const auto s = snapshot();
        EXPECT_EQ(s.cubeFxConfig.slots[2].on, c.on) << c.y;
        EXPECT_EQ(s.cubeFxConfig.slots[2].amount, c.amount) << c.y;
        EXPECT_STREQ(s.cubeFxConfig.code, "CUSTOM");
    }
}

TEST_F(EditorTest, ADragKeepsEditingTheBarItStartedOn)
{
    auto& e = open();
    auto& m = e.litMeters;
    const float barW = (float)m.getWidth() / 10.0f;
    drag(m, {barW * 3.5f, 300.0f}, {{barW * 4.5f, 250.0f}, {barW * 5.5f, 216.0f}});
    EXPECT_EQ(m.dragBar, 3);
    ticks(1);
    EXPECT_EQ(snapshot().cubeFxConfig.slots[3].amount, 50);
    EXPECT_FALSE(snapshot().cubeFxConfig.slots[5].on && snapshot().cubeFxConfig.slots[5].amount == 50);
}

TEST_F(EditorTest, MoreFxBarsSendTheirOwnIndicesAndNameTheLead)
{
    auto& e = open();
    setParameter("fxMode", 8);
    ticks(2);
    auto& m = e.litMeters;
    ASSERT_TRUE(m.moreFx);
    const float barW = (float)m.getWidth() / 19.0f;
    drag(m, {barW * 18.5f, 216.0f});
    EXPECT_EQ(m.dragBar, 18);
    EXPECT_EQ(m.moreFxConfig.slots[18].amount, 50);
    ticks(1);
    EXPECT_EQ(snapshot().moreFxConfig.slots[18].amount, 50);
    EXPECT_TRUE(snapshot().moreFxConfig.slots[18].on);

    // The MORE FX line with no lead.
    m.moreFxConfig.lead = -1;
    juce::Image image(juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
    {
        juce::Graphics g(image);
        m.paint(g);
    }
    saveArtefact(image, "lit-meters-more-fx.png");
    // The line is drawn in theme colour 2 where the chips would be.
    int accent = 0;
    for (int y = 23; y < 51; ++y)
        for (int x = 0; x < 200; ++x)
            accent += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(accent, 50);
}

TEST_F(EditorTest, ADragOnMetersTooShortForBarsSendsNothing)
{
    auto& e = open();
    auto& m = e.litMeters;
    for (int height : {70, 78, 130})
    {
        m.setSize(412, height); // vertical labels: no bar area below 131 px
        const auto before = snapshot().cubeFxConfig.slots[1];
        drag(m, {60.0f, 40.0f}, {{60.0f, 65.0f}});
        ticks(1);
        const auto after = snapshot().cubeFxConfig.slots[1];
        EXPECT_EQ(after.on, before.on) << height;
        EXPECT_EQ(after.amount, before.amount) << height;
        EXPECT_EQ(m.cubeFxConfig.slots[1].amount, before.amount) << height;
    }
    m.setSize(560, 70); // wide bars, 18-px band: no bar area below 79 px either
    drag(m, {60.0f, 40.0f});
    ticks(1);
    EXPECT_STRNE(snapshot().cubeFxConfig.code, "CUSTOM");
}

TEST_F(EditorTest, MetersTakeEachThemesLook)
{
    auto& e = open();
    auto& m = e.litMeters;
    for (int i = 0; i < 10; ++i)
    {
        m.cubeFxConfig.slots[i] = {i % 3 != 2, 10 * (i + 1)};
        m.modeLayerConfig.stages[i] = i % 2 == 0;
    }
    for (int theme : {0, 4, 5, 6, 9, 10})
    {
        applyThemePalette(theme);
        e.applyTheme();
        juce::Image image(juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        {
            juce::Graphics g(image);
            m.paint(g);
        }
        saveArtefact(image, "lit-meters-theme-" + juce::String(theme) + ".png");
        const auto l = m.layout();
        // Bar 9 is full: its colour reaches the top of the bar area (SLATE's top LED segment is red).
        const int x = (int)(l.barW * 9.5f);
        const auto top = image.getPixelAt(x, (int)l.barsTop + 12);
        if (theme == 9)
        {
            EXPECT_EQ(top, juce::Colour(0xffff5040)) << theme;
        }
        else if (theme != 6)
        {
            EXPECT_EQ(top, themeColour(20)) << theme;
        }
        // Bar 2 is off: nothing of its colour above a stub at the bottom.
        const auto offTop = image.getPixelAt((int)(l.barW * 2.5f), (int)l.barsTop + 12);
        EXPECT_NE(offTop, themeColour(13)) << theme;
    }
    applyThemePalette(0);
    e.applyTheme();
}

} // namespace
} // namespace quorvane::test
