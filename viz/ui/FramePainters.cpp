/*
 * Draws the wireframe cube, the radar sweep, the scrolling spectrum history and the heart monitor
 * view, and holds the grid helper that the scope view also uses. Each painter receives the area,
 * the audio analysis and a time, and turns the time into beats so that its motion follows the
 * tempo. The cube, radar and monitor traces are computed afresh for each frame. The waterfall
 * instead keeps a colour table, a reference level and finished rows between frames, and resetState
 * must clear these when the style or the audio changes. The beat length must be above zero, as the
 * painters divide by it.
 */
#include "FrameRenderer.h"
#include "FrameText.h"
#include "PainterOps.h"

#include <algorithm>
#include <cmath>

// Vector cube, radar, waterfall and loop vitals.
namespace quorvane::viz
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int waterfallBands = 48;
constexpr int waterfallMaxRows = 400;

juce::Path polyline(const std::vector<juce::Point<float>>& points)
{
    juce::Path p;
    for (size_t i = 0; i < points.size(); ++i)
        if (i == 0)
            p.startNewSubPath(points[i]);
        else
            p.lineTo(points[i]);
    return p;
}
} // namespace

// Lines start one spacing in from the left and top edges and are centred on their position, so
// those two edges stay free of a line.
void FrameRenderer::drawGrid(juce::Graphics& g, juce::Rectangle<float> area, float spacing, float alpha)
{
    g.setColour(paletteOfStyle(style).accent.withAlpha(alphaByte(alpha)));
    for (float x = area.getX() + spacing; x < area.getRight(); x += spacing)
        g.fillRect(x - 1.0f, area.getY(), 2.0f, area.getHeight());
    for (float y = area.getY() + spacing; y < area.getBottom(); y += spacing)
        g.fillRect(area.getX(), y - 1.0f, area.getWidth(), 2.0f);
}

// Projects 27 small cubes, turns one layer of them with the beat, and draws a 30 ms waveform strip
// underneath.
void FrameRenderer::paintVector(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    drawGrid(g, area, 96.0f, 0.07f);

    const auto twist = cubeTwistAt(beatPosition(a, t), a.beatSeconds);
    const double r = a.rmsAt(t, 0.05);
    // Size swells with the beat, more so when the sound is loud. Without a pulse the scale is 112;
    // with a pulse of 1 and an RMS of 0.47 or more it reaches 1.9 * 0.07 + 1 times that, about
    // 127.
    const double scale = ((std::min(3.0 * r, 1.4) + 0.5) * 0.07 * beatPulse(a, t) + 1.0) * 112.0;
    const double yaw = 0.6 + 0.32 * t, pitch = -0.5 + 0.12 * std::sin(0.5 * t);
    const double cx = area.getX() + area.getWidth() / 2.0, cy = area.getY() + 0.44 * area.getHeight();
    const double cosY = std::cos(yaw), sinY = std::sin(yaw), cosP = std::cos(pitch), sinP = std::sin(pitch);

    // Turns the point by yaw, then pitch, and applies perspective: depth 0 keeps its size, and
    // depth 1.5 shrinks to 9 / 10.5, or 0.86. An unturned corner lies at most 2.53 from the
    // centre, so the divisor stays well above zero. Screen y grows downward, hence the minus on
    // the vertical term.
    const auto project = [&](Point3 p)
    {
        const double x1 = p.x * cosY - p.z * sinY;
        const double z1 = p.x * sinY + p.z * cosY;
        const double up = p.y * cosP + z1 * sinP;
        const double depth = z1 * cosP - p.y * sinP;
        const double s = 9.0 / (depth + 9.0);
        return juce::Point<float>((float)(cx + x1 * scale * s), (float)(cy - up * scale * s));
    };

    // Corner numbers are bit patterns, bit 0 for x, bit 1 for y and bit 2 for z. Each pair differs
    // in one bit, which makes it an edge; the order must match the way the corners are built
    // below.
    static constexpr int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                         {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    juce::Path resting, turning;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k)
            {
                const int onAxis = twist.axis == 0 ? i : (twist.axis == 1 ? j : k);
                // The layer stays highlighted until v reaches 1.6 but is turned only below 1.0, so
                // between the two it rests in place while still lit. After that the turning path
                // is empty.
                const bool inLayer = onAxis == twist.layer && twist.v < 1.6;
                juce::Point<float> corners[8];
                for (int c = 0; c < 8; ++c)
                {
                    // Half an edge is 0.46 while the cubes sit 1 apart, which leaves a gap of 0.08
                    // between neighbours.
                    Point3 p{i + ((c & 1) ? 0.46 : -0.46), j + ((c & 2) ? 0.46 : -0.46),
                             k + ((c & 4) ? 0.46 : -0.46)};
                    if (inLayer && twist.v < 1.0)
                        p = rotateAboutAxis(p, twist.axis, twist.angle);
                    corners[c] = project(p);
                }
                // Edges are gathered into two paths so that the costly glow is stroked twice per
                // frame and not once per cube. The turning layer is stroked last and lies on top.
                auto& path = inLayer ? turning : resting;
                for (const auto& e : edges)
                {
                    path.startNewSubPath(corners[e[0]]);
                    path.lineTo(corners[e[1]]);
                }
            }
    strokeGlow(g, resting, pal.accent.withAlpha((juce::uint8)std::lround(pal.accent.getAlpha() * 0.85)),
               pal.highlight.withAlpha((juce::uint8)173), 2.2f);
    strokeGlow(g, turning, pal.accent, pal.highlight, 3.2f);

    drawTextLine(g, "MOVE " + twist.name, area.getRight() - 34.0f, area.getY() + 70.0f,
                 fonts.main(44.0f, 0.0f), twist.v < 1.6 ? pal.highlight : pal.label,
                 juce::Justification::right);

    const long long s0 = sampleIndexAt(a, t);
    // 30 ms in samples, 1440 at 48 kHz, read at 241 points. The strip starts at t itself and is
    // not aligned to an edge as in the scope view.
    const double n = std::round(a.sampleRate * 0.03);
    std::vector<juce::Point<float>> strip;
    strip.reserve(241);
    for (int j = 0; j <= 240; ++j)
        strip.emplace_back(area.getX() + 40.0f + (float)j / 240.0f * (area.getWidth() - 80.0f),
                           area.getY() + 0.84f * area.getHeight() -
                               60.0f * sampleAt(a, s0 + (long long)std::floor(j / 240.0 * n)));
    strokeGlow(g, polyline(strip), pal.accent, pal.highlight, 2.5f);
}

void FrameRenderer::paintRadar(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    const float cx = area.getCentreX(), cy = area.getCentreY();
    const float radius = area.getWidth() / 2.0f - 50.0f;

    g.setColour(pal.accent.withAlpha((juce::uint8)56));
    for (int q = 1; q <= 4; ++q)
    {
        const float rq = radius * (float)q / 4.0f;
        g.drawEllipse(cx - rq, cy - rq, 2.0f * rq, 2.0f * rq, 2.0f);
    }
    g.fillRect(cx - radius, cy - 1.0f, 2.0f * radius, 2.0f);
    g.fillRect(cx - 1.0f, cy - radius, 2.0f, 2.0f * radius);

    // One turn takes 8 beats and starts at twelve o'clock, which is what the -pi / 2 does. Beat 2
    // gives angle 0, three o'clock, and the hand runs clockwise because y grows downward.
    const float s = (float)(beatPosition(a, t) * 0.125 * 2.0 * pi - pi / 2.0);
    for (int q = 0; q < 40; ++q)
    {
        // The trail is 40 wedges of 0.03 radians, 1.2 in total behind the hand. Squaring the fade
        // thins it quickly: wedge 20 has alpha 0.42 * 0.25, about 0.1.
        const double fadeOut = 1.0 - q / 40.0;
        g.setColour(pal.accent.withAlpha(alphaByte(0.42 * fadeOut * fadeOut)));
        g.fillPath(wedgePath(cx, cy, radius, s - (float)(q + 1) * 0.03f, s - (float)q * 0.03f));
    }
    g.setColour(pal.highlight);
    g.drawLine(cx, cy, cx + radius * std::cos(s), cy + radius * std::sin(s), 4.0f);

    for (const auto& blip : radarBlips(a, t, radius, pal.accent))
    {
        const float bx = cx + std::cos(blip.angle) * blip.distance;
        const float by = cy + std::sin(blip.angle) * blip.distance;
        // The halo is 2.4 times as wide as the dot with a quarter of its alpha, and is drawn first
        // so that the dot stays crisp.
        const float halo = 2.4f * blip.radius;
        g.setColour(blip.colour.withAlpha(alphaByte(blip.fade * 0.25)));
        g.fillEllipse(bx - halo, by - halo, 2.0f * halo, 2.0f * halo);
        g.setColour(blip.colour.withAlpha(alphaByte(blip.fade)));
        g.fillEllipse(bx - blip.radius, by - blip.radius, 2.0f * blip.radius, 2.0f * blip.radius);
    }

    const auto font = fonts.main(24.0f, 0.0f);
    const float x = area.getRight() - 34.0f;
    drawTextLine(g, juce::CharPointer_UTF8("\xe2\x97\x8f LOW"), x, area.getY() + 50.0f, font, pal.accent,
                 juce::Justification::right);
    drawTextLine(g, juce::CharPointer_UTF8("\xe2\x97\x8f MID"), x, area.getY() + 84.0f, font, hotColour,
                 juce::Justification::right);
    drawTextLine(g, juce::CharPointer_UTF8("\xe2\x97\x8f HIGH"), x, area.getY() + 118.0f, font, radarGold,
                 juce::Justification::right);
}

// Fills levels with one dB value per band, so the caller's array must hold waterfallBands floats.
// Both the history rows and the live curve use it, which keeps their columns comparable.
void FrameRenderer::waterfallLevels(AudioAnalysis& a, double t, float* levels)
{
    const auto& spectrum = a.spectrumAt(t);
    for (int q = 0; q < waterfallBands; ++q)
    {
        const double f0 = 40.0 * std::pow(400.0, q / (double)waterfallBands);
        const double f1 = 40.0 * std::pow(400.0, (q + 1) / (double)waterfallBands);
        const double p = logBandPeak(spectrum, a.sampleRate, f0, f1);
        // Adds 3 dB per octave above 1 kHz and takes away as much below, so a band centred on 4
        // kHz gains 6 dB and one on 250 Hz loses 6. This offsets the usual fall of music toward
        // high frequencies.
        levels[q] = (float)(20.0 * std::log10(p + 1e-7) + 3.0 * std::log2(std::sqrt(f0 * f1) / 1000.0));
    }
}

// Returns the colour indices, 0 to 63, of one eighth-beat row, computing them on first use.
// waterfallRefDb has to be set beforehand, because it is baked into the stored bytes. Use the
// reference before asking for another row, since a later call may erase it.
const std::vector<juce::uint8>& FrameRenderer::waterfallRow(AudioAnalysis& a, int row)
{
    if (const auto found = waterfallRows.find(row); found != waterfallRows.end())
        return found->second;
    const double step = a.beatSeconds / 8.0;
    // Samples the middle of the row. Rows before the start of the audio move forward by the
    // duration, rounded down to whole rows, so they show the end of the loop: with 0.5 s beats and
    // 8 s of audio that is 128 rows of 0.0625 s.
    double t = step * (row + 0.5) + a.beatOrigin;
    if (t < a.startTime && a.duration > 0.0)
        t += std::floor(a.duration / step) * step;
    float levels[waterfallBands];
    waterfallLevels(a, t, levels);
    std::vector<juce::uint8> bytes((size_t)waterfallBands);
    const double floorDb = waterfallRefDb - 34.0;
    for (int q = 0; q < waterfallBands; ++q)
    {
        // Covers the 34 dB below the reference level. The power of 1.9 darkens the middle: 17 dB
        // below the reference gives 0.5, and 63 * 0.268 rounds to 17.
        const double e = std::clamp((levels[q] - floorDb) / 34.0, 0.0, 1.0);
        bytes[(size_t)q] = (juce::uint8)std::lround(63.0 * std::pow(e, 1.9));
    }
    // Makes room before inserting, so the row about to be returned cannot be the one erased. The
    // store therefore holds at most 401 rows.
    if (waterfallRows.size() > (size_t)waterfallMaxRows)
        waterfallRows.erase(waterfallRows.begin());
    return waterfallRows.emplace(row, std::move(bytes)).first->second;
}

// Scrolls 60 rows downward, newest at the top, beneath a header with the live spectrum curve.
// Colours and reference level are prepared before the first row is requested.
void FrameRenderer::paintWaterfall(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    // The table is built from the current palette and then kept, so it follows a new style only
    // once resetState has emptied it.
    if (waterfallColours.empty())
    {
        struct Stop
        {
            double at;
            juce::Colour colour;
        };
        const Stop stops[] = {{0.0, pal.deep},
                              {0.28, pal.label},
                              {0.62, pal.accent},
                              {0.86, pal.highlight},
                              {1.0, juce::Colours::white}};
        for (int q = 0; q < 64; ++q)
        {
            const double e = q / 63.0;
            size_t seg = 0;
            // Finds the pair of stops around e; the limit of 3 keeps seg + 1 inside the array. For
            // e = 0.5 it stops at the pair 0.28 and 0.62, and the blend is 0.22 / 0.34, about
            // 0.65.
            while (seg < 3 && e > stops[seg + 1].at)
                ++seg;
            const auto& lo = stops[seg];
            const auto& hi = stops[seg + 1];
            const auto c = lo.colour.interpolatedWith(hi.colour, (float)((e - lo.at) / (hi.at - lo.at)));
            waterfallColours.push_back(c.getPixelARGB());
        }
    }

    const double step = a.beatSeconds / 8.0;
    const double rows = 8.0 * beatPosition(a, t);
    const int current = (int)std::floor(rows);
    // How far the current row has advanced, from 0 up to 1. It shifts the picture smoothly between
    // row changes.
    const float fraction = (float)(rows - current);

    // In this painter lastTime holds a row number and not seconds. The level is measured on first
    // use and again after more than 64 rows, or 8 beats, have gone by.
    if (!waterfallReady || current - (int)lastTime > 64)
    {
        std::vector<float> all;
        float levels[waterfallBands];
        // At most the first 24 s are measured. With 0.5 s beats that is 384 rows of 48 levels, and
        // an empty or zero-length range falls back to -20 dB.
        const double end = a.startTime + std::min(24.0, a.duration);
        for (double at = a.startTime; at < end; at += step)
        {
            waterfallLevels(a, at, levels);
            all.insert(all.end(), levels, levels + waterfallBands);
        }
        if (all.empty())
            waterfallRefDb = -20.0;
        else
        {
            // Takes the level that 99.5 percent of the values lie below, so a few extreme peaks do
            // not darken the whole picture. The index stays under the size, and nth_element avoids
            // a full sort.
            const auto index = (size_t)std::floor((double)all.size() * 0.995);
            std::nth_element(all.begin(), all.begin() + (std::ptrdiff_t)index, all.end());
            waterfallRefDb = all[index];
        }
        waterfallReady = true;
        lastTime = current;
    }

    const auto colourAt = [this](int index) { return juce::Colour(waterfallColours[(size_t)index]); };
    g.setColour(colourAt(0));
    g.fillRect(area);
    const float w48 = area.getWidth() / waterfallBands;
    const float rowHeight = (area.getHeight() - 70.0f) / 60.0f;
    // Row -1 is the one being played. It slides out from under the header while the oldest row
    // leaves at the bottom, so 61 rows are needed to cover 60 row heights.
    for (int i = -1; i <= 59; ++i)
    {
        const auto& bytes = waterfallRow(a, current - i - 1);
        const float y = area.getY() + 70.0f + ((float)i + fraction) * rowHeight;
        for (int q = 0; q < waterfallBands; ++q)
            if (const int byte = bytes[(size_t)q]; byte != 0)
            {
                g.setColour(colourAt(std::min(byte, 63)));
                g.fillRect(area.getX() + (float)q * w48, y, w48 - 1.5f, rowHeight - 1.5f);
            }
    }

    // The header must be painted after the rows, because it hides the part of the newest row that
    // has not yet emerged.
    g.setColour(pal.deep.withAlpha((juce::uint8)235));
    g.fillRect(area.getX(), area.getY(), area.getWidth(), 70.0f);
    float levels[waterfallBands];
    waterfallLevels(a, t, levels);
    std::vector<juce::Point<float>> curve;
    for (int q = 0; q < waterfallBands; ++q)
    {
        // The curve spans 47.6 dB, wider than the 34 dB of the rows, so it still shows sounds too
        // quiet to colour a cell.
        const double e = std::clamp((levels[q] - (waterfallRefDb - 47.6)) / 47.6, 0.0, 1.0);
        curve.emplace_back(area.getX() + ((float)q + 0.5f) * w48,
                           area.getY() + 66.0f - 56.0f * (float)std::pow(e, 1.4));
    }
    strokeGlow(g, polyline(curve), pal.accent, pal.highlight, 3.0f);

    const auto font = fonts.main(22.0f, 0.0f);
    const float baseline = area.getBottom() - 14.0f;
    // Marks sit where their frequency falls on the 40 Hz to 16 kHz log axis. For 1 kHz, log(25) /
    // log(400) is about 0.54 of the width.
    const double logSpan = std::log(400.0);
    const std::pair<const char*, double> marks[] = {{"40", 0.0},
                                                    {"200", std::log(5.0) / logSpan},
                                                    {"1k", std::log(25.0) / logSpan},
                                                    {"5k", std::log(125.0) / logSpan}};
    for (const auto& [text, at] : marks)
        drawTextLine(g, text, area.getX() + 10.0f + area.getWidth() * (float)at, baseline, font, pal.label,
                     juce::Justification::left);
    drawTextLine(g, juce::CharPointer_UTF8("TIME \xe2\x86\x93 \xc2\xb7 1/32"), area.getRight() - 34.0f,
                 baseline, font, pal.label, juce::Justification::right);
}

// Shows tempo and loudness as a patient monitor would: a beating heart, a sweeping pulse trace of
// four beats and a level curve of the last eight.
void FrameRenderer::paintVitals(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    const int bpm = (int)std::lround(60.0 / a.beatSeconds);
    const float right = area.getRight();

    drawTextLine(g, juce::CharPointer_UTF8("HR \xc2\xb7 LOOP"), area.getX() + 40.0f, area.getY() + 70.0f,
                 fonts.main(28.0f, 4.0f), pal.label, juce::Justification::left);
    double second = std::fmod(t, 1.0);
    // fmod keeps the sign of its input, so a negative time needs this shift for the lamp to go on
    // blinking evenly.
    if (second < 0.0)
        second += 1.0;
    drawTextLine(g, juce::CharPointer_UTF8("\xe2\x97\x8f LIVE"), right - 40.0f, area.getY() + 70.0f,
                 fonts.main(28.0f, 0.0f), second < 0.5 ? pal.accent : pal.label, juce::Justification::right);

    juce::Path heart;
    heart.startNewSubPath(0.0f, 10.0f);
    heart.cubicTo(-22.0f, -4.0f, -16.0f, -24.0f, 0.0f, -12.0f);
    heart.cubicTo(16.0f, -24.0f, 22.0f, -4.0f, 0.0f, 10.0f);
    heart.closeSubPath();
    const float heartScale = 1.25f * (1.0f + 0.3f * (float)beatPulse(a, t));
    g.setColour(hotColour);
    // The heart is drawn round the origin and scaled before it is moved, so the beat swells it in
    // place without shifting it.
    g.fillPath(heart,
               juce::AffineTransform::scale(heartScale).translated(right - 330.0f, area.getY() + 150.0f));

    const auto tempo = juce::String(bpm);
    const auto tempoFont = fonts.caption(150.0f, 0.0f);
    // The text is drawn from its left edge here, so its width is subtracted to align it on the
    // right.
    drawShadowedText(g, tempo, right - 40.0f - tempoFont.getStringWidthFloat(tempo), area.getY() + 230.0f,
                     tempoFont, pal.highlight, hotColour, 26, false, &tempoShadow);

    const float e = area.getY() + 290.0f;
    g.setColour(hotColour.withAlpha((juce::uint8)15));
    g.fillRect(area.getX(), e, area.getWidth(), 380.0f);
    g.setColour(hotColour.withAlpha((juce::uint8)36));
    for (float x = area.getX(); x < right; x += 40.0f)
        g.fillRect(x, e, 1.5f, 380.0f);
    for (float y = e; y <= e + 380.0f; y += 40.0f)
        g.fillRect(area.getX(), y, area.getWidth(), 1.5f);

    double bar = std::fmod(beatPosition(a, t), 4.0);
    if (bar < 0.0)
        bar += 4.0;
    // Pen position within the area. It crosses the width once in four beats and then starts again
    // at the left.
    const double u = bar / 4.0 * area.getWidth();
    juce::Path trace;
    bool drawing = false;
    for (int x = 0; x <= (int)area.getWidth(); x += 3)
    {
        // Leaves 50 units blank ahead of the pen, separating new trace from old. Clearing the flag
        // makes the next point start a new sub-path instead of bridging the gap.
        if (u < x && x < u + 50.0)
        {
            drawing = false;
            continue;
        }
        // Points right of the pen belong to the previous sweep and get a full width added. With
        // width 960 and the pen at 240, x = 720 has age 480, which is two beats ago.
        const double age = u - x + (x > u ? area.getWidth() : 0.0);
        const double at = t - age / area.getWidth() * 4.0 * a.beatSeconds;
        if (at < a.startTime)
        {
            drawing = false;
            continue;
        }
        const double beats = (at - a.beatOrigin) / a.beatSeconds;
        // Whole beats select the kick and the remainder selects the place in the wave. The low
        // band is read once per beat position, 10 ms in, so a single height applies to the entire
        // beat.
        const double k = std::floor(beats);
        // A beat at the average low level gives 0.55 + 0.45 = 1, and the cap holds strong beats to
        // 1.65.
        const double kick =
            std::min(a.bandLevel(a.beatOrigin + k * a.beatSeconds + 0.01, 35.0f, 200.0f) / a.avgLow * 0.55,
                     1.2) +
            0.45;
        const juce::Point<float> pt(area.getX() + (float)x,
                                    (float)(e + 235.6 - ecgWave(beats - k) * kick * 190.0));
        if (drawing)
            trace.lineTo(pt);
        else
            trace.startNewSubPath(pt);
        drawing = true;
    }
    strokeGlow(g, trace, hotColour, juce::Colour(0xffffb3c2u), 3.5f);

    const float levelTop = area.getY() + 700.0f;
    const float width = area.getWidth() - 80.0f;
    std::vector<juce::Point<float>> level;
    for (float x = 0.0f; x <= width; x += 6.0f)
    {
        // The left end is eight beats ago and the right end is t. An RMS of 0.25 gives 0.6 of the
        // 110-unit height, and the curve is full from about 0.42.
        const double at = t - 8.0 * a.beatSeconds * (1.0 - x / width);
        const float v = std::min(2.4f * a.rmsAt(at, 0.08), 1.0f);
        level.emplace_back(area.getX() + 40.0f + x, levelTop + 110.0f - 110.0f * v);
    }
    strokeGlow(g, polyline(level), juce::Colour(0xff35d6b4u), juce::Colour(0xffbff7eau), 2.5f);

    const auto small = fonts.main(24.0f, 0.0f);
    drawTextLine(g, "LEVEL", area.getX() + 40.0f, levelTop - 12.0f, small, pal.label,
                 juce::Justification::left);
    drawTextLine(g, juce::String(bpm) + juce::String(juce::CharPointer_UTF8(" BPM \xc2\xb7 4/4")),
                 right - 40.0f, levelTop - 12.0f, small, pal.label, juce::Justification::right);
}

} // namespace quorvane::viz
