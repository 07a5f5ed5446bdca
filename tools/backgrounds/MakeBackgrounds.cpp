// Paints the eight background pictures of the picture themes and writes them as JPEG files.
// Usage: qv_make_backgrounds <output folder> [contact sheet PNG]. Every scene is drawn from fixed seeds, so a
// run always produces the same pictures.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace
{

// Renders each scene at full size in memory, roughens it with noise and encodes it to its own
// JPEG, optionally collecting reduced copies in one PNG sheet. main walks a table of scenes and
// hands each to writeScene, which runs the scene's painter on a fresh image and stops the run on
// the first failure. The painters work back to front, sky first and foreground last, so the order
// of their calls decides what hides what. They share only the drawing helpers and these
// dimensions, and each seeds its own random generators, so one scene can change without disturbing
// another.
constexpr int pictureWidth = 2160;
constexpr int pictureHeight = 1720;
// Float copies spare the painters a cast in each expression. Positions are mostly fractions of W
// and H while many sizes are plain pixels, so changing the picture size alters the compositions
// rather than just scaling them.
constexpr float W = (float)pictureWidth;
constexpr float H = (float)pictureHeight;

using juce::Colour;
using juce::Graphics;
using juce::Path;

// The top byte is alpha, so opaque colours need the leading 0xff; 0x1a0830 on its own would be
// fully transparent.
Colour argb(juce::uint32 c)
{
    return Colour(c);
}

// Stops are fractions of the area's own height, not of the picture's. In a sky 998 px high
// starting at y = 0, a stop at 0.45 lands near y = 449. The list must not be empty, since its
// first and last colours set up the gradient.
void verticalGradient(Graphics& g, juce::Rectangle<float> area,
                      std::initializer_list<std::pair<float, Colour>> stops)
{
    const auto* first = stops.begin();
    juce::ColourGradient grad(first->second, 0.0f, area.getY(), (stops.end() - 1)->second, 0.0f,
                              area.getBottom(), false);
    // The end stops are added again here, with the same colours at the same places, so the
    // repetition does not change the result.
    for (const auto& [at, colour] : stops)
        grad.addColour(at, colour);
    g.setGradientFill(grad);
    g.fillRect(area);
}

// Radial light that fades to nothing exactly at the radius, so the filled circle shows no rim. The
// colour's own alpha sets the strength at the centre, which is why callers pass it through
// withAlpha first.
void glow(Graphics& g, float cx, float cy, float radius, Colour colour)
{
    // The outer colour keeps the same red, green and blue with zero alpha, so the fade does not
    // drift towards another hue.
    juce::ColourGradient grad(colour, cx, cy, colour.withAlpha(0.0f), cx + radius, cy, true);
    // At 35% of the radius the alpha is already down to 45% of the centre's. A straight fade would
    // still have 65% there, so this gives a bright core with a long, weak tail.
    grad.addColour(0.35, colour.withMultipliedAlpha(0.45f));
    g.setGradientFill(grad);
    g.fillEllipse(cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
}

// A ridge line across the picture: a sum of sines with a seeded phase, filled down to the bottom.
Path ridge(float baseY, float amplitude, int seed, float roughness)
{
    juce::Random r(seed);
    // The three phases are the only random part: the same seed gives the same outline, and a new
    // seed shifts the waves without changing their height limits.
    const float p1 = r.nextFloat() * 6.28f, p2 = r.nextFloat() * 6.28f, p3 = r.nextFloat() * 6.28f;
    Path p;
    p.startNewSubPath(0.0f, H);
    // The 8 px step divides 2160 exactly, so the last point falls on the right edge and the
    // outline meets the closing corner without a slanted gap.
    for (float x = 0.0f; x <= W; x += 8.0f)
    {
        const float u = x / W;
        // The crest stays within amplitude * (0.85 + roughness) of baseY. With baseY 1238,
        // amplitude 120 and roughness 0.12 that is 116 px either way, about 1122 to 1355.
        // Roughness weighs only the fastest wave, so it adds small bumps rather than taller hills.
        const float y =
            baseY - amplitude * (0.55f * std::sin(u * 5.1f + p1) + 0.3f * std::sin(u * 13.7f + p2) +
                                 roughness * std::sin(u * 41.0f + p3));
        p.lineTo(x, y);
    }
    p.lineTo(W, H);
    p.closeSubPath();
    return p;
}

// Scatters dots between the top edge and maxY. Callers paint it straight after the sky so that
// later shapes cover the dots that fall behind them.
void stars(Graphics& g, int count, float maxY, int seed, Colour colour)
{
    juce::Random r(seed);
    for (int i = 0; i < count; ++i)
    {
        const float x = r.nextFloat() * W, y = r.nextFloat() * maxY;
        // Multiplying two random numbers favours small results: two draws of 0.5 give 0.25 and a
        // size of 1.9 px. Sizes run from 1 to 4.5 px, with large stars rare.
        const float s = 1.0f + r.nextFloat() * r.nextFloat() * 3.5f;
        g.setColour(colour.withAlpha(0.25f + 0.75f * r.nextFloat()));
        g.fillEllipse(x, y, s, s);
    }
}

// Fine film grain, so gradients do not band; kept faint to keep the JPEG small.
void grain(juce::Image& image, int seed, int amount)
{
    juce::Random r(seed);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto c = data.getPixelColour(x, y);
            // The draw covers 0 to 2 * amount, so n is centred on zero: an amount of 3 gives -3 to
            // 3. The amount must not be negative.
            const int n = r.nextInt(2 * amount + 1) - amount;
            // One n serves all three channels, so the grain changes brightness and not hue. The
            // clamp has to come before the narrowing cast: 254 + 3 would otherwise wrap to 1 and
            // leave a black speck in a bright area.
            auto ch = [n](juce::uint8 v) { return (juce::uint8)juce::jlimit(0, 255, (int)v + n); };
            data.setPixelColour(x, y, Colour(ch(c.getRed()), ch(c.getGreen()), ch(c.getBlue())));
        }
}

// A palm: a curved trunk and a crown of drooping fronds.
void palm(Graphics& g, float x, float baseY, float height, float lean, Colour colour)
{
    Path trunk;
    // A positive lean moves the crown to the right and a negative one to the left, while the foot
    // stays at x. Height is measured upwards from baseY, because y grows downwards.
    const float topX = x + lean, topY = baseY - height;
    trunk.startNewSubPath(x - 14.0f, baseY);
    // The left side goes up and the right side comes back down with control points 20 px apart, so
    // the trunk tapers from 28 px at the foot to 10 px at the crown while both sides bend
    // together.
    trunk.quadraticTo(x + lean * 0.2f - 10.0f, baseY - height * 0.5f, topX - 5.0f, topY);
    trunk.lineTo(topX + 5.0f, topY);
    trunk.quadraticTo(x + lean * 0.2f + 10.0f, baseY - height * 0.5f, x + 14.0f, baseY);
    trunk.closeSubPath();
    g.setColour(colour);
    g.fillPath(trunk);
    for (int i = 0; i < 9; ++i)
    {
        // Nine angles from -2.9 to 2.86 radians nearly close the circle around the crown.
        const float a = -2.9f + (float)i * 0.72f;
        // Cycles through three lengths, 0.36, 0.44 and 0.52 of the height, so neighbouring fronds
        // differ without needing a random generator. A 720 px palm gets 259, 317 and 374 px.
        const float len = height * (0.36f + 0.08f * (float)((i * 7) % 3));
        // The 0.55 flattens the crown, and the added 0.35 * len lowers each tip in proportion to
        // its length, which makes long fronds droop more.
        const float ex = topX + std::cos(a) * len, ey = topY + std::sin(a) * len * 0.55f + len * 0.35f;
        Path frond;
        frond.startNewSubPath(topX, topY);
        frond.quadraticTo(topX + std::cos(a) * len * 0.6f, topY + std::sin(a) * len * 0.6f - 30.0f, ex, ey);
        // The way back runs lower than the way out and ends 8 px below the start, which gives the
        // frond its thickness.
        frond.quadraticTo(topX + std::cos(a) * len * 0.5f, topY + std::sin(a) * len * 0.5f + 6.0f, topX,
                          topY + 8.0f);
        frond.closeSubPath();
        g.fillPath(frond);
    }
}

void goldenBeach(Graphics& g)
{
    const float horizon = H * 0.58f;
    verticalGradient(g, {0, 0, W, horizon},
                     {{0.0f, argb(0xff1a0830)},
                      {0.45f, argb(0xff6a1e6a)},
                      {0.75f, argb(0xffff3d8a)},
                      {1.0f, argb(0xffffb03a)}});
    stars(g, 160, horizon * 0.4f, 71, argb(0xfffff4e6));
    // A banded sun sinking into the sea.
    const float sunX = W * 0.5f, sunY = horizon - 60.0f, sunR = 330.0f;
    glow(g, sunX, sunY, 760.0f, argb(0xffff6a2a).withAlpha(0.55f));
    {
        Graphics::ScopedSaveState s(g);
        // The clip keeps the sun above the waterline. It ends with this block, so the sea, glitter
        // and sand below are painted without it.
        g.reduceClipRegion(juce::Rectangle<int>(0, 0, pictureWidth, (int)horizon));
        juce::ColourGradient sun(argb(0xffffe08a), sunX, sunY - sunR, argb(0xffff3d8a), sunX, sunY + sunR,
                                 false);
        g.setGradientFill(sun);
        g.fillEllipse(sunX - sunR, sunY - sunR, sunR * 2, sunR * 2);
        g.setColour(argb(0xff6a1e6a));
        for (int i = 0; i < 7; ++i)
        {
            const float y = sunY + 40.0f + (float)i * 48.0f;
            g.fillRect(sunX - sunR, y, sunR * 2, 6.0f + (float)i * 3.0f);
        }
    }
    verticalGradient(g, {0, horizon, W, H - horizon},
                     {{0.0f, argb(0xffa03a7a)}, {0.5f, argb(0xff3a1048)}, {1.0f, argb(0xff120616)}});
    // Sun glitter and teal wave lines on the water.
    juce::Random r(7);
    for (int i = 0; i < 420; ++i)
    {
        // The power pulls the streaks towards the horizon. A draw of 0.5 becomes 0.33, or about
        // 170 px below the horizon, where a plain draw would give 258.
        const float y = horizon + std::pow(r.nextFloat(), 1.6f) * (H * 0.3f);
        // The band of light widens towards the viewer: 80 px to each side at the horizon, about
        // 301 px at 170 px below it.
        const float spread = 80.0f + (y - horizon) * 1.3f;
        const float x = sunX + (r.nextFloat() - 0.5f) * 2.0f * spread;
        const float len = 20.0f + r.nextFloat() * 90.0f;
        g.setColour(
            (r.nextBool() ? argb(0xffffb03a) : argb(0xff24e0d0)).withAlpha(0.25f + 0.5f * r.nextFloat()));
        g.fillRect(x - len * 0.5f, y, len, 3.0f);
    }
    // Sand.
    Path beach;
    beach.startNewSubPath(0, H);
    beach.lineTo(0, H * 0.86f);
    beach.quadraticTo(W * 0.45f, H * 0.8f, W, H * 0.9f);
    beach.lineTo(W, H);
    beach.closeSubPath();
    juce::ColourGradient sand(argb(0xff5a2a50), 0, H * 0.8f, argb(0xff1a0a20), 0, H, false);
    g.setGradientFill(sand);
    g.fillPath(beach);
    // The palms come last so that they stand in front of sea and sand. The third has a negative
    // lean, so the palms on both sides tilt inwards.
    palm(g, W * 0.1f, H * 0.97f, 720.0f, 160.0f, argb(0xff120616));
    palm(g, W * 0.2f, H * 1.0f, 520.0f, 90.0f, argb(0xff1a0a20));
    palm(g, W * 0.9f, H * 0.99f, 800.0f, -190.0f, argb(0xff120616));
}

void throwed(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xff1a0a30)}, {0.6f, argb(0xff0c0614)}, {1.0f, argb(0xff05020a)}});
    glow(g, W * 0.3f, H * 0.65f, 900.0f, argb(0xff8a3dff).withAlpha(0.35f));
    glow(g, W * 0.8f, H * 0.3f, 700.0f, argb(0xffb36bff).withAlpha(0.25f));
    // Slow swirls of syrup in the dark.
    juce::Random r(88);
    for (int i = 0; i < 22; ++i)
    {
        Path swirl;
        const float cy = H * (0.2f + 0.7f * r.nextFloat());
        const float amp = 40.0f + r.nextFloat() * 120.0f, phase = r.nextFloat() * 6.28f;
        swirl.startNewSubPath(-20.0f, cy);
        // The curve starts at -20 and its last point is 2172, so the thick rounded ends of the
        // stroke lie mostly or wholly outside the picture.
        for (float x = 0.0f; x <= W + 20.0f; x += 12.0f)
            swirl.lineTo(x, cy + amp * std::sin(x / W * 6.0f + phase) * std::cos(x / W * 2.3f + phase));
        g.setColour(argb(0xffb36bff).withAlpha(0.04f + 0.08f * r.nextFloat()));
        g.strokePath(swirl, juce::PathStrokeType(6.0f + r.nextFloat() * 30.0f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }
    // A thick coat along the top edge with drips hanging from it.
    Path coat;
    coat.startNewSubPath(0, 0);
    coat.lineTo(W, 0);
    coat.lineTo(W, 90.0f);
    // Runs right to left to continue the outline from the top right corner. The two waves add up
    // to at most 34 px, so the lower edge stays between y = 56 and 124.
    for (float x = W; x >= 0.0f; x -= 10.0f)
        coat.lineTo(x, 90.0f + 22.0f * std::sin(x * 0.011f) + 12.0f * std::sin(x * 0.037f));
    coat.closeSubPath();
    juce::ColourGradient liquid(argb(0xff4b1a9e), 0, 0, argb(0xff8a3dff), 0, 140.0f, false);
    g.setGradientFill(liquid);
    g.fillPath(coat);
    for (int i = 0; i < 26; ++i)
    {
        // The 26 drips sit about 83 px apart, each moved right by up to 60 px. Even slots with
        // jitter keep them from bunching up as fully random positions would.
        const float x = (float)i / 26.0f * W + r.nextFloat() * 60.0f;
        // Squaring makes short drips common and long ones rare: a draw of 0.5 gives 305 px out of
        // a possible 980.
        const float len = 80.0f + std::pow(r.nextFloat(), 2.0f) * 900.0f;
        const float w = 16.0f + r.nextFloat() * 30.0f;
        Path drip;
        drip.addRoundedRectangle(x - w * 0.5f, 60.0f, w, len, w * 0.5f);
        // The bulb is one and a half times the drip's width and reaches half a width below the end
        // of the stem.
        drip.addEllipse(x - w * 0.75f, 60.0f + len - w * 1.1f, w * 1.5f, w * 1.6f);
        juce::ColourGradient body(argb(0xff8a3dff), x - w, 0, argb(0xff4b1a9e), x + w, 0, false);
        g.setGradientFill(body);
        g.fillPath(drip);
        g.setColour(argb(0xffe8e6f2).withAlpha(0.45f));
        g.fillRoundedRectangle(x - w * 0.28f, 80.0f, w * 0.16f, len * 0.8f, w * 0.08f);
        if (r.nextFloat() < 0.5f)
        {
            // The loose drop starts at least 60 px below the stem's end. The bulb reaches at most
            // 23 px below it, for the widest drip of 46 px, so the two never touch.
            const float dy = 60.0f + len + 60.0f + r.nextFloat() * 300.0f,
                        ds = w * (0.6f + 0.5f * r.nextFloat());
            // The stem's gradient still fits because it runs sideways from x - w to x + w, and the
            // drop is at most 1.1 * w wide around the same x.
            g.setGradientFill(body);
            g.fillEllipse(x - ds * 0.5f, dy, ds, ds * 1.25f);
            g.setColour(argb(0xffe8e6f2).withAlpha(0.5f));
            g.fillEllipse(x - ds * 0.25f, dy + ds * 0.2f, ds * 0.22f, ds * 0.3f);
        }
    }
    // Bubbles in the glow.
    for (int i = 0; i < 70; ++i)
    {
        const float x = r.nextFloat() * W, y = H * 0.35f + r.nextFloat() * H * 0.65f,
                    s = 6.0f + r.nextFloat() * 40.0f;
        g.setColour(argb(0xffc49bff).withAlpha(0.12f + 0.2f * r.nextFloat()));
        g.drawEllipse(x, y, s, s, 2.0f);
    }
}

void bloodMoon(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xff070204)},
                      {0.55f, argb(0xff2a060c)},
                      {0.8f, argb(0xff5a0c14)},
                      {1.0f, argb(0xff14040a)}});
    stars(g, 420, H * 0.7f, 11, argb(0xffeee4da));
    const float mx = W * 0.64f, my = H * 0.36f, mr = 300.0f;
    glow(g, mx, my, 900.0f, argb(0xffff3b30).withAlpha(0.4f));
    // The bright centre lies up and to the left of the moon's own centre, and the gradient ends
    // beyond the lower right, about 615 px away. That lights the disc from one side and makes it
    // look round.
    juce::ColourGradient moon(argb(0xffff8a3d), mx - mr * 0.4f, my - mr * 0.5f, argb(0xff6a0a14), mx + mr,
                              my + mr, true);
    g.setGradientFill(moon);
    g.fillEllipse(mx - mr, my - mr, mr * 2, mr * 2);
    juce::Random r(3);
    for (int i = 0; i < 26; ++i)
    {
        // The square root spreads the craters evenly over the disc; using the draw directly would
        // crowd them around the centre. A draw of 0.25 gives half of the 255 px limit.
        const float a = r.nextFloat() * 6.28f, d = std::sqrt(r.nextFloat()) * mr * 0.85f;
        const float cr = 10.0f + r.nextFloat() * 46.0f;
        g.setColour(argb(0xff3a0a10).withAlpha(0.25f + 0.3f * r.nextFloat()));
        g.fillEllipse(mx + std::cos(a) * d - cr, my + std::sin(a) * d - cr, cr * 2, cr * 2);
    }
    // Thin clouds across the moon.
    for (int i = 0; i < 9; ++i)
    {
        const float y = my - 200.0f + (float)i * 60.0f + r.nextFloat() * 30.0f;
        g.setColour(argb(0xff070204).withAlpha(0.25f + 0.3f * r.nextFloat()));
        // Whatever the draws, a cloud overlaps the moon's width: it starts no further right than
        // the moon's left edge, and the shortest one starting furthest left still ends 100 px
        // inside it.
        g.fillRoundedRectangle(mx - 700.0f + r.nextFloat() * 400.0f, y, 500.0f + r.nextFloat() * 600.0f,
                               10.0f + r.nextFloat() * 18.0f, 9.0f);
    }
    g.setColour(argb(0xff2a060c));
    // The ridges go from far to near, each lower and darker than the one before and covering its
    // lower part.
    g.fillPath(ridge(H * 0.72f, 120.0f, 21, 0.12f));
    g.setColour(argb(0xff14040a));
    g.fillPath(ridge(H * 0.82f, 90.0f, 22, 0.2f));
    // A line of dead trees on the last ridge.
    g.setColour(argb(0xff070204));
    g.fillPath(ridge(H * 0.9f, 50.0f, 23, 0.25f));
    for (int i = 0; i < 40; ++i)
    {
        const float x = r.nextFloat() * W, h = 60.0f + r.nextFloat() * 220.0f, base = H * 0.9f + 20.0f;
        // Trunks and branches reuse the colour set for the last ridge, so they merge with it into
        // one silhouette. A colour change in between would break that.
        g.fillRect(x - 3.0f, base - h, 6.0f, h);
        for (int b = 0; b < 4; ++b)
        {
            // Branches sit at 40, 55, 70 and 85% of the trunk and shorten upwards, alternating
            // right and left. A 200 px tree has them 50, 40, 30 and 20 px long sideways.
            const float by = base - h * (0.4f + 0.15f * (float)b), len = h * 0.25f * (1.0f - 0.2f * (float)b);
            const float dir = (b % 2 == 0) ? 1.0f : -1.0f;
            Path branch;
            branch.startNewSubPath(x, by);
            branch.lineTo(x + dir * len, by - len * 0.7f);
            g.strokePath(branch, juce::PathStrokeType(3.0f));
        }
    }
}

void neonRain(Graphics& g)
{
    const float street = H * 0.74f;
    verticalGradient(g, {0, 0, W, street},
                     {{0.0f, argb(0xff07030f)}, {0.6f, argb(0xff1a0a38)}, {1.0f, argb(0xff3a1a5a)}});
    // One generator runs through towers, street and rain in turn. The number of draws depends on
    // how many windows fit, so changing a tower's size or the window spacing also rearranges
    // everything painted later in this scene.
    juce::Random r(5);
    const Colour neon[] = {argb(0xffff2d95), argb(0xff22e6ff), argb(0xffffb23d), argb(0xff9a4dff),
                           argb(0xff3d6bff)};
    // Two rows of towers, far then near, with lit windows and signs.
    for (int row = 0; row < 2; ++row)
    {
        float x = -40.0f;
        while (x < W)
        {
            const float w = 140.0f + r.nextFloat() * 220.0f;
            // Far towers are 500 to 1200 px high and near ones 300 to 900, so the back row
            // generally shows above the front one.
            const float h = (row == 0 ? 500.0f : 300.0f) + r.nextFloat() * (row == 0 ? 700.0f : 600.0f);
            const float top = street - h;
            g.setColour(row == 0 ? argb(0xff120820) : argb(0xff07030f));
            g.fillRect(x, top, w, h);
            for (float wy = top + 30.0f; wy < street - 30.0f; wy += 34.0f)
                for (float wx = x + 16.0f; wx < x + w - 24.0f; wx += 30.0f)
                    if (r.nextFloat() < 0.3f)
                    {
                        g.setColour((r.nextFloat() < 0.7f ? argb(0xffffb23d) : neon[1])
                                        .withAlpha(row == 0 ? 0.25f : 0.55f));
                        g.fillRect(wx, wy, 12.0f, 16.0f);
                    }
            if (row == 1 && r.nextFloat() < 0.6f)
            {
                // The 5 must match the length of neon, since nextInt returns 0 up to one less than
                // its argument.
                const auto c = neon[r.nextInt(5)];
                const float sw = w * 0.7f, sh = 50.0f + r.nextFloat() * 40.0f;
                // On a 300 px tower a sign can reach 330 px below the roof, past the street line.
                // The street is painted after the towers and covers that part.
                const float sx = x + (w - sw) * 0.5f, sy = top + 40.0f + r.nextFloat() * 200.0f;
                glow(g, sx + sw * 0.5f, sy + sh * 0.5f, sw, c.withAlpha(0.35f));
                g.setColour(c);
                g.drawRoundedRectangle(sx, sy, sw, sh, 10.0f, 5.0f);
                g.setColour(c.withAlpha(0.6f));
                g.fillRoundedRectangle(sx + 14.0f, sy + sh * 0.4f, sw - 28.0f, 8.0f, 4.0f);
            }
            x += w + r.nextFloat() * 30.0f;
        }
    }
    // Wet street with the neon smeared in it.
    verticalGradient(g, {0, street, W, H - street}, {{0.0f, argb(0xff1a0a38)}, {1.0f, argb(0xff07030f)}});
    for (int i = 0; i < 260; ++i)
    {
        const auto c = neon[r.nextInt(5)];
        const float x = r.nextFloat() * W, y = street + r.nextFloat() * (H - street);
        g.setColour(c.withAlpha(0.08f + 0.22f * r.nextFloat()));
        g.fillRect(x, y, 8.0f + r.nextFloat() * 24.0f, 2.0f + r.nextFloat() * 5.0f);
    }
    // Rain.
    for (int i = 0; i < 1600; ++i)
    {
        const float x = r.nextFloat() * W, y = r.nextFloat() * H, len = 30.0f + r.nextFloat() * 70.0f;
        g.setColour(
            (r.nextFloat() < 0.2f ? neon[1] : argb(0xfff4f0ff)).withAlpha(0.08f + 0.2f * r.nextFloat()));
        // Drops slant left by 18% of their length, so a 100 px drop moves 18 px sideways. One
        // shared slope makes the rain look driven by a single wind.
        g.drawLine(x, y, x - len * 0.18f, y + len, 1.6f);
    }
}

void crates(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xff1a0f09)}, {0.5f, argb(0xff2a170c)}, {1.0f, argb(0xff0e0805)}});
    glow(g, W * 0.5f, H * 0.08f, 1100.0f, argb(0xffff8a2a).withAlpha(0.35f));
    juce::Random r(13);
    const Colour sleeves[] = {argb(0xffd9442b), argb(0xffe8b84a), argb(0xff2f7a6a), argb(0xff3a5a8a),
                              argb(0xffff8a2a), argb(0xffe8d8b8), argb(0xff1a0f09)};
    // Three rows of crates, each full of record sleeves standing on edge.
    for (int row = 0; row < 3; ++row)
    {
        // Rows are 470 px apart and crates 380 px high, so the third row ends at about y = 1698,
        // just inside the picture. Each row starts 120 px further right, which keeps the crates
        // from lining up in columns.
        const float crateH = 380.0f, crateY = H * 0.22f + (float)row * 470.0f;
        float x = -60.0f + (float)row * 120.0f;
        while (x < W)
        {
            const float crateW = 560.0f;
            float sx = x + 30.0f;
            // Starting no later than 40 px before the crate's end is enough: the widest sleeve is
            // 22 px, so the last one ends at least 18 px inside.
            while (sx < x + crateW - 40.0f)
            {
                const float sw = 10.0f + r.nextFloat() * 12.0f, sh = crateH * (0.82f + 0.16f * r.nextFloat());
                const auto c = sleeves[r.nextInt(7)].withMultipliedBrightness(0.55f + 0.45f * r.nextFloat());
                g.setColour(c);
                g.fillRect(sx, crateY + crateH - 40.0f - sh, sw, sh);
                g.setColour(juce::Colours::black.withAlpha(0.35f));
                // A dark strip on the right edge separates neighbouring sleeves even when they
                // draw the same colour.
                g.fillRect(sx + sw - 2.0f, crateY + crateH - 40.0f - sh, 2.0f, sh);
                sx += sw + 1.0f;
            }
            // The crate's front board with its grain and a hand hole.
            juce::ColourGradient wood(argb(0xff8a5a30), x, crateY + crateH * 0.6f, argb(0xff4a2e1a), x,
                                      crateY + crateH, false);
            g.setGradientFill(wood);
            // Painted after the sleeves, the board starts about 220 px below crateY and hides
            // roughly their lowest 120 px, so they appear to stand inside the crate.
            g.fillRect(x, crateY + crateH * 0.58f, crateW, crateH * 0.42f);
            g.setColour(argb(0xff2a170c).withAlpha(0.5f));
            for (int k = 0; k < 6; ++k)
                g.fillRect(x, crateY + crateH * 0.62f + (float)k * 24.0f + r.nextFloat() * 8.0f, crateW,
                           2.0f);
            g.setColour(argb(0xff0e0805));
            g.fillRoundedRectangle(x + crateW * 0.5f - 70.0f, crateY + crateH * 0.68f, 140.0f, 38.0f, 19.0f);
            g.setColour(argb(0xff1a0f09));
            g.drawRect(x, crateY + crateH * 0.58f, crateW, crateH * 0.42f, 6.0f);
            x += crateW + 24.0f;
        }
    }
    // A record leaning in front.
    const float cx = W * 0.8f, cy = H * 0.78f, rr = 300.0f;
    g.setColour(argb(0xff0a0604));
    g.fillEllipse(cx - rr, cy - rr, rr * 2, rr * 2);
    g.setColour(argb(0xff3a2a20).withAlpha(0.5f));
    // Grooves start at radius 120, outside the label's 99 px, so the label painted next does not
    // cut through them.
    for (float k = rr * 0.4f; k < rr; k += 9.0f)
        g.drawEllipse(cx - k, cy - k, k * 2, k * 2, 1.2f);
    g.setColour(argb(0xffd9442b));
    g.fillEllipse(cx - rr * 0.33f, cy - rr * 0.33f, rr * 0.66f, rr * 0.66f);
    g.setColour(argb(0xff0e0805));
    g.fillEllipse(cx - 10.0f, cy - 10.0f, 20.0f, 20.0f);
    // The darkening is centred above the middle and reaches full strength at the distance of the
    // top left corner, about 1329 px. The bottom corners lie further out and keep that end colour.
    // It must come last to darken the crates and the record alike.
    juce::ColourGradient vignette(juce::Colours::transparentBlack, W * 0.5f, H * 0.45f,
                                  argb(0xff0e0805).withAlpha(0.85f), 0.0f, 0.0f, true);
    g.setGradientFill(vignette);
    g.fillRect(0.0f, 0.0f, W, H);
}

// Stacks five shrinking storeys upwards from baseY and ends with a spire. All sizes scale
// together, so the whole tower is 745 * scale high: 5 storeys of 125 plus the 120 spire.
void pagoda(Graphics& g, float cx, float baseY, float scale, Colour colour)
{
    g.setColour(colour);
    float y = baseY;
    for (int tier = 0; tier < 5; ++tier)
    {
        // Bodies narrow by 18 units a storey, from 150 to 78. At scale 2.1 that is 315 px down to
        // about 164 px.
        const float bodyW = (150.0f - (float)tier * 18.0f) * scale, bodyH = 95.0f * scale;
        g.fillRect(cx - bodyW * 0.5f, y - bodyH, bodyW, bodyH);
        const float roofW = bodyW * 1.9f, roofY = y - bodyH;
        Path roof;
        roof.startNewSubPath(cx - roofW * 0.5f, roofY - 8.0f * scale);
        // The eaves' tips lie above the control points beside them, so the roof edge dips and then
        // turns up at its ends.
        roof.quadraticTo(cx - roofW * 0.25f, roofY + 4.0f * scale, cx - bodyW * 0.35f, roofY - 34.0f * scale);
        roof.lineTo(cx + bodyW * 0.35f, roofY - 34.0f * scale);
        roof.quadraticTo(cx + roofW * 0.25f, roofY + 4.0f * scale, cx + roofW * 0.5f, roofY - 8.0f * scale);
        roof.closeSubPath();
        g.fillPath(roof);
        // The next storey starts 30 units above this roof's base while the roof is 34 high, so
        // they overlap by 4 units and no sky shows between them.
        y = roofY - 30.0f * scale;
    }
    g.fillRect(cx - 4.0f * scale, y - 120.0f * scale, 8.0f * scale, 120.0f * scale);
}

void kyoto(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xff12050f)},
                      {0.35f, argb(0xff4a1a34)},
                      {0.62f, argb(0xffd2306a)},
                      {0.78f, argb(0xffff9a4a)},
                      {1.0f, argb(0xff12050f)}});
    const float sx = W * 0.34f, sy = H * 0.6f;
    glow(g, sx, sy, 800.0f, argb(0xffff4a2a).withAlpha(0.5f));
    g.setColour(argb(0xffff4a2a));
    g.fillEllipse(sx - 210.0f, sy - 210.0f, 420.0f, 420.0f);
    juce::Random r(17);
    for (int i = 0; i < 8; ++i)
    {
        g.setColour(argb(0xffffc2d6).withAlpha(0.1f + 0.12f * r.nextFloat()));
        g.fillRoundedRectangle(r.nextFloat() * W - 300.0f, H * (0.15f + 0.4f * r.nextFloat()),
                               600.0f + r.nextFloat() * 700.0f, 14.0f + r.nextFloat() * 20.0f, 12.0f);
    }
    g.setColour(argb(0xff4a1a34));
    g.fillPath(ridge(H * 0.7f, 110.0f, 31, 0.1f));
    g.setColour(argb(0xff2a0c20));
    g.fillPath(ridge(H * 0.8f, 70.0f, 32, 0.15f));
    // The foot, at about y = 1445, is near the lowest level the second ridge's crest can reach,
    // 1446, so ground and not sky lies beneath it.
    pagoda(g, W * 0.74f, H * 0.84f, 2.1f, argb(0xff12050f));
    // A torii gate in the foreground.
    g.setColour(argb(0xff12050f));
    g.fillPath(ridge(H * 0.9f, 30.0f, 33, 0.3f));
    const float tx = W * 0.16f, ty = H * 0.95f;
    // Posts, beam and top piece reuse the front ridge's colour. Both posts are 34 px wide and
    // mirror each other around tx.
    g.fillRect(tx - 190.0f, ty - 520.0f, 34.0f, 520.0f);
    g.fillRect(tx + 156.0f, ty - 520.0f, 34.0f, 520.0f);
    g.fillRect(tx - 240.0f, ty - 430.0f, 480.0f, 26.0f);
    Path kasagi;
    kasagi.startNewSubPath(tx - 300.0f, ty - 560.0f);
    // The top piece sags in the middle, from about 540 to 495 px above ty there, and its ends
    // rise. The posts end at 520 px, inside its thickness, so they join it without a gap.
    kasagi.quadraticTo(tx, ty - 520.0f, tx + 300.0f, ty - 560.0f);
    kasagi.lineTo(tx + 280.0f, ty - 510.0f);
    kasagi.quadraticTo(tx, ty - 480.0f, tx - 280.0f, ty - 510.0f);
    kasagi.closeSubPath();
    g.fillPath(kasagi);
    // Paper lanterns along the ground.
    for (int i = 0; i < 9; ++i)
    {
        // The sine only varies the hanging height by up to 10 px either way and uses no random
        // draw, so the row stays the same whatever is drawn before it.
        const float lx = W * 0.3f + (float)i * 150.0f, ly = H * 0.9f - 40.0f + 10.0f * std::sin((float)i);
        glow(g, lx, ly, 70.0f, argb(0xffff9a4a).withAlpha(0.6f));
        g.setColour(argb(0xffff9a4a));
        g.fillRoundedRectangle(lx - 12.0f, ly - 18.0f, 24.0f, 36.0f, 10.0f);
    }
}

// Draws one straight limb, then calls itself for the limbs growing from its end; the outermost
// limbs carry the flowers instead. The generator is passed by reference so that each limb
// continues the same sequence; a copy would make sibling limbs repeat one another.
void blossomBranch(Graphics& g, juce::Random& r, juce::Point<float> from, float angle, float length,
                   float width, int depth)
{
    // Angles are in radians with y growing downwards, so 0.25 points right and slightly down, 2.75
    // left and down, and 3.4 left and slightly up.
    const juce::Point<float> to = from + juce::Point<float>(std::cos(angle), std::sin(angle)) * length;
    g.setColour(argb(0xff5a3a48));
    g.drawLine({from, to}, width);
    // Depth guarantees that the recursion ends, and the width test stops limbs that become too
    // thin. Starting from width 34 and depth 4, the widths are 34, 21, 13, 8 and 5, so there depth
    // decides.
    if (depth == 0 || width < 3.0f)
    {
        for (int i = 0; i < 6; ++i)
        {
            const auto p = to + juce::Point<float>(r.nextFloat() - 0.5f, r.nextFloat() - 0.5f) * 90.0f;
            const float s = 14.0f + r.nextFloat() * 18.0f;
            const auto c = (r.nextFloat() < 0.5f ? argb(0xffff8ab8) : argb(0xffffd0e0));
            for (int petal = 0; petal < 5; ++petal)
            {
                // Five steps of 1.2566 radians make a full turn, and the jitter of up to 0.3 keeps
                // the petals from looking stamped.
                const float a = (float)petal * 1.2566f + r.nextFloat() * 0.3f;
                g.setColour(c.withAlpha(0.85f));
                g.fillEllipse(p.x + std::cos(a) * s * 0.55f - s * 0.4f,
                              p.y + std::sin(a) * s * 0.55f - s * 0.4f, s * 0.8f, s * 0.8f);
            }
            g.setColour(argb(0xffc8286a));
            g.fillEllipse(p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);
        }
        return;
    }
    // Two or three children per limb make the work grow quickly with depth: depth 4 gives 16 to 81
    // tips, each with six flowers. One more level can triple that.
    const int children = 2 + r.nextInt(2);
    for (int i = 0; i < children; ++i)
        blossomBranch(g, r, to, angle + (r.nextFloat() - 0.5f) * 1.3f, length * (0.6f + 0.2f * r.nextFloat()),
                      width * 0.62f, depth - 1);
}

void blossom(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xffffffff)}, {0.55f, argb(0xfffbf2f5)}, {1.0f, argb(0xfff7dce6)}});
    glow(g, W * 0.7f, H * 0.3f, 900.0f, argb(0xffffd0e0).withAlpha(0.6f));
    // Soft distant hills.
    g.setColour(argb(0xffe6ccd6).withAlpha(0.7f));
    g.fillPath(ridge(H * 0.8f, 60.0f, 41, 0.05f));
    g.setColour(argb(0xffe2c6d2));
    g.fillPath(ridge(H * 0.9f, 40.0f, 42, 0.08f));
    juce::Random r(23);
    // The three limbs start outside the picture, so their cut ends are not visible and they seem
    // to grow in from the sides.
    blossomBranch(g, r, {-40.0f, H * 0.12f}, 0.25f, 420.0f, 34.0f, 4);
    blossomBranch(g, r, {W + 40.0f, H * 0.05f}, 2.75f, 380.0f, 30.0f, 4);
    blossomBranch(g, r, {W + 40.0f, H * 0.7f}, 3.4f, 300.0f, 24.0f, 3);
    // Petals in the air.
    for (int i = 0; i < 260; ++i)
    {
        const float x = r.nextFloat() * W, y = r.nextFloat() * H, s = 8.0f + r.nextFloat() * 16.0f;
        Path petal;
        // The petal is built around the origin so that the rotation turns it about its own centre
        // before it is moved. Built at x, y it would swing around the picture's corner instead.
        petal.addEllipse(-s * 0.5f, -s * 0.3f, s, s * 0.6f);
        petal.applyTransform(juce::AffineTransform::rotation(r.nextFloat() * 6.28f).translated(x, y));
        g.setColour(
            (r.nextBool() ? argb(0xffff8ab8) : argb(0xffe0407e)).withAlpha(0.3f + 0.5f * r.nextFloat()));
        g.fillPath(petal);
    }
}

void pine(Graphics& g, float cx, float baseY, float height, Colour colour)
{
    g.setColour(colour);
    for (int tier = 0; tier < 4; ++tier)
    {
        const float t = (float)tier / 4.0f;
        // Lower tiers begin only a little further down but end much further down, so they grow and
        // overlap. For a 900 px tree the first spans 900 to 675 px above the base and the last
        // about 731 to 257 px.
        const float top = baseY - height + t * height * 0.25f, bottom = baseY - height * (0.75f - t * 0.62f);
        const float halfW = height * (0.16f + 0.1f * t);
        Path p;
        p.addTriangle(cx, top, cx - halfW, bottom, cx + halfW, bottom);
        g.fillPath(p);
    }
    g.fillRect(cx - height * 0.03f, baseY - height * 0.15f, height * 0.06f, height * 0.15f);
}

void christmas(Graphics& g)
{
    verticalGradient(g, {0, 0, W, H},
                     {{0.0f, argb(0xff050a12)}, {0.65f, argb(0xff0a1a30)}, {1.0f, argb(0xff1e3446)}});
    stars(g, 300, H * 0.6f, 51, argb(0xfff2f6fa));
    glow(g, W * 0.2f, H * 0.18f, 260.0f, argb(0xfff2f6fa).withAlpha(0.35f));
    g.setColour(argb(0xfff2f6fa).withAlpha(0.9f));
    g.fillEllipse(W * 0.2f - 70.0f, H * 0.18f - 70.0f, 140.0f, 140.0f);
    // Snowy hills with a forest.
    g.setColour(argb(0xff1e3446));
    g.fillPath(ridge(H * 0.72f, 70.0f, 61, 0.05f));
    juce::Random r(29);
    for (int i = 0; i < 30; ++i)
        pine(g, r.nextFloat() * W, H * 0.74f + r.nextFloat() * 40.0f, 160.0f + r.nextFloat() * 160.0f,
             argb(0xff0a1420));
    g.setColour(argb(0xffb8c4d0));
    g.fillPath(ridge(H * 0.86f, 40.0f, 62, 0.03f));
    // The decorated tree with a string of lights and a star.
    const float tx = W * 0.72f, tb = H * 0.93f, th = 900.0f;
    pine(g, tx, tb, th, argb(0xff0f5a32));
    const Colour bulbs[] = {argb(0xffe8333f), argb(0xfff2c14e), argb(0xff5a9cf0), argb(0xff3fcf7a)};
    for (int i = 0; i < 90; ++i)
    {
        const float t = r.nextFloat();
        // Lights lie 60 to 780 px below the tip, which leaves the tip itself free for the star.
        const float y = tb - th + 60.0f + t * (th * 0.8f);
        // The allowed half width is 0.27 times the distance from the tip, so the lights form a
        // cone. With t at 0.5 the light is 420 px down and stays within about 102 px of the trunk
        // line.
        const float halfW = (y - (tb - th)) / th * th * 0.27f;
        const float x = tx + (r.nextFloat() * 2.0f - 1.0f) * halfW * 0.9f;
        const auto c = bulbs[r.nextInt(4)];
        glow(g, x, y, 36.0f, c.withAlpha(0.7f));
        g.setColour(c.brighter(0.4f));
        g.fillEllipse(x - 6.0f, y - 6.0f, 12.0f, 12.0f);
    }
    Path star;
    star.addStar({tx, tb - th - 10.0f}, 5, 26.0f, 64.0f, 0.0f);
    // The halo goes down before the star so that it lies behind it and does not tint it.
    glow(g, tx, tb - th - 10.0f, 160.0f, argb(0xfff2c14e).withAlpha(0.6f));
    g.setColour(argb(0xfff2c14e));
    g.fillPath(star);
    // Presents under the tree.
    for (int i = 0; i < 5; ++i)
    {
        const float bw = 90.0f + r.nextFloat() * 70.0f, bh = 70.0f + r.nextFloat() * 60.0f;
        // Subtracting the box's own height puts all bottoms on one line, 20 px below the tree's
        // base, whatever height was drawn.
        const float bx = tx - 330.0f + (float)i * 140.0f, by = tb - bh + 20.0f;
        // The index wraps, so the fifth box takes the first colour again; the 4 must follow the
        // length of bulbs.
        g.setColour(bulbs[i % 4].withMultipliedBrightness(0.8f));
        g.fillRect(bx, by, bw, bh);
        g.setColour(argb(0xfff2f6fa));
        g.fillRect(bx + bw * 0.45f, by, bw * 0.1f, bh);
    }
    // Falling snow.
    for (int i = 0; i < 1100; ++i)
    {
        // As with the stars, the product of two draws makes small flakes common; sizes run from 2
        // to 11 px. The snow is painted last, so it falls in front of everything.
        const float s = 2.0f + r.nextFloat() * r.nextFloat() * 9.0f;
        g.setColour(argb(0xfff2f6fa).withAlpha(0.3f + 0.6f * r.nextFloat()));
        g.fillEllipse(r.nextFloat() * W, r.nextFloat() * H, s, s);
    }
}

// One row of the table in main. The seed feeds only the grain; the seeds that shape the scene are
// inside its painter, so changing this number leaves the composition alone.
struct Scene
{
    const char* fileName;
    std::function<void(Graphics&)> paint;
    int seed;
};

// Paints, grains, optionally copies to the sheet, then encodes. Returns false if the file cannot
// be opened or the encoder fails. The sheet may be null; otherwise slot chooses the cell, counted
// from zero, left to right and then down.
bool writeScene(const Scene& scene, const juce::File& folder, Graphics* sheet, int slot)
{
    // The software image type keeps the pixels in ordinary memory, where grain can read and write
    // them one by one.
    juce::Image image(juce::Image::RGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
    {
        // The inner block destroys the graphics context before grain touches the pixels, so no
        // drawing is still pending on the image.
        Graphics g(image);
        scene.paint(g);
    }
    grain(image, scene.seed, 3);
    if (sheet != nullptr)
        sheet->drawImage(image, {(float)(slot % 4) * 540.0f, (float)(slot / 4) * 430.0f, 540.0f, 430.0f});
    const auto file = folder.getChildFile(scene.fileName);
    // JUCE's file stream opens an existing file for appending, so without this a second run would
    // add the new picture behind the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.8f);
    const bool ok = jpeg.writeImageToStream(image, out);
    // The size printed next is read from the disk, so buffered bytes have to be written out first.
    out.flush();
    std::printf("%s %lld bytes\n", scene.fileName, (long long)file.getSize());
    return ok;
}

} // namespace

// Exit codes are 2 for a wrong number of arguments, 1 for a folder, file or encoding failure, and
// 0 on success. Pictures finished before a failure stay on disk.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: %s <output folder> [contact sheet PNG]\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    // Relative paths start from the working directory; an absolute path is taken as it is. A
    // folder that already exists counts as success below.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
        return 1;
    const Scene scenes[] = {
        {"golden_beach.jpg", goldenBeach, 1},
        {"throwed.jpg", throwed, 2},
        {"blood_moon.jpg", bloodMoon, 3},
        {"neon_rain.jpg", neonRain, 4},
        {"crates.jpg", crates, 5},
        {"kyoto.jpg", kyoto, 6},
        {"blossom.jpg", blossom, 7},
        {"christmas.jpg", christmas, 8},
    };
    // Room for exactly eight cells, four columns of 540 by two rows of 430. A ninth scene would
    // fall below the edge, so the height must grow with the table.
    juce::Image sheet(juce::Image::RGB, 2160, 860, true, juce::SoftwareImageType());
    Graphics sheetGraphics(sheet);
    int slot = 0;
    for (const auto& scene : scenes)
        if (!writeScene(scene, folder, argc == 3 ? &sheetGraphics : nullptr, slot++))
            return 1;
    if (argc == 3)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(sheet, out))
            return 1;
    }
    return 0;
}
