/*
 * Checks the panel that explains the move letters, and the A/B button that switches the dry sound.
 * toggleMoveLegend creates the panel and, called again, destroys it; a twist already in twistLabel
 * at opening makes it taller by one more section. The button test drives holdAB with a fake clock,
 * so hold times are exact and no real waiting is needed.
 */
#include "EditorFixture.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "processor/cube/MoveNames.h"

namespace quorvane::test
{
namespace
{

juce::Image paintLegend(MoveLegend& legend)
{
    juce::Image image(juce::Image::ARGB, legend.getWidth(), legend.getHeight(), true);
    juce::Graphics g(image);
    legend.paint(g);
    return image;
}

// True at the first pixel that differs from the background; the area must lie inside the image.
bool anyInk(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) != background)
                return true;
    return false;
}

TEST_F(EditorTest, TheLegendExplainsTheLettersAndTheLastTwist)
{
    auto& e = open();
    e.toggleMoveLegend();
    ASSERT_NE(e.moveLegend, nullptr);
    EXPECT_EQ(e.moveLegend->getWidth(), 440);
    EXPECT_EQ(e.moveLegend->getHeight(), 360); // no twist yet: no LAST TWIST line
    const auto plain = paintLegend(*e.moveLegend);
    saveArtefact(plain, "move-legend.png");
    // Row 350 is below the text of the 360 px panel, so this pixel gives the bare background
    // colour.
    const auto panel = plain.getPixelAt(220, 350);
    // The nine rows from y 80 to 278, the prime line from 286.
    EXPECT_TRUE(anyInk(plain, {20, 80, 34, 22}, panel));   // R
    // Rows are 22 px apart, so the ninth starts at 80 + 8 * 22 = 256.
    EXPECT_TRUE(anyInk(plain, {20, 256, 34, 22}, panel));  // S
    EXPECT_TRUE(anyInk(plain, {20, 286, 400, 40}, panel)); // the prime line
    e.toggleMoveLegend();
    EXPECT_EQ(e.moveLegend, nullptr);

    // Set while the legend is closed, so that the next opening finds the twist.
    e.twistLabel.setText("R", juce::dontSendNotification);
    e.toggleMoveLegend();
    ASSERT_NE(e.moveLegend, nullptr);
    EXPECT_EQ(e.moveLegend->getHeight(), 404);
    EXPECT_EQ(e.moveLegend->twist, "R");
    EXPECT_EQ(moveDescription(e.moveLegend->twist), "RIGHT SIDE, CLOCKWISE");
    const auto withTwist = paintLegend(*e.moveLegend);
    saveArtefact(withTwist, "move-legend-last-twist.png");
    EXPECT_TRUE(anyInk(withTwist, {20, 332, 400, 34}, withTwist.getPixelAt(220, 395)));
}

TEST_F(EditorTest, ABDryLatchesOnATapAndComparesWhileHeld)
{
    auto& e = open();
    // Captured by reference below, so adding to it between press and release makes the hold time.
    juce::uint32 now = 1000;
    e.holdAB.clock = [&] { return now; };
    const auto press = [&](juce::uint32 heldMs)
    {
        const auto at = e.abButton.getLocalBounds().getCentre().toFloat();
        e.holdAB.mouseDown(mouseEvent(e.abButton, at, at, false));
        now += heldMs;
        e.holdAB.mouseUp(mouseEvent(e.abButton, at, at, false));
        return e.abButton.getToggleState();
    };
    EXPECT_TRUE(press(350)); // a tap of 350 ms latches
    EXPECT_EQ(h.get("dry"), 1.0f);
    EXPECT_FALSE(press(10));  // a press on a latched button releases it, however short
    // The limit is inclusive for a tap: 350 ms latches, while 351 ms counts as a hold and the
    // release turns dry off again.
    EXPECT_FALSE(press(351)); // held longer: dry only while held
    EXPECT_EQ(h.get("dry"), 0.0f);
    EXPECT_TRUE(press(0));
    // The press of 0 ms had latched the button, so this one releases it despite its length.
    EXPECT_FALSE(press(5000));
}

} // namespace
} // namespace quorvane::test
