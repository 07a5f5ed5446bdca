#include "PresetBar.h"

namespace quorvane
{

PresetBar::PresetBar(QuorvaneProcessor& p) : processor(p) {}

void PresetBar::refresh() {}

void PresetBar::applyThemeColours() {}

} // namespace quorvane
