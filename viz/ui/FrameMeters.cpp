/*
 * Draws the spectrum bars, polar ring, oscilloscope trace and VU needles that can fill the square
 * part of a frame. paintStyle picks one painter per frame and hands it the area, the audio
 * analysis and the time in seconds. The polar and scope views are worked out from the audio and
 * the time alone, while the analyzer and VU views also carry levels over from the frame before.
 * Those two share historyStarted and lastTime, so resetState has to run when switching between
 * them; otherwise the analyzer could index barLevels while it is still empty.
 */
#include "FrameRenderer.h"
#include "FrameText.h"
#include "PainterOps.h"

#include <algorithm>
#include <cmath>

// Analyzer, polar, scope and VU meters.
namespace quorvane::viz
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int analyzerBands = 31;

juce::Path polyline(const juce::Point<float>* points, int count)
{
    juce::Path p;
    for (int i = 0; i < count; ++i)
        if (i == 0)
            p.startNewSubPath(points[i]);
        else
            p.lineTo(points[i]);
    return p;
}
} // namespace

// Turns the spectrum at t into 31 bar heights from 0 to 1, smooths them against the previous
// frame, then draws stacked segments with a peak marker over each bar. Frames are expected in
// rising time order, because the fall of bars and peaks is measured from lastTime.
void FrameRenderer::paintAnalyzer(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    // A time earlier than the last frame, as after a jump back, starts the history again. Setting
    // lastTime to t makes dt zero for this frame, yet the bars still show the current sound
    // because rising takes no time.
    if (!historyStarted || t < lastTime)
    {
        barLevels.assign(analyzerBands, 0.0f);
        barPeaks.assign(analyzerBands, 0.0f);
        historyStarted = true;
        lastTime = t;
    }
    // The cap of 0.1 s keeps a long gap between frames from emptying the meter at once: one frame
    // lowers a bar by at most 0.16 and a peak by at most 0.045.
    const float dt = (float)std::clamp(t - lastTime, 0.0, 0.1);
    lastTime = t;

    g.setColour(pal.accent.withAlpha((juce::uint8)26));
    for (float y = area.getY() + 100.0f; y < area.getBottom() - 100.0f; y += 96.0f)
        g.fillRect(area.getX(), y - 1.0f, area.getWidth(), 2.0f);

    const float x0 = area.getX() + 40.0f, x1 = area.getRight() - 40.0f;
    const float pitch = (x1 - x0) / analyzerBands;
    const float floorY = area.getBottom() - 110.0f;
    const float fullHeight = area.getHeight() - 220.0f;
    const auto& spectrum = a.spectrumAt(t);
    for (int k = 0; k < analyzerBands; ++k)
    {
        // Bands have equal width on a log scale from 30 Hz to about 16 kHz, since 30 * 533.33 is
        // 15999.9. Each upper edge is about 1.22 times the lower one, so band 0 runs from 30 to
        // roughly 36.7 Hz.
        const double f0 = 30.0 * std::pow(533.33, k / (double)analyzerBands);
        const double f1 = 30.0 * std::pow(533.33, (k + 1) / (double)analyzerBands);
        const double m = logBandPeak(spectrum, a.sampleRate, f0, f1);
        // Maps -62 dB to 0 and -6 dB to 1, plus a tilt that lifts the top band by 0.12, or about
        // 6.7 dB. The 1e-7 keeps log10 finite on silence, giving -140 dB, which clamps to 0.
        const float target =
            (float)std::clamp((20.0 * std::log10(m + 1e-7) + 62.0) / 56.0 + 0.004 * k, 0.0, 1.0);
        auto& bar = barLevels[(size_t)k];
        // Rises at once but falls at 1.6 per second, so a full bar needs about 0.63 s to empty,
        // and it stops at the target on the way down.
        bar = target > bar ? target : std::max(bar - 1.6f * dt, target);
        auto& peak = barPeaks[(size_t)k];
        // The marker sinks more slowly than the bar, at 0.45 per second, and takes about 2.2 s
        // from top to floor.
        peak = bar > peak ? bar : std::max(peak - 0.45f * dt, 0.0f);

        // One segment takes 22 units, 15 lit and 7 of gap, and partial segments are dropped. With
        // fullHeight 660 and bar 0.5, 330 / 22 gives 15 segments.
        const int segments = (int)std::floor(fullHeight * bar / 22.0f);
        const float left = x0 + (float)k * pitch + 3.0f;
        for (int j = 0; j < segments; ++j)
        {
            // Height of the segment's lower edge as a fraction of full scale. Colour follows this
            // position rather than the bar's level, so the lower segments keep their colour when
            // the bar grows.
            const float q = (float)j * 22.0f / fullHeight;
            g.setColour(q > 0.8f ? hotColour
                                 : (q > 0.55f ? pal.accent : pal.accent.withAlpha((juce::uint8)178)));
            g.fillRect(left, floorY - (float)(j + 1) * 22.0f + 5.0f, pitch - 6.0f, 15.0f);
        }
        g.setColour(pal.highlight);
        g.fillRect(left, floorY - fullHeight * peak - 6.0f, pitch - 6.0f, 6.0f);
    }

    const auto font = fonts.main(22.0f, 0.0f);
    const float baseline = area.getBottom() - 70.0f;
    // Maps 0 to the left edge of the first band and 1 to the right edge of the last, the same span
    // the bars use.
    const auto at = [&](float position) { return x0 + (x1 - x0) * position; };
    drawTextLine(g, "30", at(0.0f), baseline, font, pal.label, juce::Justification::left);
    drawTextLine(g, "100", at(0.21f), baseline, font, pal.label, juce::Justification::horizontallyCentred);
    drawTextLine(g, "1k", at(0.58f), baseline, font, pal.label, juce::Justification::horizontallyCentred);
    drawTextLine(g, "5k", at(0.82f), baseline, font, pal.label, juce::Justification::horizontallyCentred);
    drawTextLine(g, "16k Hz", at(1.0f), baseline, font, pal.label, juce::Justification::right);
    // CharPointer_UTF8 is needed because juce::String reads a plain char literal as ASCII, which
    // would garble the middle dot.
    drawTextLine(g, juce::CharPointer_UTF8("31 BANDS \xc2\xb7 dB"), area.getRight() - 34.0f,
                 area.getY() + 50.0f, font, pal.label, juce::Justification::right);
}

// Bends the last 2048 samples round a circle, draws the ring and its mirror image, and sets
// spectrum bars inside it. Nothing is kept between frames, so frames can be painted in any order.
void FrameRenderer::paintPolar(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    const float cx = area.getCentreX(), cy = area.getCentreY();
    const float pulse = (float)beatPulse(a, t);
    const float base = 300.0f * (1.0f + 0.05f * pulse);
    // Rotation in radians. The ring turns at 0.2 per second and the bars use -1.5 times this, so
    // they turn the other way at 0.3 per second.
    const double rho = 0.2 * t;

    g.setColour(pal.accent.withAlpha((juce::uint8)41));
    for (const float r : {120.0f, 220.0f, 300.0f, 400.0f})
        g.drawEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);

    const long long s0 = sampleIndexAt(a, t) - 2048;
    // The second pass flips the sign of the samples, so the faint ring dips inward where the
    // bright one bulges outward.
    for (const auto& [sign, alpha] : {std::pair{1.0f, 1.0}, std::pair{-1.0f, 0.35}})
    {
        juce::Path ring;
        for (int i = 0; i <= 360; ++i)
        {
            // The modulo makes step 360 read the same sample as step 0, so the ring ends where it
            // began and closes without a jump. Step 90 reads sample 512 of the window.
            const float v = sampleAt(a, s0 + (long long)std::floor((i % 360) / 360.0 * 2048.0));
            const double angle = i / 360.0 * 2.0 * pi + rho;
            const double r = v * sign * 120.0f + base;
            const juce::Point<float> pt((float)(cx + std::cos(angle) * r), (float)(cy + std::sin(angle) * r));
            if (i == 0)
                ring.startNewSubPath(pt);
            else
                ring.lineTo(pt);
        }
        ring.closeSubPath();
        strokeGlow(g, ring, pal.accent.withAlpha(alphaByte(alpha)), pal.highlight.withAlpha(alphaByte(alpha)),
                   3.5f);
    }

    const auto& spectrum = a.spectrumAt(t);
    const juce::PathStrokeType barStroke(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (int i = 0; i < 72; ++i)
    {
        // The 36 bands, from 40 Hz to 14 kHz, are used twice, so bar i and bar i + 36 are equal
        // and face each other across the centre.
        const int o = i % 36;
        const double m = logBandPeak(spectrum, a.sampleRate, 40.0 * std::pow(350.0, o / 36.0),
                                     40.0 * std::pow(350.0, (o + 1) / 36.0));
        const float c = (float)std::clamp((20.0 * std::log10(m + 1e-7) + 60.0) / 54.0, 0.0, 1.0);
        g.setColour(c > 0.8f ? hotColour : pal.accent.withAlpha(alphaByte(0.35 + 0.6 * c)));
        const double angle = i / 72.0 * 2.0 * pi - 1.5 * rho;
        // Bars hang from radius 230 and grow toward the centre: level 0.5 starts at radius 145 and
        // level 1 at radius 60.
        const float inner = 230.0f - 170.0f * c;
        juce::Path bar;
        bar.startNewSubPath((float)(cx + std::cos(angle) * inner), (float)(cy + std::sin(angle) * inner));
        bar.lineTo((float)(cx + std::cos(angle) * 230.0), (float)(cy + std::sin(angle) * 230.0));
        g.strokePath(bar, barStroke);
    }

    const float dot = 16.0f + 10.0f * pulse;
    g.setColour(pal.highlight.withAlpha(alphaByte(0.3 + 0.7 * pulse)));
    g.fillEllipse(cx - dot, cy - dot, 2.0f * dot, 2.0f * dot);

    drawTextLine(g, juce::CharPointer_UTF8("POLAR \xc2\xb7 360\xc2\xb0"), area.getRight() - 34.0f,
                 area.getY() + 50.0f, fonts.main(24.0f, 0.0f), pal.label, juce::Justification::right);
}

// Plots 45 ms of sound across the width twice: a faint trace from a thirtieth of a second ago,
// then the current one on top.
void FrameRenderer::paintScope(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    drawGrid(g, area, 96.0f, 0.1f);
    g.setColour(pal.accent.withAlpha((juce::uint8)89));
    g.fillRect(area.getX(), area.getY() + area.getHeight() / 2.0f - 1.0f, area.getWidth(), 2.0f);

    // Length of the window in samples, 2160 at 48 kHz. The 361 points read the nearest sample at
    // or before their position, without interpolation.
    const double n = std::round(a.sampleRate * 0.045);
    const long long c = sampleIndexAt(a, t);
    const float amplitude = 0.36f * area.getHeight();
    const float y0 = area.getY() + area.getHeight() / 2.0f;
    const auto trace = [&](long long start, double alpha)
    {
        juce::Point<float> points[361];
        for (int i = 0; i <= 360; ++i)
            points[i] = {
                area.getX() + (float)i / 360.0f * area.getWidth(),
                y0 - amplitude *
                         std::clamp(sampleAt(a, start + (long long)std::floor(i / 360.0 * n)), -1.2f, 1.2f)};
        strokeGlow(g, polyline(points, 361), pal.accent.withAlpha(alphaByte(alpha)),
                   pal.highlight.withAlpha(alphaByte(alpha)), 4.0f);
    };
    // Starting from the edge that findRisingEdge returns, rather than from the raw time, is meant
    // to hold a steady tone still from frame to frame.
    trace(findRisingEdge(a, c - (long long)std::lround(a.sampleRate / 30.0)), 0.3);
    trace(findRisingEdge(a, c), 1.0);

    drawTextLine(g, juce::CharPointer_UTF8("5 ms/DIV \xc2\xb7 CH1"), area.getRight() - 34.0f,
                 area.getY() + 50.0f, fonts.main(24.0f, 0.0f), pal.label, juce::Justification::right);
}

// Draws one meter per channel, left above right. Each needle moves part of the way to its target
// every frame, and the position it reached is stored in meterDb for the next.
void FrameRenderer::paintVu(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& a, double t)
{
    const auto& pal = paletteOfStyle(style);
    if (!historyStarted || t < lastTime)
    {
        meterDb[0] = meterDb[1] = -20.0f;
        historyStarted = true;
        lastTime = t;
    }
    // Share of the remaining distance covered in this frame. At 30 frames per second it is 0.033 /
    // 0.09, or 0.37, so a needle at -20 with a target of 0 goes to about -12.6. The limit of 1
    // prevents overshoot, and a fresh start gives 0, leaving the needle at rest.
    const float k = (float)std::min(std::clamp(t - lastTime, 0.0, 0.1) / 0.09, 1.0);
    lastTime = t;

    static constexpr int ticks[] = {-20, -10, -7, -5, -3, -1, 0, 1, 2, 3};
    for (int m = 0; m < 2; ++m)
    {
        const float x = area.getX() + 50.0f, wb = area.getWidth() - 100.0f;
        const float top = area.getY() + 60.0f + 440.0f * (float)m;
        // The pivot lies 120 units below the bottom edge of the 380-unit box, so the dial shows
        // just the upper part of a large circle.
        const float cx = area.getX() + area.getWidth() / 2.0f, py = top + 500.0f;
        const auto reading = vuReading(a, m == 0 ? a.left : a.right, t);
        meterDb[m] += (vuTargetDb(reading) - meterDb[m]) * k;

        {
            juce::Graphics::ScopedSaveState saved(g);
            juce::Path box;
            box.addRoundedRectangle(x, top, wb, 380.0f, 26.0f);
            g.setColour(pal.accent.withAlpha((juce::uint8)18));
            g.fillPath(box);
            g.setColour(pal.accent.withAlpha((juce::uint8)76));
            g.strokePath(box, juce::PathStrokeType(2.0f));
            // Clipping comes after the outline is stroked, because half of that line lies outside
            // the box and would be cut off. The saved state lifts the clip again at the end of the
            // block.
            g.reduceClipRegion(box);

            g.setColour(pal.accent.withAlpha((juce::uint8)204));
            g.strokePath(
                arcPath(cx, py, 430.0f, vuAngle(-20.0f), vuAngle(0.0f), 48),
                juce::PathStrokeType(4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            g.setColour(hotColour);
            g.strokePath(
                arcPath(cx, py, 430.0f, vuAngle(0.0f), vuAngle(3.0f), 12),
                juce::PathStrokeType(8.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

            const auto tickFont = fonts.main(26.0f, 0.0f);
            for (const int d : ticks)
            {
                const float th = vuAngle((float)d);
                const float c = std::cos(th), s = std::sin(th);
                g.setColour(d < 0 ? pal.accent : hotColour);
                g.drawLine(cx + 430.0f * c, py + 430.0f * s, cx + 456.0f * c, py + 456.0f * s, 3.0f);
                drawTextLine(g, (d > 0 ? "+" : "") + juce::String(d), cx + 488.0f * c, py + 488.0f * s + 9.0f,
                             tickFont, d < 0 ? pal.label : hotColour,
                             juce::Justification::horizontallyCentred);
            }
            drawTextLine(g, "VU", cx, top + 320.0f, fonts.main(44.0f, 0.0f), pal.label,
                         juce::Justification::horizontallyCentred);
            drawTextLine(g, m == 0 ? "L" : "R", x + 30.0f, top + 60.0f, fonts.main(40.0f, 0.0f), pal.accent,
                         juce::Justification::left);

            const float th = vuAngle(meterDb[m]);
            juce::Path needle;
            // The needle begins 120 units from the pivot, which is at or below the bottom edge at
            // whatever angle, so the clip makes it rise out of the edge.
            needle.startNewSubPath(cx + 120.0f * std::cos(th), py + 120.0f * std::sin(th));
            needle.lineTo(cx + 450.0f * std::cos(th), py + 450.0f * std::sin(th));
            strokeGlow(g, needle, pal.accent, pal.highlight, 4.0f);
        }

        const float lx = x + wb - 40.0f, ly = top + 46.0f;
        // The lamp follows the current reading directly, without the needle's smoothing, so a
        // short peak lights it in the frame where it occurs.
        const bool lit = reading.peak > 0.92f;
        if (lit)
        {
            g.setColour(hotColour.withAlpha((juce::uint8)76));
            g.fillEllipse(lx - 30.0f, ly - 30.0f, 60.0f, 60.0f);
        }
        g.setColour(lit ? hotColour : hotColour.withAlpha((juce::uint8)46));
        g.fillEllipse(lx - 14.0f, ly - 14.0f, 28.0f, 28.0f);
        drawTextLine(g, "PEAK", x + wb - 64.0f, top + 53.0f, fonts.main(20.0f, 0.0f), pal.label,
                     juce::Justification::right);
    }
}

} // namespace quorvane::viz
