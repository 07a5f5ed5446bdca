/*
 * Maps a category name to a group number from 0 to 7. categoryGroup tests two name patterns first,
 * then looks for the exact name in a map that groupMap fills from a literal table. A name that
 * neither step knows gives -1.
 */
#include "CategoryGroup.h"

#include <map>

namespace quorvane
{

namespace
{
const std::map<juce::String, int>& groupMap()
{
    // Built once, thread-safely, on first use; only read afterwards.
    static const std::map<juce::String, int> map = []
    {
        const std::pair<int, const char*> table[] = {
            {0, "MAKE IT DUSTY"},  {0, "PUT IT ON VINYL"},   {0, "THROUGH THE RADIO"},   {0, "LATE NIGHT"},
            {0, "HALF-TIME IT"},   {0, "WASH IT OUT"},       {1, "MOVES BY ITSELF"},     {1, "SWIRL IT"},
            {1, "SWELL INTO IT"},  {1, "BLUR IT OUT"},       {1, "BOUNCE IT AROUND"},    {2, "ECHO THROWS"},
            {2, "DARK SPACE"},     {2, "SHIMMER IT"},        {2, "RING IT OUT"},         {3, "GLITCH IT"},
            {3, "CHOP THE BREAK"}, {3, "CHOP IT UP"},        {3, "TAPE STOPS"},          {3, "TIME TRICKS"},
            {3, "FILTER SWEEPS"},  {4, "THROW ON DRUM BUS"}, {4, "MAKE IT PUNCH"},       {4, "MAKE IT PUMP"},
            {4, "80S GATED"},      {4, "THROW ON HATS"},     {5, "THROW ON 808 + BASS"}, {5, "ADD SUB"},
            {5, "MAKE IT DIRTY"},  {5, "GOOD FOR MIDS"},     {6, "ON VOCALS"},           {6, "ADD HARMONY"},
            {6, "ROBOT VOICE"},    {6, "CLOUD VOCAL CHOPS"}, {7, "THROW ON GUITAR"}};
        std::map<juce::String, int> m;
        // emplace keeps the first entry, so a name listed twice would stay in its earlier group.
        for (const auto& [group, name] : table)
            m.emplace(juce::String(name), group);
        return m;
    }();
    return map;
}
} // namespace

int categoryGroup(const juce::String& category)
{
    // Names of these shapes join group 6 without a table row. Letter case counts here and in the
    // map: "vox lead" matches neither and gives -1.
    if (category.endsWith("VOCAL CHAIN") || category.startsWith("VOX "))
        return 6;
    const auto& map = groupMap();
    const auto it = map.find(category);
    return it != map.end() ? it->second : -1;
}

} // namespace quorvane
