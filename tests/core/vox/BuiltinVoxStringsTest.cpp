/*
 * Checks the vocal strings of the built-in presets against the parser and the engine that consume
 * them. The first test parses each string and compares every item's written numbers with what the
 * parsed record gives back, through its formatter or by reading the fields directly. The others
 * check that empty strings leave defaults and that each vocal string renders finite, audible,
 * bounded sound without allocating.
 */
#include "presets/builtin/BuiltinPresets.h"
#include "support/AllocationGuard.h"
#include "support/SungVoice.h"
#include "vox/dsp/VoxEngine.h"
#include "vox/dsp/VoxParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

// The numbers a key without a formatter holds in the record.
std::vector<float> heldNumbers(const vox::VoxParams& p, const juce::String& key)
{
    if (key == "trans")
        return {p.trans};
    if (key == "vib")
        return {p.vib};
    if (key == "amount")
        return {p.amount};
    if (key == "flex")
        return {p.flex};
    if (key == "auto")
        return {p.autoKey ? 1.0f : 0.0f};
    if (key == "wob")
        return {p.wob.begin(), p.wob.end()};
    if (key == "level")
        return {p.level};
    if (key == "hp2")
        return {p.hp2};
    if (key == "lp2")
        return {p.lp2};
    if (key == "grit")
        return {p.grit};
    if (key == "dry")
        return {p.dry};
    if (key == "out")
        return {p.out};
    if (key == "e16")
        return {p.e16.begin(), p.e16.end()};
    if (key == "slaps")
    {
        // Each slap is flattened to time, level and a 0 or 1 flag, so every third number is a
        // flag. withOmittedFlags depends on this order.
        std::vector<float> v;
        for (const auto& s : p.slaps)
            v.insert(v.end(), {s.timeMs, s.level, s.wide ? 1.0f : 0.0f});
        return v;
    }
    // The empty result would be compared with an equally shortened empty list and pass, so an
    // unknown key has to be reported here.
    ADD_FAILURE() << "key without a reading: " << key;
    return {};
}

std::vector<float> numbersOf(const juce::String& value)
{
    std::vector<float> numbers;
    for (const auto& piece : vox::parseVoxList(value.toRawUTF8(), value.getNumBytesAsUTF8()))
        numbers.insert(numbers.end(), piece.begin(), piece.end());
    return numbers;
}

// A plain slap may omit its flag: the written numbers with a 0 at each flag the record holds as 0, as long
// as the text is short of numbers. Built front to back (no insertion in the middle).
std::vector<float> withOmittedFlags(const std::vector<float>& held, const std::vector<float>& numbers)
{
    std::vector<float> out;
    out.reserve(held.size() + numbers.size());
    size_t next = 0;
    // With held 120, 0.5, 0, 240, 0.3, 1 and written 120, 0.5, 240, 0.3, 1, index 2 is a held 0
    // and 5 + 0 < 6, so a 0 is put in. Then 240, 0.3 and 1 follow, and the loop ends at index 6
    // with nothing left to take.
    for (size_t i = 0;; ++i)
    {
        // Counts the zeros put in so far: everything in the output that was not taken from the
        // written numbers.
        const size_t inserted = out.size() - next;
        const bool flag = i < held.size() && i % 3 == 2 && held[i] == 0.0f;
        if (flag && numbers.size() + inserted < held.size())
            out.push_back(0.0f);
        else if (next < numbers.size())
            out.push_back(numbers[next++]);
        else
            return out;
    }
}

TEST(BuiltinVoxStrings, EveryItemOfEveryVocalStringIsTaken)
{
    int vocal = 0;
    for (const auto& preset : getBuiltinPresets())
    {
        if (preset.vox.isEmpty())
            continue;
        ++vocal;
        SCOPED_TRACE(preset.name.toStdString());
        const auto parsed = vox::parseVoxParams(preset.vox);
        for (const auto& item : juce::StringArray::fromTokens(preset.vox, ";", ""))
        {
            const auto key = item.upToFirstOccurrenceOf("=", false, false).trim();
            const auto value = item.fromFirstOccurrenceOf("=", false, false).trim();
            const auto numbers = numbersOf(value);
            const auto formatted = vox::formatVoxValue(parsed, key);
            if (formatted.isNotEmpty())
            {
                // The text gives back its numbers ("10000" comes back as "1e+04").
                EXPECT_EQ(numbersOf(formatted), numbers) << key << " " << value;
                continue;
            }
            auto held = heldNumbers(parsed, key);
            auto expected = key == "slaps" ? withOmittedFlags(held, numbers) : numbers;
            // Both lists are cut to the shorter length, since the record can hold more numbers
            // than the text gives: 2 written against 4 held compares the first 2.
            held.resize(std::min(held.size(), expected.size()));
            expected.resize(held.size());
            EXPECT_EQ(held, expected) << key;
        }
    }
    // The fixed count keeps the loop from passing with nothing checked, and must change whenever a
    // preset gains or loses its vocal string.
    EXPECT_EQ(vocal, 100);
}

TEST(BuiltinVoxStrings, EmptyStringsGiveTheDefaults)
{
    const vox::VoxParams d;
    for (const auto& preset : getBuiltinPresets())
        if (preset.vox.isEmpty())
        {
            const auto p = vox::parseVoxParams(preset.vox);
            ASSERT_EQ(p.speed, d.speed);
            ASSERT_TRUE(p.eq.empty());
        }
}

TEST(BuiltinVoxStrings, EachVocalStringRendersAVoiceFiniteAndBoundedWithoutAllocating)
{
    constexpr double rate = 48000.0;
    test::SungVoice voice;
    voice.notes = {{0.05, 0.6, 57.0, -1, 0, 5.5, 40, true}, {0.7, 1.3, 62.3}, {1.4, 1.95, 64.0, 62.0, 200.0}};
    voice.level = 0.3;
    const auto input = voice.render(rate, 2.0);
    std::vector<float> left(input.size()), right(input.size());

    auto engine = std::make_unique<vox::VoxEngine>();
    engine->setEngineVersion(2);
    // Prepared once for blocks of up to 512 samples, the size the loop below never exceeds, and
    // then reused for every preset.
    engine->prepare(rate, 512);
    for (const auto& preset : getBuiltinPresets())
    {
        if (preset.vox.isEmpty())
            continue;
        SCOPED_TRACE(preset.name.toStdString());
        // Parsing stays outside the guarded block because it may allocate; rebuild and process may
        // not.
        engine->params = vox::parseVoxParams(preset.vox);
        float top = 0.0f;
        bool finite = true;
        {
            test::AllocationGuard guard;
            engine->rebuild();
            for (size_t offset = 0; offset < input.size(); offset += 512)
            {
                // Two seconds at 48 kHz are 96,000 samples, which makes 187 full blocks and a last
                // one of 256.
                const int n = (int)std::min<size_t>(512, input.size() - offset);
                engine->process(input.data() + offset, left.data() + offset, right.data() + offset, n, 120.0,
                                0.7f);
            }
            EXPECT_EQ(guard.allocations(), 0u);
        }
        for (size_t i = 0; i < input.size(); ++i)
        {
            // Comparisons with NaN are false, so a NaN would never raise the peak; finiteness
            // needs its own flag.
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            top = std::max({top, std::abs(left[i]), std::abs(right[i])});
        }
        EXPECT_TRUE(finite);
        EXPECT_LT(top, 0.98f);
        // The lower bound catches a preset that renders near silence, which would pass the other
        // checks.
        EXPECT_GT(top, 0.01f);
    }
}

} // namespace
} // namespace quorvane
