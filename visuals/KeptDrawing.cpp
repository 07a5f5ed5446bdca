#include "KeptDrawing.h"

#include "SoftwareRendererState.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace quorvane
{

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

struct Kept
{
    // In the target's pixels: all the drawing can reach, and the part of that the clip left.
    juce::Rectangle<int> reach, area;
    std::vector<uint32_t> before, after;
    uint64_t used = 0;
    int misses = 0; // changes of the pixels beneath in a row
};

constexpr size_t budgetBytes = 16u << 20;
constexpr size_t mostEntries = 1024; // bounds the search for the longest unused
constexpr int largestArea = 1 << 19; // pixels; a bigger drawing is not worth a copy of the pixels it covers

struct Store
{
    std::unordered_map<std::string, Kept> kept;
    size_t bytes = 0;
    uint64_t clock = 0;
    bool allowed = true;
    int putBack = 0;

    void add(std::string key, Kept entry)
    {
        const size_t size = (entry.before.size() + entry.after.size()) * 4;
        if (auto found = kept.find(key); found != kept.end())
        {
            bytes -= (found->second.before.size() + found->second.after.size()) * 4;
            kept.erase(found);
        }
        while (!kept.empty() && (bytes + size > budgetBytes || kept.size() >= mostEntries))
        {
            auto oldest = kept.begin();
            for (auto i = kept.begin(); i != kept.end(); ++i)
                if (i->second.used < oldest->second.used)
                    oldest = i;
            bytes -= (oldest->second.before.size() + oldest->second.after.size()) * 4;
            kept.erase(oldest);
        }
        bytes += size;
        kept.emplace(std::move(key), std::move(entry));
    }
};

Store& store()
{
    static Store s;
    return s;
}

void append(std::string& data, const void* bytes, size_t n)
{
    data.append(static_cast<const char*>(bytes), n);
}

uint32_t* row(const juce::Image::BitmapData& data, int x, int y)
{
    return reinterpret_cast<uint32_t*>(data.getPixelPointer(x, y));
}

void copyOut(const juce::Image::BitmapData& data, juce::Rectangle<int> area, std::vector<uint32_t>& to)
{
    to.resize((size_t)area.getWidth() * (size_t)area.getHeight());
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy(to.data() + (size_t)y * (size_t)area.getWidth(), row(data, area.getX(), area.getY() + y),
                    (size_t)area.getWidth() * 4);
}
} // namespace

KeptDrawing::Key& KeptDrawing::Key::add(int value)
{
    append(data, &value, sizeof value);
    return *this;
}

KeptDrawing::Key& KeptDrawing::Key::add(float value)
{
    append(data, &value, sizeof value);
    return *this;
}

KeptDrawing::Key& KeptDrawing::Key::add(juce::Colour value)
{
    return add((int)value.getARGB());
}

KeptDrawing::Key& KeptDrawing::Key::add(const juce::String& value)
{
    const auto bytes = value.getNumBytesAsUTF8();
    add((int)bytes);
    append(data, value.toRawUTF8(), bytes);
    return *this;
}

KeptDrawing::Key& KeptDrawing::Key::add(const juce::Font& value)
{
    const auto* typeface = value.getTypefacePtr().get();
    append(data, &typeface, sizeof typeface);
    add(value.getTypefaceName()).add(value.getTypefaceStyle());
    return add(value.getHeight())
        .add(value.getHorizontalScale())
        .add(value.getExtraKerningFactor())
        .add(value.getStyleFlags());
}

KeptDrawing::Key& KeptDrawing::Key::add(juce::Rectangle<float> value)
{
    return add(value.getX()).add(value.getY()).add(value.getWidth()).add(value.getHeight());
}

void KeptDrawing::draw(juce::Graphics& g, const Key& key,
                       const std::function<juce::Rectangle<float>()>& reach,
                       const std::function<void(juce::Graphics&)>& paint)
{
    auto& s = store();
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (!s.allowed || software == nullptr || !juce::MessageManager::existsAndIsCurrentThread())
    {
        paint(g);
        return;
    }
    auto& state = softwareRendererState(*software);
    auto* rectangles = dynamic_cast<RectangleClip*>(state.clip.get());
    if (rectangles == nullptr || state.image.getFormat() != juce::Image::ARGB)
    {
        paint(g);
        return;
    }
    const juce::Image::BitmapData data(state.image, juce::Image::BitmapData::readWrite);
    if (data.pixelStride != 4)
    {
        paint(g);
        return;
    }

    // The device transform decides every edge; whether it is a bare translation decides JUCE's path too.
    const auto transform = state.transform.getTransform();
    std::string full = key.bytes();
    for (const float v : {transform.mat00, transform.mat01, transform.mat02, transform.mat10, transform.mat11,
                          transform.mat12})
        append(full, &v, sizeof v);
    full.push_back(state.transform.isOnlyTranslated ? 't' : 'm');

    // Clipping an edge table at a rectangle's side changes the level of a pixel the side cuts through, so the
    // clip's sides decide pixels too. A result is kept, and put back, only where a single rectangle of the
    // clip meets the drawing's reach, and that rectangle cuts the reach as it did then.
    const auto clippedBy = [&](juce::Rectangle<int> reachArea)
    {
        juce::Rectangle<int> area;
        int meeting = 0;
        for (const auto& clip : rectangles->clip)
            if (clip.intersects(reachArea))
            {
                area = clip.getIntersection(reachArea);
                ++meeting;
            }
        return meeting == 1 ? area : juce::Rectangle<int>();
    };

    int misses = 0;
    if (auto found = s.kept.find(full);
        found != s.kept.end() && clippedBy(found->second.reach) == found->second.area)
    {
        auto& kept = found->second;
        const auto& area = kept.area;
        bool same = true;
        for (int y = 0; same && y < area.getHeight(); ++y)
            same = std::memcmp(row(data, area.getX(), area.getY() + y),
                               kept.before.data() + (size_t)y * (size_t)area.getWidth(),
                               (size_t)area.getWidth() * 4) == 0;
        if (same)
        {
            for (int y = 0; y < area.getHeight(); ++y)
                std::memcpy(row(data, area.getX(), area.getY() + y),
                            kept.after.data() + (size_t)y * (size_t)area.getWidth(),
                            (size_t)area.getWidth() * 4);
            kept.used = ++s.clock;
            kept.misses = 0;
            ++s.putBack;
            return;
        }
        // Over pixels that change from paint to paint, keeping costs two copies for nothing: after the
        // fourth change in a row, the result is kept again only on every sixteenth.
        misses = ++kept.misses;
        if (misses >= 4 && misses % 16 != 0)
        {
            paint(g);
            return;
        }
    }

    // Every pixel the drawing can reach, on the target.
    const auto reachArea =
        reach().transformedBy(transform).expanded(1.0f).getSmallestIntegerContainer().getIntersection(
            state.image.getBounds());
    const auto area = clippedBy(reachArea);
    if (area.isEmpty() || area.getWidth() * area.getHeight() > largestArea)
    {
        paint(g);
        return;
    }
    Kept kept;
    kept.reach = reachArea;
    kept.area = area;
    copyOut(data, area, kept.before);
    paint(g);
    copyOut(data, area, kept.after);
    kept.used = ++s.clock;
    kept.misses = misses;
    s.add(std::move(full), std::move(kept));
}

juce::Rectangle<float> KeptDrawing::textBounds(const juce::Font& font, const juce::String& text,
                                               juce::Rectangle<float> area, juce::Justification justification,
                                               bool useEllipses)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, area.getWidth(), useEllipses);
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), justification);
    juce::Path outlines;
    glyphs.createPath(outlines);
    return outlines.getBounds().getUnion(glyphs.getBoundingBox(0, -1, true));
}

void KeptDrawing::allowForTesting(bool allowed)
{
    store().allowed = allowed;
}

int KeptDrawing::putBackCount() noexcept
{
    return store().putBack;
}

} // namespace quorvane
