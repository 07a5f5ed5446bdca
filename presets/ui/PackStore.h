#pragma once

#include "presets/model/PresetData.h"
#include "presets/packs/PackCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane
{

// The PACKS overlay over the editor: the maker's pack catalogue as a scrolling grid of tiles, and a
// detail card whose "Hear it" buttons load a pack's preview presets into the cube. The caller sets
// the callbacks and the current preset's name, then bounds it; the store never deletes itself (X and
// Escape call onClose). Message thread only.
class PackStore : public juce::Component, public juce::Timer
{
public:
    struct Section
    {
        int y = 0; // top in grid coordinates
        juce::String title;
    };

    struct Tile;

    // The scrolled content; owns the tiles.
    struct Grid : public juce::Component
    {
        explicit Grid(PackStore& owner) : store(owner) {}
        void paint(juce::Graphics& g) override;
        void mouseUp(const juce::MouseEvent& e) override;

        PackStore& store;
        juce::OwnedArray<Tile> tiles;
    };

    // Dims the store behind the detail card.
    struct Scrim : public juce::Component
    {
        explicit Scrim(PackStore& owner) : store(owner) {}
        void paint(juce::Graphics& g) override;
        void mouseUp(const juce::MouseEvent& e) override;

        PackStore& store;
    };

    // One pack of the grid; a tap opens its card.
    struct Tile : public juce::Button
    {
        Tile(PackStore& owner, int packIndex);
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

        // "24 presets · tag": the count part when there is a count, the tag part when there is a tag.
        static juce::String infoText(const quorvane::packs::Pack& pack);

        // The face's rectangle and the cube's area over it in a hover and press state.
        juce::Rectangle<float> faceArea(bool highlighted, bool down) const;
        juce::Rectangle<float> cubeArea(bool highlighted, bool down) const;
        // What a tick changes: the bobbing cube and its shadow; the face and texts around them stay.
        juce::Rectangle<int> movingArea() const;

        // The rectangle of the face picture that is opaque all over, which goes on as whole rows; or none.
        static juce::Rectangle<int> opaqueInside(const juce::Image& face, juce::Rectangle<int> candidate);
        juce::Rectangle<int> faceInside;

        PackStore& store;
        int index;

    private:
        // Base, glow, stripes, shade and the hover outline of the tile rectangle.
        static void paintFace(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour,
                              bool highlighted);

        juce::Image face;
        juce::String faceKey;
    };

    // The card of one pack: cube, texts, "Hear it" buttons and what the pack holds.
    struct Detail : public juce::Component
    {
        explicit Detail(PackStore& owner);
        void paint(juce::Graphics& g) override;
        void resized() override;
        void refreshButtons();

        // The layout's geometry at the card's current size.
        bool isNarrow() const { return getWidth() < 620; }
        int leftWidth() const;
        juce::Rectangle<float> cubeArea() const;
        int textLeft() const;
        int textWidth() const;
        int textTop() const;
        int hearTop() const;
        int insideTop() const;
        float titleSize() const { return isNarrow() ? 24.0f : 32.0f; }
        int titleRowHeight() const { return isNarrow() ? 30 : 40; }

        PackStore& store;
        int index = -2;
        juce::TextButton closeButton{"X"};
        juce::OwnedArray<juce::TextButton> hearButtons;
        std::vector<PresetData> presets;
        int buttonRows = 0; // rows the last layout used

    private:
        // The card's shadow is a blur of its whole shape: made once per size, colour and pixel scale.
        juce::Image shadow;
        juce::String shadowKey;
    };

    PackStore();
    ~PackStore() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;

    void rebuildTiles();
    // The tiles in view, or only their bobbing cubes (the timer's step); under an open card only its cube.
    void repaintTiles(bool wholeTiles = true);
    // Opens the card of the pack at that position (-2 closes it); a tap also plays its first preview.
    void openDetail(int index, bool fromTap);
    void tryPreset(const PresetData& preset, int index);
    juce::Rectangle<int> detailBounds() const;
    void applyDetailAnimation();

    std::function<void(const PresetData&)> onPick;
    std::function<void()> onClose;
    juce::String currentPresetName;
    juce::Viewport viewport;
    Grid grid{*this};
    Scrim scrim{*this};
    Detail detail{*this};
    juce::Point<float> openOrigin;
    std::vector<Section> sections;
    juce::TextButton closeButton{"X"};
    std::vector<quorvane::packs::Pack> packs;
    juce::String status;
    juce::Rectangle<int> statusArea;
    float clock = 0.0f;
    float detailAnim = 0.0f;
    float detailTarget = 0.0f;
    // "by <maker>  ·  tap any pack to hear it"
    juce::String subtitle;

    static bool isKit(const quorvane::packs::Pack& pack) { return pack.id.endsWith("-kit"); }

private:
    void stepDetailAnimation();

    juce::Image backdrop;
    juce::String backdropKey;
    bool hasPack(int index) const { return index >= 0 && index < (int)packs.size(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PackStore)
};

} // namespace quorvane
