#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

namespace quorvane
{

// What a small drawing left on the device, kept with the pixels it went over. JUCE's renderer puts each pixel
// down from that pixel's old value alone, given the same drawing, device transform, clip and target format;
// so where a drawing named by the same key meets the same pixels again, its old result is those pixels' new
// value, and is copied back instead of drawn. A changed key, transform or pixel beneath draws afresh, and so
// does a clip whose sides cut the drawing elsewhere than they did. Text with a halo costs a layout lookup and
// five copies of every glyph's edge table per paint, a copy of its rows a memcmp and a memcpy. Software
// renderer, ARGB target and a clip of rectangles only; anything else draws as usual, and so does any thread
// but the message thread. Memory is capped; the longest unused results go first.
class KeptDrawing
{
public:
    // The exact values that decide what a drawing draws, besides the device transform and target format.
    class Key
    {
    public:
        Key& add(int value);
        Key& add(float value);
        Key& add(juce::Colour value);
        Key& add(const juce::String& value);
        Key& add(const juce::Font& value);
        Key& add(juce::Rectangle<float> value);
        const std::string& bytes() const noexcept { return data; }

    private:
        std::string data;
    };

    // Draws with `paint` into g, or puts back what it drew before for the same key over the same pixels.
    // `reach` (in g's coordinates) bounds every pixel `paint` can touch; it is asked only when drawing.
    static void draw(juce::Graphics& g, const Key& key, const std::function<juce::Rectangle<float>()>& reach,
                     const std::function<void(juce::Graphics&)>& paint);

    // Where Graphics::drawText puts the glyphs of a text (their outlines and boxes), for a drawing's reach.
    static juce::Rectangle<float> textBounds(const juce::Font& font, const juce::String& text,
                                             juce::Rectangle<float> area, juce::Justification justification,
                                             bool useEllipses);

    // Tests only: with false, every drawing is drawn afresh and nothing more is kept.
    static void allowForTesting(bool allowed);
    // Tests only: how many drawings were put back rather than drawn.
    static int putBackCount() noexcept;
};

} // namespace quorvane
