/*
 * Compares the shadow drawn by CachedShadow with the one from juce::DropShadow, pixel by pixel, on
 * images painted in memory. paintWith() runs a painter at a chosen scale, card() supplies the
 * shape, and largestDifference() reduces two images to their worst deviation. A single
 * CachedShadow takes part in all the draws, so the results also show how it handles a repeated, a
 * moved and a rescaled shape.
 */
#include "editor/CachedShadow.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{

juce::Image paintWith(const std::function<void(juce::Graphics&)>& painter, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(300 * scale), juce::roundToInt(200 * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    painter(g);
    return image;
}

// Looks at alpha and red only, which is enough for the black shadow used here. Both images must
// have the same size, as the loops follow the first.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            worst =
                juce::jmax(worst, std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()));
        }

    return worst;
}

juce::Path card(float x)
{
    juce::Path p;
    p.addRoundedRectangle(x, 50.0f, 150.0f, 90.0f, 14.0f);
    return p;
}

TEST(CachedShadowTest, LooksLikeJucesShadowAndFollowsTheShape)
{
    const auto colour = juce::Colours::black.withAlpha(0.7f);
    const auto reference = paintWith(
        [&](juce::Graphics& g) {
            juce::DropShadow(colour, 20, {0, 6}).drawForPath(g, card(60));
        });
    CachedShadow shadow;
    const auto first = paintWith([&](juce::Graphics& g) { shadow.draw(g, card(60), colour, 20, {0, 6}); });
    const auto again = paintWith([&](juce::Graphics& g) { shadow.draw(g, card(60), colour, 20, {0, 6}); });
    const auto moved = paintWith([&](juce::Graphics& g) { shadow.draw(g, card(90), colour, 20, {0, 6}); });

    EXPECT_LE(largestDifference(first, reference), 1);
    EXPECT_EQ(largestDifference(again, first), 0);
    // Catches a stale picture: a shadow left at x = 60 would give no difference here.
    EXPECT_GT(largestDifference(moved, first), 50);

    // At a device scale it is blurred at device resolution: its place and softness stay, within an
    // eighth of full alpha.
    const auto scaled = paintWith(
        [&](juce::Graphics& g) {
            shadow.draw(g, card(60), colour, 20, {0, 6});
        },
        1.6f);
    const auto scaledReference = paintWith(
        [&](juce::Graphics& g) {
            juce::DropShadow(colour, 20, {0, 6}).drawForPath(g, card(60));
        },
        1.6f);
    EXPECT_LE(largestDifference(scaled, scaledReference), 32);
}

} // namespace
} // namespace quorvane::test
