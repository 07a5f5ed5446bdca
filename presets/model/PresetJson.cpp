/*
 * Fills a preset from a JSON object key by key, with defaults for missing keys and limits on the
 * numbers that select a mode or rate.
 */
#include "PresetJson.h"

#include "PresetFieldText.h"

#include <cmath>

namespace quorvane
{

namespace
{

// The number limited while still a double: a huge or non-finite one must not reach an int conversion.
int32_t limitedInteger(const juce::var& value, int32_t fallback, int32_t low, int32_t high)
{
    // NaN has to go first: its comparisons are all false, so jlimit would pass it on to the cast.
    const double number = value;
    if (std::isnan(number))
        return fallback;
    // With limits 0 and 8, 1e300 gives 8, -5 gives 0 and 2.7 is cut to 2.
    return (int32_t)juce::jlimit((double)low, (double)high, number);
}

} // namespace

PresetData presetFromJson(const juce::var& json, const juce::String& category, int pack)
{
    PresetData preset;
    preset.name = "PRESET";
    preset.category = category;
    preset.pack = pack;

    const auto* object = json.getDynamicObject();
    if (object == nullptr)
        return preset;

    const auto get = [object](const char* key, const juce::var& fallback)
    { return object->hasProperty(key) ? object->getProperty(key) : fallback; };

    // Line breaks turn into spaces before the trim, so those at the ends vanish. A name that is
    // present but blank ends up empty, not "PRESET".
    preset.name = withoutLineBreaks(get("name", "PRESET").toString()).trim().substring(0, 60);
    preset.moves = get("moves", {}).toString();
    preset.intensity = storedLevel(get("intensity", 35.0), 35.0f);
    preset.mix = storedLevel(get("mix", 100.0), 100.0f);
    preset.fxMode = limitedInteger(get("fxMode", 0), 0, 0, 8);
    preset.seqRun = (bool)get("seqRun", false);
    preset.seqRate = limitedInteger(get("seqRate", 1), 1, 0, 2);
    preset.seq = get("seq", {}).toString();
    preset.vox = get("vox", {}).toString();
    return preset;
}

} // namespace quorvane
