/*
 * Lays out, paints and animates the card of one pack, and runs its opening, closing and preview
 * playing. openDetail fills the card, shows it and sets detailTarget; from then on each
 * stepDetailAnimation call moves detailAnim towards that target, and applyDetailAnimation turns
 * the value into scale, position and opacity. The layout methods derive everything from the card's
 * current size and buttonRows, so resized has to run after the buttons change and before paint.
 * Closing merely sets the target to 0, and the card goes on painting its pack until the animation
 * gets there.
 */
#include "PackStore.h"
#include "PackStoreColours.h"
#include "presets/ui/StoreDrawing.h"
#include "services/UsageStatistics.h"

#include <cmath>

namespace quorvane
{

namespace colours = storecolours;
namespace pk = quorvane::packs;

namespace
{

// Progress per animation step: opening takes seven steps, closing four.
constexpr float openStep = 1.0f / 7.0f;
constexpr float closeStep = 1.0f / 4.0f;
// Far smaller than either step, so it absorbs float rounding without cutting a visible step short.
constexpr float settled = 0.001f;

} // namespace

PackStore::Detail::Detail(PackStore& owner) : store(owner)
{
    addAndMakeVisible(closeButton);
    closeButton.setColour(juce::TextButton::buttonColourId, colours::buttonFill);
    closeButton.setColour(juce::TextButton::textColourOffId, colours::paper);
    closeButton.setColour(juce::ComboBox::outlineColourId, colours::buttonOutline);
    closeButton.setTooltip("Close (Esc)");
    closeButton.onClick = [this] { store.openDetail(-2, false); };
}

int PackStore::Detail::leftWidth() const
{
    return isNarrow() ? getWidth() : juce::roundToInt(0.46f * (float)getWidth());
}

// On a wide card the cube is centred in the left column. For 860 x 520 that column is 396 wide, so
// the side is min(360, 356, 450) = 356 and the cube sits at (20, 82).
juce::Rectangle<float> PackStore::Detail::cubeArea() const
{
    const auto w = (float)getWidth(), h = (float)getHeight();

    if (isNarrow())
    {
        const float c = juce::jmin(250.0f, 0.62f * w);
        return {(w - c) / 2, 40.0f, c, c};
    }

    const auto left = (float)leftWidth();
    const float c = juce::jmin(360.0f, left - 40.0f, h - 70.0f);
    return {(left - c) / 2, (h - c) / 2, c, c};
}

int PackStore::Detail::textLeft() const
{
    return isNarrow() ? 26 : leftWidth() + 4;
}

int PackStore::Detail::textWidth() const
{
    return isNarrow() ? getWidth() - 52 : getWidth() - leftWidth() - 30;
}

int PackStore::Detail::textTop() const
{
    return isNarrow() ? (int)cubeArea().getBottom() + 6 : 48;
}

int PackStore::Detail::hearTop() const
{
    return isNarrow() ? (int)cubeArea().getBottom() + 146 : 208;
}

// Below the buttons when there are any, otherwise below the texts. It relies on buttonRows from
// the last resized: two rows on a wide card give 208 + 68 + 70 = 346.
int PackStore::Detail::insideTop() const
{
    if (!hearButtons.isEmpty())
        return hearTop() + 34 * buttonRows + 70;

    return textTop() + (isNarrow() ? 192 : 212);
}

void PackStore::Detail::resized()
{
    const int w = getWidth();
    closeButton.setBounds(w - 50, 12, 38, 38);

    const auto font = pk::storePlainFont(12.0f, juce::Font::bold);
    int x = textLeft(), y = hearTop();
    buttonRows = hearButtons.isEmpty() ? 0 : 1;

    for (auto* button : hearButtons)
    {
        // Capped to the text column, so a very long name still ends 26 px before the card's right
        // edge.
        const int width = juce::jmin(juce::roundToInt(font.getStringWidthFloat(button->getButtonText())) + 26,
                                     w - textLeft() - 26);

        if (x + width > w - 26 && x > textLeft())
        {
            x = textLeft();
            y += 34;
            ++buttonRows;
        }

        button->setBounds(x, y, width, 28);
        x += width + 6;
    }
}

// The match is by name, so previews that share the current preset's name all light up.
void PackStore::Detail::refreshButtons()
{
    for (auto* button : hearButtons)
    {
        const bool current = button->getButtonText() == store.currentPresetName;
        button->setColour(juce::TextButton::buttonColourId, current ? colours::red : colours::buttonFill);
        button->setColour(juce::TextButton::textColourOffId, current ? juce::Colours::white : colours::paper);
    }

    repaint();
}

void PackStore::Detail::paint(juce::Graphics& g)
{
    // A card whose pack has gone (the catalogue was rebuilt while it closes) draws nothing.
    if (!store.hasPack(index))
        return;

    const auto& pack = store.packs[(size_t)index];
    const int w = getWidth(), h = getHeight();
    const auto colour = juce::Colour(pack.color.argb);

    juce::Path shape;
    shape.addRoundedRectangle(0.5f, 0.5f, (float)juce::jmax(w - 1, 0), (float)juce::jmax(h - 1, 0), 20.0f);
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = juce::String(w) + "x" + juce::String(h) + juce::String(scale) + colour.toString();

    if (key != shadowKey)
    {
        shadowKey = key;
        // Sized in physical pixels, so 800 units at scale 1.5 make 1200 pixels; the drawing below
        // undoes this with 1 / scale.
        shadow = juce::Image(juce::Image::ARGB, juce::jmax(1, (int)std::ceil((float)w * scale)),
                             juce::jmax(1, (int)std::ceil((float)h * scale)), true);
        juce::Graphics shadowGraphics(shadow);
        shadowGraphics.addTransform(juce::AffineTransform::scale(scale));
        juce::DropShadow(colour.withAlpha((juce::uint8)89), 40, {}).drawForPath(shadowGraphics, shape);
    }

    {
        juce::Graphics::ScopedSaveState saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(shadow, juce::AffineTransform::scale(1.0f / scale));
    }
    g.setColour(colours::cardFill);
    g.fillPath(shape);

    const auto cube = cubeArea();

    {
        juce::Graphics::ScopedSaveState saved(g);
        // Keeps the glow's plain rectangle inside the card's rounded corners.
        g.reduceClipRegion(shape);
        g.setGradientFill(juce::ColourGradient(
            colour.withAlpha((juce::uint8)107), cube.getCentre(), juce::Colours::transparentBlack,
            cube.getCentre().translated(0.85f * cube.getWidth(), 0.0f), true));

        if (isNarrow())
            g.fillRect(0, 0, w, juce::jmax(textTop(), 0));
        else
            g.fillRect(0, 0, juce::jmax(leftWidth(), 0), h);
    }

    g.setColour(colour.withAlpha((juce::uint8)140));
    g.strokePath(shape, juce::PathStrokeType(1.5f));

    pk::drawPackCube(g, cube, pack.id, colour, store.clock, 0.0f);

    const int left = textLeft(), width = textWidth(), top = textTop();
    // Each text row gets at most the height left by those above. With top 48 and a card height of
    // 100, the title takes 40, the next row 12 and the blurb 0.
    const int T = juce::jmin(titleRowHeight(), h - top);
    g.setColour(colours::paper);
    g.setFont(pk::storeFont(titleSize()));
    g.drawFittedText(pack.name, left, top, width, T, juce::Justification::centredLeft, 1, 0.7f);

    const int M = juce::jmin(h - top - T, 20);
    auto meta = juce::String(pack.count) + " PRESETS";
    if (pack.tag.isNotEmpty())
        meta << colours::dot << pack.tag;
    g.setColour(colours::gold);
    g.setFont(pk::storeFont(12.0f));
    g.drawText(meta, left, top + T, width, M, juce::Justification::centredLeft, true);

    g.setColour(colours::dimPaper);
    g.setFont(pk::storePlainFont(13.0f));
    g.drawFittedText(pack.blurb, left, top + T + M, width, juce::jmin(h - top - T - M, 54),
                     juce::Justification::topLeft, 3, 0.9f);

    if (!hearButtons.isEmpty())
    {
        g.setFont(pk::storeFont(10.5f));
        g.drawText("TAP TO HEAR", left, hearTop() - 20, width, 16, juce::Justification::centredLeft, true);
    }

    if (!pack.names.isEmpty())
    {
        const int inside = insideTop();
        const int N = h - inside;
        // The heading takes 18 px and a 16 px margin stays at the bottom, hence the 34 below. With
        // N = 208 the names get 174 px, which is 11 lines of 15.
        const int E = juce::jmin(N - 16, 18);
        g.setColour(colours::dimPaper);
        g.setFont(pk::storeFont(10.5f));
        g.drawText("WHAT'S INSIDE", left, inside, width, E, juce::Justification::centredLeft, true);

        const int P = N < 34 ? 0 : N - 34;
        g.setColour(colours::paper.withAlpha((juce::uint8)juce::roundToInt(0.8f * 255.0f)));
        g.setFont(pk::storePlainFont(12.0f));
        g.drawFittedText(pack.names.joinIntoString(juce::String::fromUTF8("  \xc2\xb7  ")), left, inside + E,
                         width, P, juce::Justification::topLeft, juce::jmax(1, P / 15), 1.0f);
    }
}

// Any index without a pack closes the card, not just -2. Nothing is hidden here;
// stepDetailAnimation does that once the card has shrunk.
void PackStore::openDetail(int index, bool fromTap)
{
    if (index == -2 || !hasPack(index))
    {
        detailTarget = 0.0f;
        return;
    }

    for (auto* tile : grid.tiles)
        if (tile->index == index)
        {
            openOrigin = getLocalPoint(&grid, tile->getBounds().getCentre()).toFloat();
            break;
        }

    detail.index = index;
    detail.hearButtons.clear();
    detail.presets = packs[(size_t)index].previews;

    for (const auto& preset : detail.presets)
    {
        auto* button = detail.hearButtons.add(new juce::TextButton(preset.name));
        button->setTooltip("Hear it: loads this preset into the cube");
        // The button holds its own copy of the preset, while the pack index is read from the card
        // at the click.
        button->onClick = [this, preset] { tryPreset(preset, detail.index); };
        detail.addAndMakeVisible(button);
    }

    detail.refreshButtons();
    // setBounds calls resized only when the size changes, so without this call a second pack
    // opened at the same size would have buttons with no bounds.
    detail.resized();
    detail.setBounds(detailBounds());

    scrim.setVisible(true);
    detail.setVisible(true);
    // The order matters: the card is raised last, so it ends up above the scrim and can be
    // clicked.
    scrim.toFront(false);
    detail.toFront(false);
    detailTarget = 1.0f;

    usage::track("click", "STORE OPEN " + packs[(size_t)index].id);

    if (fromTap && !detail.presets.empty())
        tryPreset(detail.presets.front(), index);
}

void PackStore::tryPreset(const PresetData& preset, int index)
{
    // The buttons of a card whose pack has gone stay clickable while it closes.
    if (!hasPack(index))
        return;

    const auto chosen = preset; // onPick may rebuild the card that holds it

    if (onPick)
        onPick(chosen);

    currentPresetName = chosen.name;
    detail.refreshButtons();
    repaintTiles();
    usage::track("click", "PACK TRY " + packs[(size_t)index].id);
}

// The 620 limit matches isNarrow, giving the stacked layout a taller card. A 1000 x 700 store
// yields 860 x 520 at (70, 90); a 600 x 700 one yields 552 x 660 at (24, 20).
juce::Rectangle<int> PackStore::detailBounds() const
{
    const int W = getWidth(), H = getHeight();
    const int d = juce::jmin(W - 48, 860);
    const int e = juce::jmin(H - 40, d < 620 ? 780 : 520);
    return {(W - d) / 2, (H - e) / 2, d, e};
}

void PackStore::applyDetailAnimation()
{
    const float a = detailAnim;
    // Opening overshoots: s runs from 0 to a peak of 1.08 at a = 0.6 and settles at 1. Closing is
    // linear.
    const float s =
        detailTarget > 0.5f ? 1.0f + 2.5f * std::pow(a - 1.0f, 3.0f) + 1.5f * std::pow(a - 1.0f, 2.0f) : a;
    const float k = 0.35f + 0.65f * s;
    const auto c = detail.getBounds().getCentre().toFloat();
    // An origin of (0, 0) counts as unset, and the card then grows in place from its own centre.
    const auto o = openOrigin.isOrigin() ? c : openOrigin;
    const float r = juce::jmin(1.15f * a, 1.0f);

    // Scales by k and puts the card's centre on the line from o to c at fraction r. At a = 0 it
    // sits on the tile at 35% size; at a = 1 this is the identity.
    detail.setTransform(juce::AffineTransform(k, 0.0f, o.x + (c.x - o.x) * r - k * c.x, 0.0f, k,
                                              o.y + (c.y - o.y) * r - k * c.y));
    detail.setAlpha(juce::jlimit(0.0f, 1.0f, 1.6f * a));
    scrim.repaint();
}

void PackStore::stepDetailAnimation()
{
    if (std::abs(detailAnim - detailTarget) <= settled)
    {
        // Closed again before it moved: nothing is left to animate, but the card and its scrim
        // (which takes every click) must still go.
        if (detailAnim == 0.0f && detailTarget == 0.0f && detail.isVisible())
        {
            detail.setVisible(false);
            scrim.setVisible(false);
        }
        return;
    }

    // Starts from the current value, so a card can be reversed midway. Closed at 3/7, it goes to
    // about 0.18 and then to 0, where jmax stops it.
    detailAnim = detailAnim < detailTarget ? juce::jmin(detailAnim + openStep, detailTarget)
                                           : juce::jmax(detailAnim - closeStep, detailTarget);

    // Sevenths and quarters do not add up exactly in floats; land on the target.
    if (std::abs(detailAnim - detailTarget) <= settled)
        detailAnim = detailTarget;

    applyDetailAnimation();

    // An exact comparison works because the value has been clamped or snapped to its target above.
    if (detailAnim == 0.0f)
    {
        detail.setVisible(false);
        scrim.setVisible(false);
    }
}

} // namespace quorvane
