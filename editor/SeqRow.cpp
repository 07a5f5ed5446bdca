#include "SeqRow.h"

#include "processor/cube/MoveCodes.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

void SeqRow::paint(juce::Graphics& g)
{
    const float cellW = (float)getWidth() / 16.0f;
    const int current = processor->currentStep.load(std::memory_order_relaxed);
    g.setFont(themeFont(18.0f, juce::Font::bold));
    for (int i = 0; i < 16; ++i)
    {
        const int code = processor->sequence[(size_t)i].load(std::memory_order_relaxed);
        const juce::Rectangle<float> cell((float)i * cellW + 3.0f, 3.0f, juce::jmax(cellW - 6.0f, 0.0f),
                                          juce::jmax((float)getHeight() - 6.0f, 0.0f));
        if (i == current)
        {
            g.setColour(themeColour(0));
            g.fillRoundedRectangle(cell, 10.0f);
        }
        else
        {
            g.setColour(code < 0 ? uiColour(2) : themeColour(0));
            g.drawRoundedRectangle(cell, 10.0f, code < 0 ? 1.5f : 2.0f);
        }
        char name[8] = {};
        if (code >= 0)
            twistName(moveIndexToTwist(code), name);
        g.setColour(i == current ? uiColour(8) : uiColour(code < 0 ? 4 : 3));
        g.drawText(code < 0 ? juce::String(juce::CharPointer_UTF8("\xc2\xb7")) : juce::String::fromUTF8(name),
                   cell, juce::Justification::centred, true);
    }
}

} // namespace quorvane
