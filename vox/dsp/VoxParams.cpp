/*
 * Turns the vocal chain's key=value text into a VoxParams record and writes single values back
 * into that text. parseVoxParams starts from the record's defaults and overwrites what it
 * recognises, so an absent key means its default and not zero. An edit goes the other way in two
 * steps: formatVoxValue makes the value text for one key, then setVoxValue splices it into the
 * string and leaves the other items as they were. The functions share no state, and the string
 * views they cut point into text that must outlive them.
 */
#include "VoxParams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvane::vox
{

namespace
{
bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Tests for empty before each look at an end, since front and back of an empty view are undefined.
// A view of nothing but blanks comes back empty.
std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The atof reading; a value the float cannot hold, and nan or inf, reads as 0 so that no stage state
// is ever poisoned by a downloaded string.
bool readNumber(std::string_view piece, float& out)
{
    // strtod needs a terminated string, which a view into the middle of a longer text is not, so
    // the piece is copied. Reading stops at the first character that does not fit: "12ms" gives
    // 12.
    const std::string text(piece);
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin)
    {
        out = 0.0f;
        return false;
    }
    const auto f = (float)v;
    out = std::isfinite(f) ? f : 0.0f;
    return true;
}

// Drops readNumber's success flag, so text without a number counts as 0. A scalar key given as
// junk therefore becomes 0 and does not keep its default.
float number(std::string_view piece)
{
    float v = 0.0f;
    readNumber(piece, v);
    return v;
}

// Casting a float outside the int32 range is undefined, so the value is limited first; 2147483520
// is the largest float below 2^31. The fraction is cut towards zero: 2.9 gives 2 and -1.5 gives
// -1.
int32_t truncated(float v) noexcept
{
    return (int32_t)std::trunc(juce::jlimit(-2147483520.0f, 2147483520.0f, v));
}

// Looks at the first comma-separated item only, and takes it whole or not at all: c1=-18:4 has two
// numbers where five are needed, so the field keeps all its values. Numbers beyond N are ignored.
template <size_t N>
void readTuple(std::array<float, N>& field, const std::vector<std::vector<float>>& list, size_t needed)
{
    if (list.empty() || list.front().size() < needed)
        return;
    const auto& item = list.front();
    for (size_t i = 0; i < N && i < item.size(); ++i)
        field[i] = item[i];
}

// Keeps four significant digits, so writing rounds: 123.46 becomes 123.5 and 12346 becomes
// 1.235e+04, a form strtod reads back.
juce::String g4(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.4g", (double)v);
    return buffer;
}

template <size_t N> juce::String joined(const std::array<float, N>& values)
{
    juce::String text;
    for (size_t i = 0; i < N; ++i)
        text << (i > 0 ? ":" : "") << g4(values[i]);
    return text;
}

// Takes the array by value, so the caller's record keeps its own first number. A first number of 0
// or less is written as the replacement: pp at 0:0.4:0:0 comes out as 0.5:0.4:0:0.
template <size_t N> juce::String withFirst(std::array<float, N> values, float replacement)
{
    if (values[0] <= 0.0f)
        values[0] = replacement;
    return joined(values);
}

// A piece without an equals sign is all name. getVoxValue and setVoxValue thus see a bare "tune"
// as that key with an empty value, while parseVoxParams skips it.
std::string_view pieceName(std::string_view piece) noexcept
{
    const auto eq = piece.find('=');
    return trimmed(eq == std::string_view::npos ? piece : piece.substr(0, eq));
}
} // namespace

// The lists are moved out before the copy assignment, which then meets only empty vectors and has
// nothing to allocate. That is what lets this operator be noexcept.
VoxParams& VoxParams::operator=(VoxParams&& other) noexcept
{
    if (this == &other)
        return *this;
    auto eqList = std::move(other.eq);
    auto layerList = std::move(other.layers);
    auto slapList = std::move(other.slaps);
    other.eq.clear();
    other.layers.clear();
    other.slaps.clear();
    *this = static_cast<const VoxParams&>(other); // the scalars; the source's lists are empty now
    // After the swaps the locals hold whatever storage this object had before, and release it on
    // return.
    eq.swap(eqList);
    layers.swap(layerList);
    slaps.swap(slapList);
    return *this;
}

// A missing number keeps its place as 0: "1::3" gives 1, 0, 3. A trailing colon adds nothing, so
// "1:2:" gives two numbers, and an item with no characters between its commas yields no list.
std::vector<std::vector<float>> parseVoxList(const char* text, size_t length)
{
    std::vector<std::vector<float>> result;
    const std::string_view all(text, length);
    size_t pos = 0;
    while (pos <= all.size())
    {
        const auto comma = all.find(',', pos);
        const auto piece =
            all.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        std::vector<float> numbers;
        size_t sub = 0;
        while (sub < piece.size())
        {
            const auto colon = piece.find(':', sub);
            const auto part =
                piece.substr(sub, colon == std::string_view::npos ? std::string_view::npos : colon - sub);
            numbers.push_back(number(part));
            if (colon == std::string_view::npos)
                break;
            sub = colon + 1;
        }
        if (!numbers.empty())
            result.push_back(std::move(numbers));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return result;
}

// Keys are matched exactly, case included, and unknown ones are ignored. For a repeated scalar key
// the last occurrence stands, because each one overwrites the field.
VoxParams parseVoxParams(const juce::String& source)
{
    VoxParams p;
    p.eq.clear();
    const char* raw = source.toRawUTF8();
    const std::string_view text(raw, std::strlen(raw));

    size_t pos = 0;
    while (pos < text.size())
    {
        const auto semi = text.find(';', pos);
        const auto item =
            text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        pos = semi == std::string_view::npos ? text.size() : semi + 1;

        const auto eq = item.find('=');
        if (item.empty() || eq == std::string_view::npos)
            continue;
        const auto key = trimmed(item.substr(0, eq));
        const auto value = trimmed(item.substr(eq + 1));
        const auto list = [&] { return parseVoxList(value.data(), value.size()); };
        const auto f = [&] { return number(value); };

        // Switches are read as numbers with the limit at 0.5, so "1" is on, while "0.5" and any
        // word without a number are off.
        if (key == "tune")
            p.tune = f() > 0.5f;
        else if (key == "speed")
            p.speed = f();
        else if (key == "trans")
            p.trans = f();
        else if (key == "vib")
            p.vib = f();
        else if (key == "human")
            p.human = f();
        else if (key == "amount")
            p.amount = f();
        else if (key == "flex")
            p.flex = f();
        else if (key == "key")
            p.key = truncated(f());
        else if (key == "scale")
            p.scale = truncated(f());
        else if (key == "auto")
            p.autoKey = f() > 0.5f;
        else if (key == "wob")
        {
            // A two-number form is accepted too and gets 0.12 as its third value; any other count
            // goes through readTuple, which needs all three.
            const auto l = list();
            if (!l.empty() && l.front().size() == 2)
                p.wob = {l.front()[0], l.front()[1], 0.12f};
            else
                readTuple(p.wob, l, 3);
        }
        else if (key == "hpf")
            p.hpf = f();
        else if (key == "c1")
            readTuple(p.c1, list(), 5);
        else if (key == "c2")
            p.c2 = f();
        else if (key == "drive")
            p.drive = f();
        else if (key == "gritmix")
            p.gritmix = f();
        else if (key == "exc")
            p.exc = f();
        else if (key == "eq")
        {
            // Items with fewer than three numbers are dropped and the rest stay in order. The list
            // keys append, so a second "eq", "layers" or "slaps" item adds to the first and does
            // not replace it.
            for (const auto& item3 : list())
                if (item3.size() >= 3)
                    p.eq.push_back({truncated(item3[0]), item3[1], item3[2]});
        }
        else if (key == "level")
            p.level = f();
        else if (key == "hp2")
            p.hp2 = f();
        else if (key == "lp2")
            p.lp2 = f();
        else if (key == "grit")
            p.grit = f();
        else if (key == "dry")
            p.dry = f();
        else if (key == "out")
            p.out = f();
        else if (key == "layers")
        {
            for (const auto& l : list())
                if (l.size() >= 2)
                    p.layers.push_back({l[0], l[1]});
        }
        else if (key == "double")
            p.doubler = f();
        else if (key == "flange")
            p.flange = f();
        else if (key == "micro")
            p.micro = f();
        else if (key == "chorus")
            p.chorus = f();
        else if (key == "thick")
            p.thick = f();
        else if (key == "slaps")
        {
            // The third number is optional: 90:0.2 is not wide, 90:0.2:1 is.
            for (const auto& l : list())
                if (l.size() >= 2)
                    p.slaps.push_back({l[0], l[1], l.size() >= 3 && l[2] > 0.5f});
        }
        else if (key == "e16")
            readTuple(p.e16, list(), 2);
        else if (key == "pp")
        {
            // Three numbers are enough here and set the fourth to 0. With one or two the field
            // keeps its values.
            const auto l = list();
            if (!l.empty() && l.front().size() == 3)
                p.pp = {l.front()[0], l.front()[1], l.front()[2], 0.0f};
            else
                readTuple(p.pp, l, 4);
        }
        else if (key == "tape")
            readTuple(p.tape, list(), 3);
        else if (key == "room")
            readTuple(p.room, list(), 2);
        else if (key == "plate")
            readTuple(p.plate, list(), 4);
        else if (key == "shimmer")
            p.shimmer = f();
    }
    return p;
}

// A key without a branch here gives an empty text, and setVoxValue takes an empty value as an
// order to remove the key. A control that writes through this pair therefore needs its key
// formatted here first.
juce::String formatVoxValue(const VoxParams& p, const juce::String& key)
{
    if (key == "tune")
        return p.tune ? "1" : "0";
    if (key == "speed")
        return g4(p.speed);
    if (key == "human")
        return g4(p.human);
    if (key == "hpf")
        return g4(p.hpf);
    if (key == "c2")
        return g4(p.c2);
    if (key == "drive")
        return g4(p.drive);
    if (key == "gritmix")
        return g4(p.gritmix);
    if (key == "exc")
        return g4(p.exc);
    if (key == "shimmer")
        return g4(p.shimmer);
    if (key == "double")
        return g4(p.doubler);
    if (key == "chorus")
        return g4(p.chorus);
    if (key == "micro")
        return g4(p.micro);
    if (key == "flange")
        return g4(p.flange);
    if (key == "thick")
        return g4(p.thick);
    if (key == "key")
        return juce::String(p.key);
    if (key == "scale")
        return juce::String(p.scale);
    if (key == "c1")
        return joined(p.c1);
    if (key == "pp")
        return withFirst(p.pp, 0.5f);
    if (key == "tape")
        return withFirst(p.tape, 190.0f);
    if (key == "plate")
        return withFirst(p.plate, 2.0f);
    if (key == "room")
        return withFirst(p.room, 0.4f);
    if (key == "eq")
    {
        juce::String text;
        for (size_t i = 0; i < p.eq.size(); ++i)
            text << (i > 0 ? "," : "") << juce::String(p.eq[i].type) << ":" << g4(p.eq[i].freqHz) << ":"
                 << g4(p.eq[i].gainDb);
        return text;
    }
    if (key == "layers")
    {
        // Silent layers are cut from the end only, since those in the middle hold the position of
        // the later ones: levels 0.5, 0, 0.3, 0 give a count of 3. With all of them silent the
        // text is empty.
        size_t count = 0;
        for (size_t i = 0; i < p.layers.size(); ++i)
            if (p.layers[i].level > 0.001f)
                count = i + 1;
        juce::String text;
        for (size_t i = 0; i < count; ++i)
            text << (i > 0 ? "," : "") << g4(p.layers[i].pitch) << ":" << g4(p.layers[i].level);
        return text;
    }
    return {};
}

// Scans to the end and overwrites the result at each match. The key must come without blanks, as
// only the names inside the string are trimmed. An empty result can mean either an absent key or
// an empty value.
juce::String getVoxValue(const juce::String& source, const juce::String& key)
{
    const std::string text = source.toStdString();
    const std::string wanted = key.toStdString();
    std::string_view all(text);
    juce::String result;
    size_t pos = 0;
    while (true)
    {
        const auto semi = all.find(';', pos);
        const auto piece =
            all.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        if (pieceName(piece) == wanted)
        {
            const auto eq = piece.find('=');
            const auto value =
                eq == std::string_view::npos ? std::string_view() : trimmed(piece.substr(eq + 1));
            result = juce::String::fromUTF8(value.data(), (int)value.size());
        }
        if (semi == std::string_view::npos)
            break;
        pos = semi + 1;
    }
    return result;
}

// Rebuilds the string from its trimmed, non-empty pieces: setting c2 to 5 in "c2=4;; drive=2;c2=3"
// gives "c2=5;drive=2". The later duplicate has to go, because the parser would let it override
// the new value. The value goes in as it is, so it must not contain a semicolon.
juce::String setVoxValue(const juce::String& source, const juce::String& key, const juce::String& value)
{
    const std::string text = source.toStdString();
    const std::string wanted = key.toStdString();
    std::string_view all(text);
    juce::StringArray pieces;
    bool found = false;
    size_t pos = 0;
    while (true)
    {
        const auto semi = all.find(';', pos);
        const auto piece =
            trimmed(all.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
        if (!piece.empty())
        {
            if (pieceName(piece) != wanted)
                pieces.add(juce::String::fromUTF8(piece.data(), (int)piece.size()));
            else if (!found)
            {
                // Set even when the value is empty, so that a removal drops this piece and each
                // later duplicate in the same way.
                found = true;
                if (value.isNotEmpty())
                    pieces.add(key + "=" + value);
            }
        }
        if (semi == std::string_view::npos)
            break;
        pos = semi + 1;
    }
    if (!found && value.isNotEmpty())
        pieces.add(key + "=" + value);
    return pieces.joinIntoString(";");
}

} // namespace quorvane::vox
