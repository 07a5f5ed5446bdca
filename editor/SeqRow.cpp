/*
 * Draws the step sequencer as a row of sixteen cells and edits a step through a popup menu.
 * Releasing the mouse maps x to a step and opens the menu without blocking; the chosen item id
 * later reaches stepMenuResult, which writes the move to the processor and repaints. Steps are
 * read from the processor on every paint, so the row holds no copy that could go stale. Finished
 * cells are kept as drawings under a key made of what affects their look, except in the sketch
 * theme.
 */
#include "SeqRow.h"

#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveNames.h"
#include "visuals/KeptDrawing.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cstdint>

namespace quorvane
{

namespace
{
juce::Colour rgb(int r, int g, int b)
{
    return juce::Colour((juce::uint8)r, (juce::uint8)g, (juce::uint8)b);
}
} // namespace

int SeqRow::stepAt(float x) const
{
    // A cell is one sixteenth of the width. At width 800 it is 50 wide, so x = 120 gives 2.4 and
    // step 2.
    const float cell = (float)getWidth() * 0.0625f;
    // Before the row has a width, the division below would be by zero.
    if (cell <= 0.0f)
        return 0;
    // A mouse release can land outside the row where the press began: at width 800, x = 800 would
    // give 16 and is held to 15.
    return juce::jlimit(0, numSequencerSteps - 1, (int)(x / cell));
}

// Item ids carry the choice: code 5 becomes id 105. JUCE reports 0 for a dismissed menu, so no
// item may use that id.
juce::PopupMenu SeqRow::buildStepMenu()
{
    juce::PopupMenu menu;
    menu.addItem(restItem, "REST");
    for (int code = 0; code < numMoveCodes; ++code)
    {
        const auto name = moveName(code);
        menu.addItem(moveItemBase + code, name + "    " + moveDescription(name));
    }
    return menu;
}

void SeqRow::stepMenuResult(int step, int result)
{
    if (step >= 0 && step < numSequencerSteps)
    {
        // Reverses the ids of buildStepMenu, so 105 becomes move code 5. A dismissed menu's 0
        // matches neither branch and leaves the step alone.
        if (result == restItem)
            processor->setStepOnMessageThread(step, restMove);
        else if (result >= moveItemBase)
            processor->setStepOnMessageThread(step, result - moveItemBase);
    }
    repaint();
}

void SeqRow::mouseUp(const juce::MouseEvent& e)
{
    // The step is fixed now and captured by value, because the choice arrives after this event is
    // gone.
    const int step = stepAt(e.position.x);
    auto menu = buildStepMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    // Returns at once. The row may be deleted while the menu is open, which the SafePointer turns
    // into a null check.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                       [safe = juce::Component::SafePointer<SeqRow>(this), step](int result)
                       {
                           if (safe != nullptr)
                               safe->stepMenuResult(step, result);
                       });
}

void SeqRow::paint(juce::Graphics& g)
{
    const float cellW = (float)getWidth() / 16.0f;
    // Read once, so a step change during the paint cannot mark two cells or none as current.
    const int current = processor->getCurrentStep();
    g.setFont(themeFont(18.0f, juce::Font::bold));
    const auto font = g.getCurrentFont();
    for (int i = 0; i < 16; ++i)
    {
        const int code = processor->getStep(i);
        const juce::Rectangle<float> cell((float)i * cellW + 3.0f, 3.0f, juce::jmax(cellW - 6.0f, 0.0f),
                                          juce::jmax((float)getHeight() - 6.0f, 0.0f));
        // The name is drawn after the cell because it uses the text colour that paintCell leaves
        // set.
        const auto paintWhole = [&, i, code, cell](juce::Graphics& target)
        {
            paintCell(target, i, code, i == current, cell);
            target.drawText(moveName(code), cell, juce::Justification::centred, true);
        };
        // SKETCH's strokes wander by amounts of their own: its cells are always drawn.
        if (currentThemeIndex == themeSketch)
        {
            paintWhole(g);
            continue;
        }
        // A moving step changes two cells; the others are put back from the last paint of the row.
        KeptDrawing::Key key;
        // The key has to hold everything that changes the cell's pixels. A new input to paintCell
        // must be added here too, or an outdated drawing would be put back.
        key.add(currentThemeIndex).add(i).add(code).add((int)(i == current)).add(cell).add(font);
        // The colours are part of the key besides the theme index, so a changed palette under the
        // same index also gives a new drawing.
        for (const auto colour : themePalette.theme)
            key.add(colour);
        for (const auto colour : themePalette.ui)
            key.add(colour);
        KeptDrawing::draw(
            g, key,
            [&]
            {
                return cell.expanded(4.0f).getUnion(
                    KeptDrawing::textBounds(font, moveName(code), cell, juce::Justification::centred, true));
            },
            paintWhole);
    }
}

// Draws the cell and leaves the text colour set.
void SeqRow::paintCell(juce::Graphics& g, int i, int code, bool current, juce::Rectangle<float> cell)
{
    // Any negative code is a rest.
    const bool rest = code < 0;
    const float x = cell.getX(), w = cell.getWidth(), h = cell.getHeight();
    switch (currentThemeIndex)
    {
    case themeSketch:
    {
        // Unsigned: the products wrap, which in int arithmetic would be undefined.
        const int seed = (int)(((uint32_t)juce::roundToInt(x) * 73856093u) ^ 58048989u ^
                               ((uint32_t)juce::roundToInt(w) * 83492791u) ^ (uint32_t)i);
        // Vertical positions in these themes are absolute and rely on paint starting its cells at
        // y 3: this box begins at 5, two pixels inside.
        const juce::Rectangle<float> inner(x + 2.0f, 5.0f, juce::jmax(w - 4.0f, 0.0f),
                                           juce::jmax(h - 4.0f, 0.0f));
        if (current)
            drawHatchFill(g, inner, 2.6f, 40.0f, 1.0f, 0.6f, seed + 1);
        const juce::Point<float> corners[4] = {inner.getTopLeft(), inner.getTopRight(),
                                               inner.getBottomRight(), inner.getBottomLeft()};
        // Each edge gets a seed of its own so the four strokes differ. The base seed depends on
        // position, width and index alone, so a repaint draws the same strokes again.
        for (int edge = 0; edge < 4; ++edge)
            drawSketchLine(g, corners[edge], corners[(edge + 1) % 4], rest ? 1.0f : 1.6f, rest ? 0.45f : 0.9f,
                           seed + 977 * edge, 2);
        g.setColour(rest && !current ? uiColour(4) : uiColour(3));
        return;
    }
    case themeSlate:
    {
        // Tints every second group of four: step 5 is in group 1 and takes the reddish pair, step
        // 8 is in group 2 and takes the grey pair.
        const bool oddGroup = (i / 4) % 2 == 1;
        const auto base = oddGroup ? (rest ? rgb(110, 74, 76) : rgb(232, 164, 160))
                                   : (rest ? rgb(83, 93, 100) : rgb(221, 228, 232));
        const juce::Rectangle<float> face(x + 2.0f, 7.0f, juce::jmax(w - 4.0f, 0.0f),
                                          juce::jmax(h - 8.0f, 0.0f));
        g.setGradientFill(juce::ColourGradient(base.brighter(0.12f), 0.0f, face.getY(), base.darker(0.18f),
                                               0.0f, face.getBottom(), false));
        g.fillRoundedRectangle(face, 2.5f);
        g.setColour(
            juce::Colours::white.withAlpha((juce::uint8)juce::roundToInt(255.0f * (rest ? 0.12f : 0.45f))));
        g.drawHorizontalLine(7, x + 5.0f, x + 5.0f + juce::jmax(w - 10.0f, 0.0f)); // the 1-px line at y 7.5
        g.setColour(juce::Colour(0xff181c1f));
        g.drawRoundedRectangle(face.reduced(0.5f), 2.5f, 1.0f);
        if (current)
        {
            g.setColour(themeColour(0));
            // The ring lies outside the face: its outer edge is at x + 2 - 1.5 - 1, half a pixel
            // left of the cell. That is why paint reports bounds wider than the cell.
            g.drawRoundedRectangle(face.expanded(1.5f), 3.5f, 2.0f);
        }
        g.setColour(rest ? uiColour(4) : juce::Colour(0xff15191b));
        return;
    }
    case themeSession:
    {
        const int group = i / 4;
        const juce::Rectangle<float> face(x + 2.0f, 9.0f, juce::jmax(w - 4.0f, 0.0f),
                                          juce::jmax(h - 12.0f, 0.0f));
        // A rest keeps its grey even when current, so there only the darker, thicker outline marks
        // the position. Groups 0 to 3 take theme colours 6 to 9.
        if (rest)
            g.setColour(juce::Colour(group % 2 == 1 ? 0xffb4b4b4 : 0xffc4c4c4));
        else
            g.setColour(current ? themeColour(2) : themeColour(6 + group));
        g.fillRect(face);
        g.setColour(juce::Colour(current ? 0xff111111 : 0xff7a7a7a));
        g.drawRect(face, current ? 2.0f : 1.0f);
        g.setColour(juce::Colour(0xff111111));
        return;
    }
    default:
        // Tested before rest, so a current rest gets the same solid fill as a current move.
        if (current)
        {
            g.setColour(themeColour(0));
            g.fillRoundedRectangle(cell, 10.0f);
            g.setColour(uiColour(8));
        }
        else if (rest)
        {
            g.setColour(uiColour(2));
            g.drawRoundedRectangle(cell, 10.0f, 1.5f);
            g.setColour(uiColour(4));
        }
        else
        {
            // The cast picks the withAlpha overload that takes 0 to 255; 38 is about 15 percent
            // opacity.
            g.setColour(themeColour(0).withAlpha((juce::uint8)38));
            g.fillRoundedRectangle(cell, 10.0f);
            g.setColour(themeColour(0));
            g.drawRoundedRectangle(cell, 10.0f, 2.0f);
            g.setColour(uiColour(3));
        }
        return;
    }
}

} // namespace quorvane
