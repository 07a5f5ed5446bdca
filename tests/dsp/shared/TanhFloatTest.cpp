#include "processor/dsp/TanhFloat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvane
{
namespace
{

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Every input the saturators may pass: a stride through all bit patterns, and a few patterns either side of
// each point where the computation changes its path (tiny, 2^-25 in expm1, 0.5 ln2 and 1.5 ln2, 1, 22,
// infinity, NaN).
std::vector<float> sampledInputs()
{
    std::vector<float> inputs;
    for (uint64_t b = 0; b <= 0xffffffffull; b += 4099)
        inputs.push_back(fromBits((uint32_t)b));
    for (const uint32_t edge : {0x00000000u, 0x00000001u, 0x00800000u, 0x24000000u, 0x32800000u, 0x3e317218u,
                                0x3f051592u, 0x3f800000u, 0x41b00000u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u})
        for (uint32_t d = 0; d < 8; ++d)
            for (const uint32_t sign : {0u, 0x80000000u})
            {
                inputs.push_back(fromBits((edge + d) | sign));
                inputs.push_back(fromBits((edge - d) | sign));
            }
    return inputs;
}

void expectSameFloats(const std::vector<float>& inputs, const std::vector<float>& outputs)
{
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = std::tanh(inputs[i]);
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(outputs[i])) << std::hex << bitsOf(inputs[i]);
        else
            ASSERT_EQ(bitsOf(outputs[i]), bitsOf(expected)) << std::hex << bitsOf(inputs[i]);
    }
}

// Renders recorded with std::tanh must come out the same: every form gives the library's float, with
// denormals as they are and with them flushed as on the audio thread.
TEST(TanhFloat, GivesTheLibrarysFloatInEveryFormWithAndWithoutFlushedDenormals)
{
    const auto inputs = sampledInputs();
    for (const bool flush : {false, true})
    {
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (flush)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        auto block = inputs;
        block.resize(block.size() - 3); // a tail that is not a multiple of four
        tanhInPlace(block.data(), (int)block.size());
        block.resize(inputs.size());
        for (size_t i = inputs.size() - 3; i < inputs.size(); ++i)
            block[i] = tanhFloat(inputs[i]);
        expectSameFloats(inputs, block);

        std::vector<float> pairs(inputs.size());
        for (size_t i = 0; i + 1 < inputs.size(); i += 2)
        {
            pairs[i] = inputs[i];
            pairs[i + 1] = inputs[i + 1];
            tanhPair(pairs[i], pairs[i + 1]);
        }
        pairs.back() = tanhFloat(inputs.back());
        expectSameFloats(inputs, pairs);
    }
}

} // namespace
} // namespace quorvane
