#pragma once

#include "support/ProcessorHarness.h"

#include <algorithm>
#include <vector>

// Header-only because only the plug-in test binary links the processor.
namespace quorvane::test
{

// Feeds a mono signal through processBlock in blocks, the same samples on both channels; returns the left
// output.
inline std::vector<float> playMono(ProcessorHarness& h, const std::vector<float>& input, int block = 512)
{
    std::vector<float> out(input.size());
    juce::AudioBuffer<float> buffer(2, block);
    for (size_t offset = 0; offset < input.size(); offset += (size_t)block)
    {
        const int n = (int)std::min((size_t)block, input.size() - offset);
        juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), 2, 0, n);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n(input.data() + offset, n, chunk.getWritePointer(ch));
        h.process(chunk);
        std::copy_n(chunk.getReadPointer(0), n, out.data() + offset);
    }
    return out;
}

} // namespace quorvane::test
