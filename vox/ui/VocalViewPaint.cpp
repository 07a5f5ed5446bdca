/*
 * Paints the vocal view section by section, each one only when the clip region touches its area.
 * The tuning section has two faces, chosen by the processor's edit mode: a scrolling live pitch
 * display, or an editor with note blocks over the recorded curve. Both faces draw the same 13 note
 * rows first and place pitches on them with the same row arithmetic. The live face cleans copies
 * of its pitch points before turning them into paths. Drawing only reads the view and processor
 * state, so changes show up at the next repaint.
 */
#include "VocalView.h"

#include "VocalViewDrawing.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

using namespace voxui;

namespace
{
const juce::String dot = juce::String::fromUTF8("\xc2\xb7");

juce::Font bold(float height)
{
    return themeFont(height, juce::Font::bold);
}

int pitchClassOf(int n)
{
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: -1 gives -1, then 11.
    return ((n % 12) + 12) % 12;
}

bool parameterOn(QuorvaneProcessor& p, const char* id)
{
    const auto* v = p.getRawParameter(id);
    // An unknown id counts as off instead of being dereferenced.
    return v != nullptr && v->load() > 0.5f;
}

// Points of a line that stand alone lose their pitch; points between two close neighbours are eased.
void smooth(float (&v)[640])
{
    // Results go to a separate buffer so that each point is compared with its neighbours' original
    // values, not with ones already eased in this pass.
    float out[640];
    for (int j = 0; j < 640; ++j)
    {
        const float a = v[j];
        out[j] = a;
        if (a <= 0.0f)
            continue;
        // The missing neighbour at either end is given -1, which reads as no pitch. An end point
        // therefore survives only if its single real neighbour is close.
        const float b = j > 0 ? v[j - 1] : -1.0f, c = j < 639 ? v[j + 1] : -1.0f;
        const bool bClose = b > 0.0f && std::abs(b - a)<1.5f, cClose = c> 0.0f && std::abs(c - a) < 1.5f;
        // The point itself weighs as much as both neighbours together: 60, 61, 60 turns the middle
        // into (122 + 60 + 60) / 4 = 60.5. A point with just one close neighbour keeps its value,
        // so the ends of a run are not pulled.
        if (bClose && cClose)
            out[j] = (2.0f * a + b + c) / 4.0f;
        else if (!bClose && !cClose)
            out[j] = -1.0f;
    }
    std::copy(out, out + 640, v);
}

// Splits the points into runs and adds each as its own sub-path. A run ends at a point without
// pitch or at a step of more than 0.5 between neighbours, so jumps between notes leave a gap
// instead of a steep line.
juce::Path runsPath(const float (&v)[640], const float (&xs)[640], float top, float rowH, float y)
{
    juce::Path path;
    int j = 0;
    while (j < 640)
    {
        if (v[j] <= 0.0f)
        {
            ++j;
            continue;
        }
        int end = j + 1;
        while (end < 640 && v[end] > 0.0f && std::abs(v[end] - v[end - 1]) <= 0.5f)
            ++end;
        // Runs of fewer than 6 points are dropped as flicker.
        if (end - j >= 6)
        {
            // The added half row centres a pitch in its row: with top 66 and rows 20 px high,
            // pitch 60 lies 6.5 * 20 = 130 px below y.
            path.startNewSubPath(xs[j], (top - v[j] + 0.5f) * rowH + y);
            for (int k = j + 1; k < end; ++k)
                path.lineTo(xs[k], (top - v[k] + 0.5f) * rowH + y);
        }
        // end is at least j + 1, so the scan moves on even when the run was too short to draw.
        j = end;
    }
    return path;
}

// The 13 note rows of the pitch area, shared by the live view and the note editor.
void paintNoteRows(juce::Graphics& g, juce::Rectangle<int> area, int top, int key, int scale)
{
    const float x = (float)area.getX(), y = (float)area.getY(), w = (float)area.getWidth();
    const float rowH = (float)area.getHeight() / 13.0f;
    for (int r = 0; r < 13; ++r)
    {
        // Rows count down from the top, so higher notes sit higher on screen.
        const int n = top - r;
        const int c = pitchClassOf(n);
        const float yr = y + (float)r * rowH;
        bool inKey;
        // A negative key means that none is set. The labels then follow the keyboard pattern, with
        // the five accidentals marked '1' in the string shown as the darker rows, and no row gets
        // the in-key tint.
        if (key >= 0)
        {
            inKey = isNoteInKey(c, key, scale);
            if (inKey)
            {
                g.setColour(uiColour(uiText).withAlpha(0.035f));
                g.fillRect(x + 40.0f, yr, std::max(0.0f, w - 40.0f), rowH);
            }
        }
        else
            inKey = "010100101010"[c] != '1';
        g.setColour(uiColour(uiLine).withAlpha(0.6f));
        g.fillRect(x + 40.0f, yr + rowH - 0.5f, w - 40.0f, 1.0f);
        const float lh = std::max(0.0f, rowH - 2.0f);
        g.setColour(inKey ? uiColour(uiText).withAlpha(isVectorTheme() ? 0.5f : 0.82f)
                          : uiColour(uiPanel).brighter(0.08f));
        fillRounded(g, x + 2.0f, yr + 1.0f, 36.0f, lh, 3.0f);
        juce::String name = noteNames[c];
        // Only rows of pitch class 0 carry an octave number, which keeps the narrow labels
        // readable. Note 60 gives 60 / 12 - 1 = 4.
        if (c == 0)
            name << (n / 12 - 1);
        g.setColour(inKey ? uiColour(uiWindow) : uiColour(uiDim));
        g.setFont(bold(9.5f));
        g.drawText(name, juce::Rectangle<float>(x + 6.0f, yr + 1.0f, 32.0f, lh),
                   juce::Justification::centredLeft, true);
        // A thin strip beside the label marks the tonic, in every octave that is visible.
        if (key >= 0 && c == key)
        {
            g.setColour(themeColour(2));
            g.fillRect(x + 39.0f, yr + 2.0f, 3.0f, lh - 2.0f);
        }
    }
}
} // namespace

void VocalView::paint(juce::Graphics& g)
{
    // Small repaints, such as those for a moving meter, stay cheap because sections outside the
    // clip are skipped. A section must keep its drawing within its own area, or parts of it would
    // go stale when only a neighbour is repainted.
    const auto clip = g.getClipBounds();
    if (clip.intersects(soundArea))
        paintSoundRow(g);
    if (clip.intersects(keyArea))
        paintKeyRow(g);
    if (clip.intersects(liveTuneArea))
        paintLiveTune(g);
    if (clip.intersects(shapeHeaderArea))
        paintShapeHeader(g);
    for (int c = 0; c < 4; ++c)
        if (clip.intersects(stageAreas[c]))
            paintStageCard(g, c);
    if (clip.intersects(outputArea))
        paintOutput(g);
}

void VocalView::paintSoundRow(juce::Graphics& g)
{
    drawPanelBox(g, soundArea.toFloat(), 16.0f);
    drawSectionHeading(g, soundArea, 1, themeColour(0), "Sound");
    const int current = currentGroupIndex();
    // With no groups the tile loop below has nothing to draw, so the heading row carries a message
    // instead. Its text keeps 150 px free for the heading on the left and 130 px on the right.
    if (presetGroups.empty())
    {
        g.setColour(uiColour(uiDim));
        g.setFont(bold(12.0f));
        g.drawText(
            "NO VOCAL PRESETS YET  " + dot + "  PUT THE QUORVANE VOCAL BANK IN MUSIC / QUORVANE / PRESETS",
            soundArea.withTrimmedLeft(150).withTrimmedRight(130), juce::Justification::centredLeft, true);
    }
    // Tiles and groups are separate lists, so the loop stops at the shorter one and neither is
    // read past its end.
    for (int i = 0; i < (int)groupTiles.size() && i < (int)presetGroups.size(); ++i)
    {
        const auto tile = groupTiles[(size_t)i];
        const auto c = groupColour(i);
        // Emptiness is judged for the list being shown, so the same group can look dim in one list
        // and normal in the other.
        const bool empty = presetGroups[(size_t)i].lists[shownList].empty();
        if (i == current)
        {
            g.setColour(c.withAlpha(0.14f));
            fillRounded(g, tile.toFloat(), 9.0f);
            g.setColour(c);
            strokeRounded(g, tile.toFloat().reduced(0.8f), 9.0f, 2.0f);
        }
        else
        {
            g.setColour(uiColour(uiWindow).withAlpha(0.55f));
            fillRounded(g, tile.toFloat(), 9.0f);
            g.setColour(uiColour(uiLine).brighter(0.2f));
            strokeRounded(g, tile.toFloat().reduced(0.6f), 9.0f, 1.2f);
        }
        // This is a copy, so the marker appended for the current group does not end up in the
        // stored name.
        auto name = presetGroups[(size_t)i].name;
        if (i == current)
            name << juce::String::fromUTF8(" \xe2\x96\xbe");
        g.setColour(empty ? uiColour(uiDim).withAlpha(0.45f) : uiColour(uiText));
        g.setFont(bold(13.0f));
        g.drawFittedText(name, tile.withTrimmedBottom(10).reduced(4, 0), juce::Justification::centred, 1,
                         0.75f);
        g.setColour(empty ? c.withAlpha(0.35f) : c);
        fillRounded(g, (float)tile.getX() + 10.0f, (float)tile.getBottom() - 9.0f,
                    (float)tile.getWidth() - 20.0f, 3.0f, 1.5f);
    }
    drawButtonBox(g, listButton,
                  juce::String(shownList == 0 ? "MAIN" : "ADLIB") + juce::String::fromUTF8(" \xe2\x96\xbe"),
                  uiColour(uiDim), false, true, 12.5f);
}

// Returns the key to highlight, or -1 for none, and writes the matching scale to the reference.
// Detected values are used only with engine version 2 or later, no fixed key and autoKey on; a
// fixed key takes precedence over detection.
int VocalView::shownKey(int& scale) const
{
    const auto& tuner = processor.getVoxEngine().getTuner();
    if (processor.getEngineVersion() >= 2 && voxParams.key < 0 && voxParams.autoKey)
    {
        scale = tuner.detectedScale.load(std::memory_order_relaxed);
        return tuner.detectedKey.load(std::memory_order_relaxed);
    }
    scale = voxParams.scale;
    // Other negative values are folded into -1, so callers have a single "no key" result to deal
    // with.
    return voxParams.key >= 0 ? voxParams.key : -1;
}

void VocalView::paintKeyRow(juce::Graphics& g)
{
    drawPanelBox(g, keyArea.toFloat(), 16.0f);
    drawSectionHeading(g, keyArea, 2, themeColour(2), "Key");
    int scale = 1;
    // shownKey sets scale on both of its paths, so the initial 1 is never what the chips are
    // coloured with.
    const int shown = shownKey(scale);
    for (int j = 0; j < (int)keyChips.size(); ++j)
    {
        const auto chip = keyChips[(size_t)j].toFloat();
        // Compares with the parameter and not with the shown key: only a key fixed by the user
        // fills its chip. A detected key merely brightens the names of its notes, and with a
        // negative key no chip matches.
        if (j == voxParams.key)
        {
            g.setColour(themeColour(2));
            fillRounded(g, chip, 7.0f);
            g.setColour(uiColour(uiWindow));
        }
        else
        {
            g.setColour(uiColour(uiWindow).withAlpha(0.55f));
            fillRounded(g, chip, 7.0f);
            g.setColour(uiColour(uiLine).brighter(0.2f));
            strokeRounded(g, chip.reduced(0.6f), 7.0f, 1.2f);
            g.setColour(shown >= 0 && isNoteInKey(j, shown, scale) ? uiColour(uiText) : uiColour(uiDim));
        }
        g.setFont(bold(13.5f));
        g.drawText(noteNames[j], chip, juce::Justification::centred, true);
    }

    // Repeats the condition inside shownKey. The two have to change together, or the button text
    // would disagree with the highlighted notes.
    const bool autoShown = processor.getEngineVersion() >= 2 && voxParams.key < 0 && voxParams.autoKey;
    juce::String autoText = "CHROMATIC";
    if (autoShown)
    {
        const auto& tuner = processor.getVoxEngine().getTuner();
        const int detected = tuner.detectedKey.load(std::memory_order_relaxed);
        // A negative detection means no key found so far, and it must be caught before the modulo,
        // which would otherwise produce a negative index.
        autoText = detected < 0 ? juce::String("AUTO KEY")
                                : "AUTO " + juce::String(noteNames[detected % 12]) +
                                      (tuner.detectedScale.load(std::memory_order_relaxed) != 0 ? "m" : "");
    }
    // Lit whenever no key is fixed, so it covers both the chromatic and the automatic case; only
    // the text tells them apart.
    drawButtonBox(g, autoKeyButton, autoText, themeColour(1), voxParams.key < 0, true, 11.5f);
    // Scale 1 is minor and 0 is major. Both buttons stay unlit without a fixed key, because the
    // stored scale then has no root to apply to.
    drawButtonBox(g, minorButton, "MIN", themeColour(2), voxParams.scale == 1 && voxParams.key >= 0, true,
                  12.5f);
    drawButtonBox(g, majorButton, "MAJ", themeColour(2), voxParams.scale == 0 && voxParams.key >= 0, true,
                  12.5f);
    // State 1 is listening and 2 has a result to show; any other value falls back to the prompt.
    const juce::String detectText = keyDetectState == 1   ? juce::String("LISTENING...")
                                    : keyDetectState == 2 ? keyDetectResult
                                                          : juce::String::fromUTF8("\xe2\x97\x89 DETECT");
    drawButtonBox(g, detectButton, detectText, themeColour(1), keyDetectState > 0, true, 12.0f);
    if (keyDetectState == 1)
    {
        // The bar is full once the histogram total reaches 8: a total of 2 gives 0.25 and 6 gives
        // 0.75. The clamp keeps a larger total from drawing past the button.
        const float p = juce::jlimit(
            0.0f, 1.0f,
            processor.getVoxEngine().getTuner().listenHistogram.total.load(std::memory_order_relaxed) / 8.0f);
        const auto d = detectButton.toFloat();
        const juce::Rectangle<float> track(d.getX() + 10.0f, d.getBottom() - 6.0f,
                                           std::max(0.0f, d.getWidth() - 20.0f), 2.5f);
        g.setColour(themeColour(1).withAlpha(0.25f));
        g.fillRect(track);
        g.setColour(themeColour(1));
        g.fillRect(track.withWidth(track.getWidth() * p));
    }
}

void VocalView::paintLiveTune(juce::Graphics& g)
{
    const auto area = liveTuneArea;
    drawPanelBox(g, area.toFloat(), 16.0f);
    // The heading gets only the top 46 px, the height that the legend texts are centred in as
    // well, so they share one line.
    drawSectionHeading(g, area.withHeight(46), 3, themeColour(1), "Live tune");
    const float x = (float)area.getX(), y = (float)area.getY();
    g.setFont(bold(11.5f));
    {
        // The legend repeats the look of the curves below: dashed for the incoming pitch, solid
        // for the tuned one. If a curve changes its style, its sample here has to follow.
        juce::Path dash, dashed;
        dash.startNewSubPath(x + 170.0f, y + 23.0f);
        dash.lineTo(x + 192.0f, y + 23.0f);
        const float lengths[2] = {4.0f, 3.0f};
        juce::PathStrokeType(1.6f).createDashedStroke(dashed, dash, lengths, 2);
        g.setColour(uiColour(uiText).withAlpha(0.6f));
        g.fillPath(dashed);
    }
    g.setColour(uiColour(uiDim));
    g.drawText("YOU", juce::Rectangle<float>(x + 198.0f, y, 172.0f, 46.0f), juce::Justification::centredLeft,
               true);
    g.setColour(themeColour(2));
    fillRounded(g, x + 240.0f, y + 21.5f, 22.0f, 3.0f, 1.5f);
    g.setColour(uiColour(uiDim));
    g.drawText("TUNED", juce::Rectangle<float>(x + 268.0f, y, 102.0f, 46.0f),
               juce::Justification::centredLeft, true);

    const bool edits = hasEdits();
    // In edit mode the same tuneButton and editButton areas carry other texts, so click handling
    // has to look at the mode as well as at the position.
    if (!processor.isVoxEditModeOnMessageThread())
    {
        struct Bar
        {
            juce::Rectangle<int> r;
            const char* label;
            int labelWidth;
            float value;
            juce::Colour colour;
            juce::String text;
        };
        // The speed bar is inverted because a lower time means faster correction: 20 ms fills 0.8
        // of it, 0 ms fills it all, and 100 ms or more leaves only the minimum. The text shows the
        // value itself, rounded but not clamped.
        const Bar bars[2] = {{speedSlider, "SPEED", 48,
                              juce::jlimit(0.0f, 1.0f, 1.0f - voxParams.speed / 100.0f), themeColour(2),
                              juce::String(juce::roundToInt(voxParams.speed)) + " ms"},
                             {humanizeSlider, "HUMANIZE", 68, juce::jlimit(0.0f, 1.0f, voxParams.human),
                              themeColour(1), percentText(voxParams.human)}};
        for (const auto& b : bars)
        {
            const auto r = b.r.toFloat();
            g.setColour(uiColour(uiDim));
            g.setFont(bold(11.0f));
            g.drawText(b.label,
                       juce::Rectangle<float>(r.getX() - (float)b.labelWidth - 4.0f, r.getY() - 6.0f,
                                              (float)b.labelWidth, 20.0f),
                       juce::Justification::centredRight, true);
            g.setColour(uiColour(uiLine).brighter(0.2f));
            fillRounded(g, r, 4.0f);
            g.setColour(b.colour);
            // The fill is at least 8 px wide, twice the corner radius, so its round ends keep
            // their shape near zero.
            fillRounded(g, r.withWidth(std::max(r.getWidth() * b.value, 8.0f)), 4.0f);
            g.setColour(uiColour(uiDim).withAlpha(0.8f));
            g.setFont(bold(9.5f));
            g.drawText(b.text, juce::Rectangle<float>(r.getX(), r.getY() + 9.0f, r.getWidth(), 12.0f),
                       juce::Justification::centredRight, true);
        }
        juce::String tuneText = "TUNE OFF";
        // The tuner counts as live while the last pitch is less than 1.0 old by now(); after that
        // the text only says that tuning is on.
        if (voxParams.tune)
            tuneText = now() - lastPitchTime < 1.0 ? juce::String::fromUTF8("\xe2\x97\x8f LIVE")
                                                   : juce::String::fromUTF8("\xe2\x97\x8b TUNE ON");
        drawButtonBox(g, tuneButton, tuneText, themeColour(1), voxParams.tune, true, 12.5f);
        drawButtonBox(g, editButton,
                      edits ? juce::String::fromUTF8("\xe2\x97\x8f EDIT NOTES") : "FREEZE + EDIT",
                      themeColour(2), edits, true, 11.5f);
        paintLivePitch(g);
    }
    else
    {
        drawButtonBox(g, refreezeButton, juce::String::fromUTF8("\xe2\x9d\x84 RE-FREEZE"), themeColour(1),
                      false, true, 11.5f);
        drawButtonBox(g, tuneButton, juce::String::fromUTF8("\xe2\x97\x80 LIVE VIEW"), themeColour(1), false,
                      true, 11.5f);
        drawButtonBox(g, editButton, "CLEAR EDITS", themeColour(0), false, edits, 11.5f);
        g.setColour(uiColour(uiDim));
        g.setFont(bold(10.0f));
        // The width works out so that the text ends 10 px left of the re-freeze button, wherever
        // the layout puts that button.
        g.drawFittedText("DRAG A NOTE UP / DOWN  " + dot + "  SHIFT = FINE  " + dot +
                             "  DOUBLE-CLICK = RESET",
                         juce::Rectangle<int>(area.getX() + 360, area.getY() + 8,
                                              refreezeButton.getX() - area.getX() - 370, 30),
                         juce::Justification::centredRight, 1, 0.8f);
        paintNoteEditor(g);
    }
}

// Draws the newest 640 pitch points, or a frozen copy of them, with the latest one on a vertical
// line at the right. Rows centre on pitchCentre, while the editor has its own noteCentre, so
// switching modes does not disturb either position.
void VocalView::paintLivePitch(juce::Graphics& g)
{
    const auto area = pitchArea.toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float rowH = h / 13.0f;
    const int top = juce::roundToInt(pitchCentre) + 6;
    // L is the left edge of the plot after the 46 px label column, and X is the line for the
    // present moment, 82 percent across. With w = 546 the plot is 500 wide and X lies at x + 456.
    const float L = x + 46.0f, Wp = std::max(0.0f, w - 46.0f), X = L + 0.82f * Wp;

    g.setColour(uiColour(uiWindow).withAlpha(0.7f));
    fillRounded(g, area, 8.0f);
    // Saves the state before the clip is narrowed and restores it when the function returns, so
    // the rounded background is drawn unclipped and later sections keep their own clip.
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(pitchArea);
    paintNoteRows(g, pitchArea, top, voxParams.key, voxParams.scale);
    g.setColour(uiColour(uiText).withAlpha(0.025f));
    g.fillRect(X, y, L + Wp - X, h);

    const auto& tuner = processor.getVoxEngine().getTuner();
    float input[640], tuned[640], xs[640];
    // The size test protects the indexing below: a frozen flag without a full set of 640 points
    // falls back to the live data.
    const bool frozen = pitchFrozen && frozenInput.size() == 640;
    // One read of the count fixes the window for the whole frame, even if the count moves on
    // meanwhile. The acquire order keeps the slot reads below from being moved ahead of it.
    const uint32_t n = tuner.liveCount.load(std::memory_order_acquire);
    for (int j = 0; j < 640; ++j)
    {
        // Spreads the points from L + 4 to exactly X, so index 639 lands on the line for the
        // present moment.
        xs[j] = (L + 4.0f) + (X - L - 4.0f) * (float)j / 639.0f;
        if (frozen)
        {
            input[j] = frozenInput[(size_t)j];
            tuned[j] = frozenTuned[(size_t)j];
            continue;
        }
        // Signed arithmetic is needed because n is unsigned and may be below 640. With n = 100 the
        // first 540 points are negative and become "no pitch", and j = 540 reads the very first
        // value.
        const int64_t p = (int64_t)n - 640 + j;
        if (p < 0)
            input[j] = tuned[j] = -1.0f;
        else
        {
            // The position wraps in a ring of 1024 slots: n = 2000 reads positions 1360 to 1999,
            // which are slots 336 to 975.
            input[j] = tuner.liveInput[(size_t)(p % 1024)].load(std::memory_order_relaxed);
            tuned[j] = tuner.liveTuned[(size_t)(p % 1024)].load(std::memory_order_relaxed);
        }
    }
    if (!frozen)
    {
        g.setColour(uiColour(uiLine).withAlpha(0.8f));
        // Grid lines belong to positions in the stream and not to pixels, so they scroll with the
        // curve. As 640 is a multiple of 64, n + j can stand in for the real position: n = 1000
        // puts a line at j = 24, which is position 384.
        for (int j = 0; j < 640; ++j)
            if ((int64_t)n - 640 + j >= 0 && (n + (uint32_t)j) % 64 == 0)
                g.fillRect(xs[j], y, 1.0f, h);
    }
    // Only the local arrays are smoothed. The frozen copies stay raw, so repainting a paused view
    // does not smooth them again and again.
    smooth(input);
    smooth(tuned);
    // Checked after smoothing, so a lone stray point does not hide the prompt.
    const bool anyTuned = std::any_of(tuned, tuned + 640, [](float v) { return v > 0.0f; });
    if (!anyTuned)
    {
        g.setColour(uiColour(uiDim));
        g.setFont(bold(12.5f));
        g.drawText(voxParams.tune ? "SING OR PLAY A VOCAL  " + dot + "  YOUR PITCH SHOWS UP HERE, TUNED LIVE"
                                  : "TUNE IS OFF  " + dot + "  CLICK TUNE OFF TO SWITCH IT BACK ON",
                   area, juce::Justification::centred, true);
    }
    else if (pitchFrozen)
    {
        g.setColour(themeColour(2));
        g.setFont(bold(11.0f));
        g.drawText(
            juce::String::fromUTF8("\xe2\x9d\x9a\xe2\x9d\x9a  PAUSED WITH YOUR DAW  \xc2\xb7  PLAY TO GO ON  "
                                   "\xc2\xb7  FREEZE + EDIT TO FIX NOTES"),
            juce::Rectangle<float>(x + 10.0f, y + 8.0f, std::max(0.0f, w - 20.0f), std::max(0.0f, h - 16.0f)),
            juce::Justification::topLeft, true);
    }
    const auto tunedPath = runsPath(tuned, xs, (float)top, rowH, y);
    const auto inputPath = runsPath(input, xs, (float)top, rowH, y);
    // Layers go from back to front: a wide translucent band most of a row high, the dashed input,
    // then the thin tuned line, so the input stays visible over the band and the tuned line stays
    // on top.
    g.setColour(themeColour(2).withAlpha(0.16f));
    g.strokePath(tunedPath, juce::PathStrokeType(0.7f * rowH, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    {
        juce::Path dashed;
        const float lengths[2] = {4.5f, 3.5f};
        juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke(dashed, inputPath, lengths, 2);
        g.setColour(uiColour(uiText).withAlpha(0.55f));
        g.fillPath(dashed);
    }
    g.setColour(themeColour(2));
    g.strokePath(tunedPath,
                 juce::PathStrokeType(2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(themeColour(1));
    g.fillRect(X - 1.0f, y, 2.0f, h);
    // The dot sits on the newest tuned point. Smoothing has already removed that point if its
    // predecessor was not close, so the dot does not jump to a single stray reading.
    if (tuned[639] > 0.0f)
        g.fillEllipse(X - 6.0f, ((float)top - tuned[639] + 0.5f) * rowH + y - 6.0f, 12.0f, 12.0f);
}

void VocalView::paintNoteEditor(juce::Graphics& g)
{
    // The same layout that noteAt uses for hit testing. Drawing with any other geometry would put
    // the blocks somewhere else than where they react to the mouse.
    const auto l = pitchLayout();
    const auto area = pitchArea.toFloat();
    g.setColour(uiColour(uiWindow).withAlpha(0.7f));
    fillRounded(g, area, 8.0f);
    // Has to be matched by the restoreState further down, so an early return must not be added
    // between the two.
    g.saveState();
    g.reduceClipRegion(pitchArea);
    paintNoteRows(g, pitchArea, l.topNote, voxParams.key, voxParams.scale);

    for (auto P = (int64_t)std::floor(l.windowStart); P <= (int64_t)std::ceil(l.windowStart + l.windowLength);
         ++P)
    {
        // Every fourth position starts a bar, and once the window is longer than 24 only those
        // lines remain, to avoid a dense grid. Labels count from 1: position 8 shows 8 / 4 + 1 =
        // 3.
        const bool barLine = P % 4 == 0;
        if (!barLine && l.windowLength > 24.0)
            continue;
        const float px = l.xOf((double)P);
        g.setColour(uiColour(uiLine).withAlpha(barLine ? 1.0f : 0.5f));
        g.fillRect(px, l.plotTop, barLine ? 1.5f : 1.0f, l.plotHeight);
        if (barLine)
        {
            g.setColour(uiColour(uiDim).withAlpha(0.7f));
            g.setFont(bold(9.5f));
            g.drawText(juce::String(P / 4 + 1),
                       juce::Rectangle<float>(px + 4.0f, l.plotTop + 2.0f, 30.0f, 12.0f),
                       juce::Justification::centredLeft, false);
        }
    }

    const auto& notes = processor.getVoxNotes();
    // Finds the edit of the note that covers time t, or 0 between notes. The end is exclusive, so
    // where two notes touch the later one applies; where they overlap the first in the list wins.
    const auto editAt = [&notes](double t)
    {
        for (const auto& n : notes)
            if (n.start <= t && t < n.end)
                return n.edit;
        return 0.0f;
    };
    {
        juce::Path inputPath, tunedPath;
        // Both lists are filled and cleared together and so have equal length, which lets endRun
        // walk them with one index.
        std::vector<juce::Point<float>> in, tu;
        const auto endRun = [&]
        {
            // Runs shorter than 6 points are thrown away, the same limit as in the live view.
            // Clearing happens either way, so the next run starts empty.
            if (in.size() >= 6)
            {
                inputPath.startNewSubPath(in[0]);
                tunedPath.startNewSubPath(tu[0]);
                for (size_t k = 1; k < in.size(); ++k)
                {
                    inputPath.lineTo(in[k]);
                    tunedPath.lineTo(tu[k]);
                }
            }
            in.clear();
            tu.clear();
        };
        double prevTime = -1.0;
        float prevPitch = -1.0f, prevTarget = -1.0f;
        // Half a unit of margin on both sides lets the curves run on to the edges of the window
        // instead of stopping at the last point inside it.
        const double lo = l.windowStart - 0.5, hi = l.windowStart + l.windowLength + 0.5;
        const auto curve = processor.getPitchCurve(); // held while the loop reads it
        for (const auto& pt : *curve)
        {
            if (pt.time < lo || pt.time > hi)
            {
                endRun();
                continue;
            }
            // A run breaks at a time gap above 0.06, a pitch step above 0.6 or a missing pitch.
            // The target is compared before edits are added, so an edit alone does not break the
            // line: targets 60 and 60.2 with edits 0 and 2 stay joined, drawn from 60 to 62.2.
            if (pt.time - prevTime > 0.06 || std::abs(pt.pitch - prevPitch) > 0.6f ||
                std::abs(pt.target - prevTarget) > 0.6f || pt.pitch <= 0.0f || pt.target <= 0.0f)
                endRun();
            prevTime = pt.time;
            prevPitch = pt.pitch;
            prevTarget = pt.target;
            if (pt.pitch > 0.0f && pt.target > 0.0f)
            {
                in.push_back({l.xOf(pt.time), l.yOf(pt.pitch)});
                // Curve points hold the unedited target and the edit is added only here, so
                // dragging a note moves the drawn line without changing the recorded curve.
                tu.push_back({l.xOf(pt.time), l.yOf(pt.target + editAt(pt.time))});
            }
        }
        // The last run has no following point to close it, so it is closed here or it would not be
        // drawn.
        endRun();
        juce::Path dashed;
        const float lengths[2] = {4.5f, 3.5f};
        juce::PathStrokeType(1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke(dashed, inputPath, lengths, 2);
        g.setColour(uiColour(uiText).withAlpha(0.4f));
        g.fillPath(dashed);
        g.setColour(themeColour(2).withAlpha(0.85f));
        g.strokePath(tunedPath,
                     juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Blocks are a little lower than their row, which keeps notes in neighbouring rows apart.
    const float H = 0.78f * l.rowHeight;
    for (int i = 0; i < (int)notes.size(); ++i)
    {
        const auto& n = notes[(size_t)i];
        if (n.end < l.windowStart || n.start > l.windowStart + l.windowLength)
            continue;
        const float x1 = l.xOf(n.start);
        // The minimum of 6 px is the one noteAt applies. Change both together, or short notes
        // could be clicked outside their visible block.
        const float w = std::max(l.xOf(n.end), x1 + 6.0f) - x1;
        const bool edited = n.edit != 0.0f;
        // An edited note leaves a dashed outline at its original pitch, so the distance it was
        // moved can be seen.
        if (edited)
        {
            juce::Path ghost, dashed;
            ghost.addRoundedRectangle(x1, l.yOf(n.note) - H / 2.0f, w, H, 0.45f * H);
            const float lengths[2] = {3.0f, 3.0f};
            juce::PathStrokeType(1.0f).createDashedStroke(dashed, ghost, lengths, 2);
            g.setColour(uiColour(uiDim).withAlpha(0.6f));
            g.fillPath(dashed);
        }
        const juce::Rectangle<float> body(x1, l.yOf(n.note + n.edit) - H / 2.0f, w, H);
        const auto c = edited ? themeColour(2) : themeColour(1);
        const bool dragged = i == dragNote;
        // Dragging takes precedence over the edited state, so the held note stands out whether or
        // not it has an edit yet.
        g.setColour(c.withAlpha(dragged ? 0.5f : edited ? 0.34f : 0.2f));
        fillRounded(g, body, 0.45f * H);
        g.setColour(c.withAlpha(dragged ? 1.0f : 0.85f));
        strokeRounded(g, body, 0.45f * H, dragged ? 2.2f : 1.4f);
        if (edited && w > 30.0f)
        {
            const float e = n.edit;
            // Within 0.005 of a whole number the decimals are dropped: 1.997 shows as +2 and 0.5
            // as +0.50. A minus sign comes from the number itself, so only the plus is added by
            // hand.
            const juce::String text =
                (e > 0 ? "+" : "") + (std::abs(e - std::round(e)) < 0.005f ? juce::String((int)std::round(e))
                                                                           : juce::String(e, 2));
            g.setColour(uiColour(uiText));
            g.setFont(bold(10.0f));
            g.drawText(text, juce::Rectangle<float>(x1 + 6.0f, body.getY(), std::max(0.0f, w - 12.0f), H),
                       juce::Justification::centredLeft, true);
        }
    }

    if (processor.isHostPlaying())
    {
        const double pos = processor.getHostPosition();
        // The playhead is left out when it is outside the window. The view does not follow it
        // here.
        if (l.windowStart <= pos && pos <= l.windowStart + l.windowLength)
        {
            g.setColour(themeColour(1));
            g.fillRect(l.xOf(pos) - 1.0f, l.plotTop, 2.0f, l.plotHeight);
        }
    }
    // The clip ends here, before the hint, so the hint box is not cut at the edge of the pitch
    // area.
    g.restoreState();

    // Missing notes come first, since the other advice is useless without them. With tuning on,
    // the hint disappears during playback, and an empty string means that no box is drawn.
    juce::String hint;
    if (notes.empty())
        hint = "NO NOTES YET  " + dot + "  PRESS PLAY IN YOUR DAW: THE VOCAL FILLS IN AS IT PLAYS";
    else if (voxParams.tune)
        hint = processor.isHostPlaying() ? juce::String()
                                         : juce::String("PRESS PLAY IN YOUR DAW TO HEAR YOUR EDITS");
    else
        hint = "TUNE IS OFF  " + dot + "  TURN IT ON IN LIVE VIEW TO HEAR YOUR EDITS";
    if (hint.isNotEmpty())
    {
        const auto font = bold(11.0f);
        // The box is measured from the text, with 9 px of padding on each side; the text offset of
        // 17 below is the box offset of 8 plus that padding.
        const float W = std::ceil(font.getStringWidthFloat(hint)) + 18.0f;
        g.setColour(uiColour(uiWindow).withAlpha(0.85f));
        fillRounded(g, l.plotLeft + 8.0f, l.plotTop + 18.0f, W, 20.0f, 5.0f);
        g.setFont(font);
        g.setColour(notes.empty() ? uiColour(uiText) : themeColour(2));
        g.drawText(hint, juce::Rectangle<float>(l.plotLeft + 17.0f, l.plotTop + 18.0f, W - 9.0f, 20.0f),
                   juce::Justification::centredLeft, true);
    }
}

void VocalView::paintShapeHeader(juce::Graphics& g)
{
    const auto a = shapeHeaderArea;
    drawSectionHeading(g, a, 4, themeColour(3), "Shape it");
    g.setColour(uiColour(uiDim));
    g.setFont(bold(11.0f));
    // The 460 px taken off the width stay free for the buttons on the right. In a narrow window
    // the width stops at 0 instead of turning negative.
    g.drawText("EVERY STAGE, ALWAYS VISIBLE  " + dot + "  CLICK A TITLE TO BYPASS",
               juce::Rectangle<int>(a.getX() + 160, a.getY(),
                                    std::max(0, std::max(0, a.getWidth() - 160) - 460), a.getHeight()),
               juce::Justification::centredLeft, true);
    drawButtonBox(g, eqButton, "EQ", uiColour(uiDim), false, true, 12.5f);
    drawButtonBox(g, widthButton, "WIDTH", uiColour(uiDim), false, true, 12.5f);
    drawButtonBox(g, layersButton, "LAYERS", uiColour(uiDim), false, true, 12.5f);
    // The parameter is read again at every paint, so a change made elsewhere, for example by host
    // automation, shows at the next repaint.
    drawButtonBox(g, abDryButton, "A/B DRY", uiColour(uiText), parameterOn(processor, "dry"), true, 12.5f);
    // This button is always drawn lit, so the mark after its text is what shows whether the rack
    // is on.
    drawButtonBox(g, mixRackButton,
                  parameterOn(processor, "rackOn") ? juce::String::fromUTF8("MIX RACK \xe2\x97\x8f")
                                                   : juce::String("MIX RACK"),
                  themeColour(0), true, true, 12.5f);
}

void VocalView::paintStageCard(juce::Graphics& g, int c)
{
    // The order is fixed: index c also selects the areas, the colour and the drawing branch below,
    // so a reordered title would sit on the wrong graph.
    static const char* const titles[4] = {"COMPRESSOR", "SATURATION", "DELAY", "REVERB"};
    const auto s = knobGroupColour(c);
    const bool active = stageActive(c);
    const auto card = stageAreas[c];
    const int x = card.getX(), y = card.getY(), w = card.getWidth();
    drawPanelBox(g, card.toFloat(), 16.0f);
    g.setColour(active ? s : uiColour(uiDim).withAlpha(0.5f));
    g.fillEllipse((float)x + 14.0f, (float)y + 15.0f, 10.0f, 10.0f);
    g.setColour(active ? uiColour(uiText) : uiColour(uiDim));
    g.setFont(bold(15.0f));
    g.drawText(titles[c], juce::Rectangle<int>(x + 32, y, std::max(0, std::max(0, w - 28) - 18), 40),
               juce::Justification::centredLeft, true);
    g.setColour(active ? s : uiColour(uiDim));
    g.setFont(bold(11.5f));
    g.drawText(active ? "ON" : "OFF", juce::Rectangle<int>(x + 14, y, std::max(0, w - 28), 40),
               juce::Justification::centredRight, true);

    // The graph is drawn for inactive stages as well, only fainter, so settings can be judged
    // before a stage is switched on.
    const auto T = stageTypeAreas[c].toFloat();
    g.setColour(uiColour(uiWindow).withAlpha((juce::uint8)191));
    fillRounded(g, T, 8.0f);
    const juce::Rectangle<float> I(T.getX() + 10.0f, T.getY() + 8.0f, std::max(0.0f, T.getWidth() - 20.0f),
                                   std::max(0.0f, T.getHeight() - 16.0f));
    const float bottom = I.getBottom();
    g.setFont(cardFont());
    const auto& v = voxParams;

    if (c == 0)
    {
        const float b = I.getWidth() / 48.0f;
        g.setColour(s.withAlpha(active ? 0.9f : 0.3f));
        for (int j = 0; j < 48; ++j)
        {
            // The history is a ring of 48 readings. Starting at the count gives the oldest on the
            // left, and count + 47, which the text below uses, is the newest on the right.
            const float reading = grHistory[(grHistoryCount + j) % 48];
            // Readings are negative decibels and 18 dB fills the height: -9 gives 0.5. A bar keeps
            // at least 1.5 px, so the row stays visible with no reduction at all.
            const float level = juce::jlimit(0.0f, 1.0f, -reading / 18.0f);
            g.fillRect(I.getX() + 1.0f + (float)j * b, I.getY(), b - 2.0f,
                       std::max((I.getHeight() - 16.0f) * level, 1.5f));
        }
        g.setColour(uiColour(uiDim));
        g.drawText("GAIN REDUCTION " + juce::String(grHistory[(grHistoryCount + 47) % 48], 1) + " dB", I,
                   juce::Justification::bottomLeft, true);
    }
    else if (c == 1)
    {
        // The floor of 1.01 keeps tanh(d) well away from zero, because the curve divides by it.
        const float d = std::max(v.drive, 1.01f), gm = v.gritmix, yc = I.getY() + I.getHeight() / 2.0f;
        juce::Path reference, curve;
        for (int j = 0; j <= 60; ++j)
        {
            const float u = 2.0f * (float)j / 60.0f - 1.0f, px = I.getX() + (float)j * I.getWidth() / 60.0f;
            const float ry = yc - I.getHeight() * u * 0.46f;
            // Dividing by tanh(d) pins the curve to the reference at both ends for any drive, and
            // gm blends between the straight line and the shaped one. With d = 2, u = 0.5 and gm =
            // 1 the result is about 0.79 instead of 0.5.
            const float cy =
                yc - I.getHeight() * (std::tanh(u * d) * gm / std::tanh(d) + (1.0f - gm) * u) * 0.46f;
            if (j == 0)
            {
                reference.startNewSubPath(px, ry);
                curve.startNewSubPath(px, cy);
            }
            else
            {
                reference.lineTo(px, ry);
                curve.lineTo(px, cy);
            }
        }
        g.setColour(uiColour(uiLine).brighter(0.3f));
        g.strokePath(reference, juce::PathStrokeType(1.0f));
        g.setColour(s.withAlpha(active ? 1.0f : 0.35f));
        g.strokePath(curve, juce::PathStrokeType(2.2f));
        g.setColour(uiColour(uiDim));
        g.drawText(v.drive > 3.0f ? "HOT" : "TAPE", I, juce::Justification::bottomRight, true);
    }
    else if (c == 2)
    {
        const float fb = delayShowsTape ? v.tape[1] : v.pp[1];
        const float m = delayShowsTape ? v.tape[2] : v.pp[2];
        for (int j = 0; j < 7; ++j)
        {
            // Each bar is the previous one times the feedback. With fb = 0.5 and m = 0.25 the
            // heights are 0.6, 0.3, 0.15 and 0.075 of the area, and the fifth, 0.0375, is lifted
            // to the 0.04 minimum. With zero feedback the first bar still shows, as 0 to the power
            // 0 is 1.
            const float height = juce::jlimit(0.04f * I.getHeight(), I.getHeight(),
                                              I.getHeight() * (std::pow(fb, (float)j) * (m + 0.35f)));
            g.setColour(s.withAlpha(active ? 1.0f - 0.1f * (float)j : 0.3f));
            fillRounded(g, I.getX() + 4.0f + 22.0f * (float)j, bottom - height, 10.0f, height, 2.0f);
        }
        g.setColour(uiColour(uiDim));
        // A tape time of zero or less has no number of its own to show, so the text uses 190.
        const juce::String top =
            delayShowsTape
                ? juce::String(juce::roundToInt(v.tape[0] > 0.0f ? v.tape[0] : 190.0f)) + " ms TAPE"
                : juce::String(noteValueNames[nearestNoteValue(v.pp[0])]) + " PING-PONG";
        g.drawText(top, I, juce::Justification::topRight, true);
        g.setColour(uiColour(uiDim).withAlpha((juce::uint8)153));
        g.drawText(juce::String::fromUTF8("\xe2\x87\x84 SWAP"), I, juce::Justification::bottomRight, true);
        juce::String line;
        // A slap without a positive time is shown as the note value 1/8. Each entry ends in two
        // spaces as a separator, and the trim below removes the last pair.
        for (const auto& slap : v.slaps)
            line << "SLAP "
                 << (slap.timeMs > 0.0f ? juce::String(juce::roundToInt(slap.timeMs)) + " ms  " : "1/8  ");
        if (v.e16[1] > 0.0f)
            line << "1/16 ECHO";
        line = line.trim();
        if (line.isNotEmpty())
        {
            g.setColour(uiColour(uiDim));
            g.drawText(line,
                       juce::Rectangle<float>(I.getX() + 0.45f * I.getWidth(), I.getY() + 16.0f,
                                              0.55f * I.getWidth(), std::max(0.0f, I.getHeight() - 16.0f)),
                       juce::Justification::topRight, true);
        }
    }
    else
    {
        // Sizes of zero or less are replaced by 0.4 for the room and 2.0 for the plate, so the
        // curve and the text have a usable length and agree with each other.
        const float size =
            reverbShowsRoom ? (v.room[0] > 0.0f ? v.room[0] : 0.4f) : (v.plate[0] > 0.0f ? v.plate[0] : 2.0f);
        const float m = reverbShowsRoom ? v.room[1] : v.plate[1];
        // The 0.3 offset and the lower limit of 0.15 keep the tail visible even when the mix is
        // zero.
        const float peak = bottom - I.getHeight() * juce::jlimit(0.15f, 1.0f, m + 0.3f);
        juce::Path shape;
        shape.startNewSubPath(I.getX(), bottom);
        shape.lineTo(I.getX() + 6.0f, peak);
        // An exponential fall from the peak, slower for larger sizes: at size 2 the right edge is
        // at exp(-3), about 5 percent of the peak. The floor of 0.3 avoids dividing by a tiny
        // size.
        for (int j = 1; j <= 40; ++j)
            shape.lineTo(I.getX() + 6.0f + (I.getWidth() - 6.0f) * (float)j / 40.0f,
                         bottom -
                             std::exp(-((float)j / 40.0f) * 6.0f / std::max(size, 0.3f)) * (bottom - peak));
        // Returning to the baseline before closing gives the fill a flat bottom.
        shape.lineTo(I.getRight(), bottom);
        shape.closeSubPath();
        g.setColour(s.withAlpha(active ? 0.3f : 0.1f));
        g.fillPath(shape);
        g.setColour(s.withAlpha(active ? 1.0f : 0.35f));
        g.strokePath(shape, juce::PathStrokeType(1.6f));
        g.setColour(uiColour(uiDim));
        const juce::String kind = reverbShowsRoom ? "ROOM " : v.plate[3] < 3600.0f ? "DARK PLATE " : "PLATE ";
        g.drawText(kind + juce::String(size, 1) + " s", I, juce::Justification::topRight, true);
    }
}

void VocalView::paintOutput(juce::Graphics& g)
{
    const auto a = outputArea;
    drawPanelBox(g, a.toFloat(), 14.0f);
    g.setColour(uiColour(uiText));
    g.setFont(bold(15.0f));
    g.drawText("Output", juce::Rectangle<int>(a.getX() + 20, a.getY(), 110, a.getHeight()),
               juce::Justification::centredLeft, true);
    g.setColour(uiColour(uiDim));
    g.setFont(bold(11.0f));
    g.drawText("SPACE SCALES EVERY DELAY, REVERB AND WIDTH SEND",
               juce::Rectangle<int>(a.getX() + 600, a.getY(), std::max(0, a.getWidth() - 620), a.getHeight()),
               juce::Justification::centredRight, true);
}

} // namespace quorvane
