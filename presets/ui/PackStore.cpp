/*
 * Shows the pack store: a fixed header and footer, a scrolling grid of tiles, and a detail card
 * over a dark scrim. The catalogue's answer fills packs, rebuildTiles makes one tile for each, and
 * resized sorts them into sections and places them. A timer advances one shared clock and repaints
 * just the areas where cubes move. To keep that cheap, the backdrop and each tile's face are drawn
 * once into images and copied until their size, scale or look changes.
 */
#include "PackStore.h"

#include "PackStoreColours.h"
#include "presets/ui/CubeImageCache.h"
#include "presets/ui/StoreDrawing.h"
#include "services/InstallationConfig.h"
#include "visuals/OpaqueBlit.h"

#include <cmath>
#include <utility>

namespace quorvane
{

namespace colours = storecolours;
namespace pk = quorvane::packs;

namespace
{

// About 30 ticks a second, matching the step of 1/30 that timerCallback adds to the clock.
constexpr int tickMs = 33;
constexpr int headerHeight = 138;
constexpr int footerHeight = 58;
constexpr int margin = 28;
constexpr int gap = 14;

juce::String subtitleFor(const juce::String& maker)
{
    const auto hint = juce::String::fromUTF8("tap any pack to hear it");

    if (maker.isEmpty())
        return hint;

    // The escaped bytes are the UTF-8 form of a middle dot, so the text has to go through
    // fromUTF8.
    return "by " + maker + juce::String::fromUTF8("  \xc2\xb7  ") + hint;
}

void styleButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, colours::buttonFill);
    button.setColour(juce::TextButton::textColourOffId, colours::paper);
    button.setColour(juce::ComboBox::outlineColourId, colours::buttonOutline);
}

} // namespace

PackStore::PackStore()
{
    addAndMakeVisible(viewport);
    // False leaves ownership of the grid with the store, where it is a member.
    viewport.setViewedComponent(&grid, false);
    viewport.setScrollBarsShown(true, false, false, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                              colours::paper.withAlpha((juce::uint8)0x40));

    addAndMakeVisible(closeButton);
    styleButton(closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    // The editor leaves the keyboard focus with the store while it is open.
    setWantsKeyboardFocus(true);
    getProperties().set("qvnKeepKeys", true);

    // Added hidden and after the rest, so that the scrim covers the grid and the card lies above
    // the scrim.
    addChildComponent(scrim);
    addChildComponent(detail);

    subtitle = subtitleFor(services::InstallationConfig::load().makerName());

    // The cache has a single listener slot, so this replaces the listener of a store opened
    // earlier. The safe pointer covers a picture that arrives after this store is gone.
    pk::cubeImageCache().onArrival = [safe = juce::Component::SafePointer<PackStore>(this)]
    {
        if (safe != nullptr)
            safe->repaintTiles();
    };

    // The loading text has to be set before loadCatalogue: an immediate answer would otherwise be
    // overwritten by it and the text would stay.
    status = "LOADING PACKS...";
    rebuildTiles();

    // Answered inside this call when the catalogue is already in memory.
    pk::loadCatalogue(
        [safe = juce::Component::SafePointer<PackStore>(this)](const std::vector<pk::Pack>& list,
                                                               bool obtained)
        {
            // The catalogue keeps its queue for the whole process, so the answer may come after
            // the store has been closed.
            if (safe == nullptr)
                return;

            safe->packs = list;
            // An empty list that was obtained is told apart from a failed request; with packs to
            // show, the footer stays blank.
            safe->status = !obtained      ? juce::String("CAN'T REACH THE STORE. CHECK YOUR INTERNET.")
                           : list.empty() ? juce::String("MORE PACKS DROPPING SOON.")
                                          : juce::String();
            safe->rebuildTiles();
        });

    startTimer(tickMs);
}

PackStore::~PackStore()
{
    stopTimer();
    pk::cubeImageCache().onArrival = nullptr;
}

void PackStore::paint(juce::Graphics& g)
{
    const auto W = (float)getWidth();
    // Background and header glow do not move: drawn once per size and pixel scale, then copied.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A window moved to a screen with another pixel scale gets a new backdrop, even at the same
    // size. At 900 x 600 and a scale of 1.5 the image is 1350 x 900 pixels.
    const auto key = juce::String(getWidth()) + "x" + juce::String(getHeight()) + juce::String(scale);

    if (key != backdropKey)
    {
        backdropKey = key;
        // At least one pixel each way, so that a store without a size still gets a valid image to
        // draw into.
        backdrop = juce::Image(juce::Image::RGB, juce::jmax(1, (int)std::ceil(W * scale)),
                               juce::jmax(1, (int)std::ceil((float)getHeight() * scale)), false);
        juce::Graphics b(backdrop);
        b.addTransform(juce::AffineTransform::scale(scale));
        b.fillAll(colours::background);
        // Past its radius the glow is transparent: fill only the square that holds its circle.
        b.setGradientFill(juce::ColourGradient(colours::headerGlow, W / 2, -40.0f,
                                               juce::Colours::transparentBlack, W / 2, 520.0f, true));
        // The centre is at y = -40 and the edge point at 520, a radius of 560; the square
        // therefore runs from -600 to 520 and is 1120 wide.
        b.fillRect(juce::Rectangle<float>(W / 2 - 560.0f, -600.0f, 1120.0f, 1120.0f)
                       .getIntersection(getLocalBounds().toFloat()));
        // Opaque ARGB goes onto the window's ARGB pixels as whole rows.
        backdrop = backdrop.convertedToFormat(juce::Image::ARGB);
    }

    // The image is in physical pixels, so it is scaled back by 1 / scale. When the direct copy is
    // not possible, JUCE draws the same image instead.
    if (!blitOpaquePicture(g, backdrop, juce::AffineTransform::scale(1.0f / scale)))
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(backdrop, juce::AffineTransform::scale(1.0f / scale));
    }

    // What remains is 78 high, from y = 18 to 96: the title takes the first 36 and the subtitle
    // the next 20.
    auto header = getLocalBounds().reduced(margin, 0).withHeight(96).withTrimmedTop(18);
    const auto title = header.removeFromTop(36);
    const auto titleFont = pk::storeFont(30.0f);
    g.setFont(titleFont);
    g.setColour(colours::paper);
    g.drawText("QUORVANE", title, juce::Justification::centredLeft, true);
    const float w = titleFont.getStringWidthFloat("QUORVANE");

    // The diamond's centre lies 7 to the right of the measured word and its half width is 4, so it
    // covers 3 to 11 past the word. "STORE" starts 20 past it and stays clear.
    const float L = (float)title.getX() + w + 7.0f;
    const float K = (float)(title.getY() + title.getHeight() / 2 + 8);
    juce::Path diamond;
    diamond.startNewSubPath(L, K - 4);
    diamond.lineTo(L + 4, K);
    diamond.lineTo(L, K + 4);
    diamond.lineTo(L - 4, K);
    diamond.closeSubPath();
    g.setColour(colours::red);
    g.fillPath(diamond);

    g.setColour(colours::paper);
    g.drawText("STORE", title.withTrimmedLeft((int)w + 20), juce::Justification::centredLeft, true);

    g.setFont(pk::storePlainFont(12.0f));
    g.setColour(colours::dimPaper);
    g.drawText(subtitle, header.removeFromTop(20), juce::Justification::centredLeft, true);

    const auto footer = getLocalBounds().removeFromBottom(footerHeight);
    g.setColour(colours::footer);
    g.fillRect(footer);
    g.setColour(colours::footerLine);
    g.fillRect(footer.withHeight(1));

    if (status.isNotEmpty())
    {
        g.setColour(colours::dimPaper);
        g.setFont(pk::storeFont(11.5f));
        g.drawFittedText(status, statusArea, juce::Justification::centredLeft, 2);
    }
}

void PackStore::resized()
{
    const int W = getWidth(), H = getHeight();
    closeButton.setBounds(W - 68, 22, 40, 40);
    // The footer height is capped at the window height, so a very low window gives an area with no
    // negative position or size: H = 30 gives y = 12 and a height of 6.
    statusArea = {margin, H - juce::jmin(H, footerHeight) + 12, juce::jmax(W - 2 * margin, 0),
                  juce::jmax(juce::jmin(H, footerHeight) - 24, 0)};
    viewport.setBounds(0, headerHeight, W, juce::jmax(H - headerHeight - footerHeight, 0));

    // The width inside the viewport, without the vertical scroll bar while that is showing.
    const int cw = viewport.getMaximumVisibleWidth();
    // There are at least three columns, however narrow the window; the tiles shrink instead.
    const int columns = juce::jmax(3, (cw - 42) / 204);
    // gap * columns counts one gap more than there is, so 42 stands for both margins less one gap
    // (28 + 28 - 14). With cw = 900 there are 858 / 204 = 4 columns of (858 - 56) / 4 = 200, and
    // the tiles are 266 high.
    const int tileWidth = (cw - 42 - gap * columns) / columns;
    const int tileHeight = 4 * tileWidth / 3;

    sections.clear();
    int y = 8;
    std::vector<Tile*> kits, plain;

    for (auto* tile : grid.tiles)
        (hasPack(tile->index) && isKit(packs[(size_t)tile->index]) ? kits : plain).push_back(tile);

    // Places one section and moves y past it. An empty section leaves no title and takes no
    // height, so the next one moves up.
    const auto layOut = [&](const juce::String& title, const std::vector<Tile*>& tiles)
    {
        const int n = (int)tiles.size();

        if (n == 0)
            return;

        sections.push_back({y, title});
        y += 30;

        // The remainder gives the column and the quotient the row: with 4 columns, tile 5 lands in
        // the second column of the second row.
        for (int k = 0; k < n; ++k)
            tiles[(size_t)k]->setBounds(margin + (k % columns) * (tileWidth + gap),
                                        y + (k / columns) * (tileHeight + gap), tileWidth, tileHeight);

        // Rows are rounded up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows.
        y += (n + columns - 1) / columns * (tileHeight + gap);
        y += 10;
    };

    layOut("GENRE KITS" + colours::dot + "4 PACKS IN 1", kits);
    layOut("EVERY PACK", plain);

    // The grid keeps its position, which is how the viewport holds the scroll offset; only its
    // size changes.
    grid.setBounds(grid.getX(), grid.getY(), cw, y + 20);
    // The section titles are painted by the grid itself, so they need a repaint even when its
    // bounds stay the same.
    grid.repaint();

    scrim.setBounds(getLocalBounds());
    detail.setBounds(detailBounds());
    applyDetailAnimation();
}

void PackStore::rebuildTiles()
{
    // Tiles refer to packs by index, so a replaced list needs new tiles.
    grid.tiles.clear();

    for (int i = 0; i < (int)packs.size(); ++i)
        grid.addAndMakeVisible(grid.tiles.add(new Tile(*this, i)));

    // A card whose index lies beyond the new list is closed before anything can read its pack. The
    // index -2 is how the card is closed throughout.
    if (detail.index >= (int)packs.size())
        openDetail(-2, false);

    // Called directly because the store's own size has not changed, while the new tiles have no
    // bounds yet.
    resized();
    repaint();
}

void PackStore::repaintTiles(bool wholeTiles)
{
    // In the grid's coordinates, the same as the tiles' bounds, so the two can be compared
    // directly.
    const auto visible = viewport.getViewArea();

    // Under an open card only its cube moves; the tiles behind the scrim wait until it closes.
    for (auto* tile : detail.isVisible() ? juce::Array<Tile*>()
                                         : juce::Array<Tile*>(grid.tiles.begin(), grid.tiles.size()))
        if (!visible.isEmpty() && !tile->getBounds().isEmpty() && tile->getBounds().intersects(visible))
            tile->repaint(wholeTiles ? tile->getLocalBounds() : tile->movingArea());

    // The extra 20 pixels on each side take in drawing that reaches beyond the cube's own square.
    if (detail.isVisible())
        detail.repaint(detail.cubeArea().expanded(20.0f).toNearestInt());
}

// A click on the bare parts of the store closes an open card but does not close the store.
void PackStore::mouseUp(const juce::MouseEvent&)
{
    if (detail.isVisible())
        openDetail(-2, false);
}

bool PackStore::keyPressed(const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Escape together with Shift, Ctrl or Alt is left unhandled for others to use.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown() ||
        modifiers.isAltDown())
        return false;

    // An open card takes the key first; the store is closed only when no card is showing.
    if (detail.isVisible())
        openDetail(-2, false);
    else if (onClose)
        onClose();

    return true;
}

void PackStore::timerCallback()
{
    // A fixed step, not measured time: after a late tick the animation falls behind a little
    // instead of jumping.
    clock += 1.0f / 30.0f;
    stepDetailAnimation();
    repaintTiles(false);
}

void PackStore::Grid::paint(juce::Graphics& g)
{
    g.setColour(colours::dimPaper);
    g.setFont(pk::storeFont(12.0f));

    // The y values come from the last resized call and are relative to the grid, so the titles
    // scroll with their tiles.
    for (const auto& section : store.sections)
        g.drawText(section.title, 28, section.y, 600, 24, juce::Justification::centredLeft, true);
}

// Reached by clicks between the tiles, since a tile handles its own.
void PackStore::Grid::mouseUp(const juce::MouseEvent&)
{
    if (store.detail.isVisible())
        store.openDetail(-2, false);
}

void PackStore::Scrim::paint(juce::Graphics& g)
{
    // Follows the card's animation: fully open, 0.72 * 255 rounds to an alpha of 184. The clamp
    // keeps the value within a byte if the animation overshoots.
    const auto alpha = juce::roundToInt(juce::jlimit(0.0f, 1.0f, 0.72f * store.detailAnim) * 255.0f);
    g.fillAll(juce::Colours::black.withAlpha((juce::uint8)alpha));
}

void PackStore::Scrim::mouseUp(const juce::MouseEvent&)
{
    store.openDetail(-2, false);
}

// packIndex must be valid here, as the pack is read without a check; rebuildTiles passes only
// indices of the current list.
PackStore::Tile::Tile(PackStore& owner, int packIndex)
    : juce::Button(owner.packs[(size_t)packIndex].name), store(owner), index(packIndex)
{
    const auto& name = owner.packs[(size_t)packIndex].name;
    setButtonText(name);
    setTooltip("Tap to hear " + name);
    onClick = [this] { store.openDetail(index, true); };
}

juce::String PackStore::Tile::infoText(const pk::Pack& pack)
{
    // A count of 0, which is also what a missing count is read as, shows no number.
    const auto countPart = pack.count >= 1 ? juce::String(pack.count) + " presets" : juce::String();
    const auto tagPart = pack.tag.isNotEmpty() ? colours::dot + pack.tag : juce::String();
    return countPart + tagPart;
}

// Reads every pixel of the area, so it is meant for a freshly drawn face and not for each repaint.
juce::Rectangle<int> PackStore::Tile::opaqueInside(const juce::Image& face, juce::Rectangle<int> candidate)
{
    // Only a rectangle whose every pixel is opaque qualifies.
    const auto area = candidate.getIntersection(face.getBounds());
    if (area.isEmpty())
        return {};
    const juce::Image::BitmapData data(face, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (data.getPixelColour(x, y).getAlpha() != 0xff)
                return {};
    return area;
}

// Paints the layers from back to front: colour gradient, centre glow, slanted stripes, dark foot
// and, when highlighted, the gold edge. The text and the cube are not part of it, because the
// result is cached.
void PackStore::Tile::paintFace(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour,
                                bool highlighted)
{
    const float x = r.getX(), y = r.getY(), G = r.getWidth(), Ht = r.getHeight(), B = r.getBottom();
    {
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path shape;
        shape.addRoundedRectangle(r, 10.0f);
        // Everything below is clipped to the rounded shape, so the plain rectangles filled here
        // keep the round corners.
        g.reduceClipRegion(shape);

        juce::ColourGradient base(colour, x, y, colours::tileEnd, x + 0.35f * G, B, false);
        base.addColour(0.62, colour.interpolatedWith(colours::tileEnd, 0.65f));
        g.setGradientFill(base);
        g.fillRect(r);

        // The alpha is 71 when highlighted and 51 otherwise.
        const auto glowAlpha = juce::roundToInt((highlighted ? 0.28f : 0.2f) * 255.0f);
        const juce::Point<float> glowCentre(x + G / 2, y + 0.42f * Ht);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha((juce::uint8)glowAlpha),
                                               glowCentre, juce::Colours::white.withAlpha((juce::uint8)0),
                                               glowCentre.translated(0.62f * G, 0.0f), true));
        g.fillRect(r);

        g.setColour(juce::Colours::white.withAlpha((juce::uint8)9));
        juce::Path stripes;

        // Each stripe leans right by 0.47 of the height on its way up, so the first ones start
        // left of the tile to fill its upper left corner.
        for (float s = x - Ht; s < x + G; s += 14.0f)
        {
            stripes.startNewSubPath(s, B);
            stripes.lineTo(s + 2, B);
            stripes.lineTo(s + 2 + 0.47f * Ht, y);
            stripes.lineTo(s + 0.47f * Ht, y);
            stripes.closeSubPath();
        }

        g.fillPath(stripes);

        // Fades from clear at 30 percent of the height above the bottom to dark at 15 percent and
        // stays dark below, to keep the name and details readable.
        g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, x, B - 0.3f * Ht,
                                               juce::Colours::black.withAlpha((juce::uint8)209), x,
                                               B - 0.15f * Ht, false));
        g.fillRect(juce::Rectangle<float>(x, B - 0.3f * Ht, G, 0.3f * Ht));

        if (highlighted)
        {
            g.setColour(colours::gold);
            // The line is 2 wide and centred on its path, so moving it in by 1 keeps all of it
            // inside the clip.
            g.drawRoundedRectangle(r.reduced(1.0f), 10.0f, 2.0f);
        }
    }
}

// Highlighting lifts the face by 3, and a press moves it in by 2 on every side. For a tile of 200
// x 266 the face is (1, 1, 198, 264) at rest and (3, 0, 194, 260) when highlighted and pressed.
juce::Rectangle<float> PackStore::Tile::faceArea(bool highlighted, bool down) const
{
    float x = 1.0f, y = highlighted ? -2.0f : 1.0f;
    float G = (float)juce::jmax(getWidth() - 2, 0), Ht = (float)juce::jmax(getHeight() - 2, 0);

    if (down)
    {
        x += 2.0f;
        y += 2.0f;
        G = juce::jmax(G - 4.0f, 0.0f);
        Ht = juce::jmax(Ht - 4.0f, 0.0f);
    }

    return {x, y, G, Ht};
}

juce::Rectangle<float> PackStore::Tile::cubeArea(bool highlighted, bool down) const
{
    const auto r = faceArea(highlighted, down);
    // Sized from the width alone: a face 198 wide gives a cube of about 166, or 178 when
    // highlighted.
    const float S = (highlighted ? 0.9f : 0.84f) * r.getWidth();
    return juce::Rectangle<float>(S, S).withCentre({r.getCentreX(), r.getY() + 0.42f * r.getHeight()});
}

juce::Rectangle<int> PackStore::Tile::movingArea() const
{
    // Every hover and press state is covered, with two pixels for the edges' smoothing. A picture that
    // arrives repaints the whole tile.
    const bool picture = store.hasPack(index) && pk::cubeImage(store.packs[(size_t)index].id).isValid();
    juce::Rectangle<float> area;
    // Three states are enough, because JUCE reports a pressed button as highlighted too.
    for (const auto& [highlighted, down] :
         {std::pair(false, false), std::pair(true, false), std::pair(true, true)})
        area = area.getUnion(pk::packCubeSweep(cubeArea(highlighted, down), picture));
    return area.expanded(2.0f).getSmallestIntegerContainer().getIntersection(getLocalBounds());
}

void PackStore::Tile::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (!store.hasPack(index))
        return;

    const auto& pack = store.packs[(size_t)index];
    const auto r = faceArea(highlighted, down);
    const float x = r.getX(), y = r.getY(), G = r.getWidth(), Ht = r.getHeight();
    const auto colour = juce::Colour(pack.color.argb);

    // The face does not move between ticks: it is drawn once per size, state, colour and pixel scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Holds all that paintFace depends on. The name and details are drawn afresh on each paint and
    // need no place in it.
    const auto key = juce::String(getWidth()) + "x" + juce::String(getHeight()) + (highlighted ? "h" : "") +
                     (down ? "d" : "") + juce::String(scale) + colour.toString();

    if (key != faceKey)
    {
        faceKey = key;
        // Cleared to transparent, so the corners outside the rounded shape let the grid show
        // through.
        face = juce::Image(juce::Image::ARGB, juce::jmax(1, (int)std::ceil((float)getWidth() * scale)),
                           juce::jmax(1, (int)std::ceil((float)getHeight() * scale)), true);
        {
            juce::Graphics faceGraphics(face);
            faceGraphics.addTransform(juce::AffineTransform::scale(scale));
            paintFace(faceGraphics, r, colour, highlighted);
        }
        // The sides move in by 11 to clear the corner radius of 10; between the corners the face
        // is opaque for nearly its full height. The rectangle is in physical pixels, like the
        // image.
        faceInside = opaqueInside(face, (r.reduced(11.0f, 2.0f) * scale).getSmallestIntegerContainer());
    }

    // Drawn pixel for pixel (only the sub-pixel offset of the tile differs), so no filtering is needed. The
    // opaque inside goes on as whole rows, JUCE draws the rest (an opaque pixel drawn twice is the same).
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.addTransform(juce::AffineTransform::scale(1.0f / scale));
        // The copied part is excluded from the clip only if the copy succeeded; otherwise JUCE
        // draws the whole face.
        if (!faceInside.isEmpty() &&
            blitOpaquePicture(g, face.getClippedImage(faceInside),
                              juce::AffineTransform::translation(faceInside.getPosition().toFloat())))
            g.excludeClipRegion(faceInside);
        g.drawImageTransformed(face, {});
    }

    // All tiles share one clock, so the index term gives each its own value: 0.9 for the first
    // tile, 1.35 for the second.
    pk::drawPackCube(g, cubeArea(highlighted, down), pack.id, colour, store.clock,
                     (float)(index + 2) * 0.45f);

    if (isKit(pack))
        pk::drawStoreChip(g, {x + 10, y + 10}, "4 PACKS", colours::red, juce::Colours::white, 10.5f);

    // The text block ends 12 above the foot of the face and is at most 40 high, 20 for the name
    // and the rest for the details. With a face 264 high, V is 252 and the block starts at y +
    // 212. On very small tiles the sizes stop at zero.
    const float V = juce::jmax(Ht - 12.0f, 0.0f);
    const float K = juce::jmin(V, 40.0f);
    const float T = y + V - K;
    const float X = x + 12.0f;
    const float Wt = juce::jmax(G - 24.0f, 0.0f);
    const float nameHeight = juce::jmin(K, 20.0f);

    g.setColour(colours::paper);
    g.setFont(pk::storeFont(14.5f));
    // A long name is squeezed to as little as 70 percent of its width before JUCE shortens it.
    g.drawFittedText(pack.name, juce::roundToInt(X), juce::roundToInt(T), juce::roundToInt(Wt),
                     juce::roundToInt(nameHeight), juce::Justification::centredLeft, 1, 0.7f);

    g.setColour(colours::dimPaper);
    g.setFont(pk::storePlainFont(11.0f));
    g.drawFittedText(infoText(pack), juce::roundToInt(X), juce::roundToInt(T + nameHeight),
                     juce::roundToInt(Wt), juce::roundToInt(K - nameHeight), juce::Justification::centredLeft,
                     1, 0.75f);
}

} // namespace quorvane
