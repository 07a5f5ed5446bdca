#include "presets/builtin/BuiltinPresets.h"
#include "processor/FxModes.h"
#include "support/BitHash.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quorvane
{
namespace
{

using test::BitHash;
using test::ProcessorHarness;

// 1 s of a tone over noise through a fresh processor with the preset applied, on a running host transport
// in odd-sized blocks.
void renderPreset(const PresetData& preset, BitHash& hash)
{
    ProcessorHarness h(48000.0, 700);
    h.playHead.playing = true;
    h.playHead.ppq = 0.0;
    h.processor->applyPreset(preset);
    juce::AudioBuffer<float> input(2, 48000), tone(2, 48000);
    test::fillNoise(input, 0.05f, 7);
    test::fillSine(tone, 220.0, 48000.0, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        input.addFrom(ch, 0, tone, ch, 0, input.getNumSamples());
    for (int offset = 0; offset < input.getNumSamples();)
    {
        const int n = std::min(offset % 3 == 0 ? 700 : 333, input.getNumSamples() - offset);
        juce::AudioBuffer<float> view(input.getArrayOfWritePointers(), 2, offset, n);
        h.process(view);
        offset += n;
    }
    hash.add(input);
}

// The mode's first three built-in presets, then a deep scramble at full intensity with the sequencer
// twisting at 1/16, so most of the mode's effects take part.
uint64_t renderMode(int fxMode)
{
    BitHash hash;
    int presets = 0;
    for (const auto& preset : getBuiltinPresets())
        if (preset.fxMode == fxMode && ++presets <= 3)
            renderPreset(preset, hash);
    PresetData scrambled;
    scrambled.fxMode = fxMode;
    scrambled.intensity = 100.0f;
    scrambled.moves = "0 4 9 13 2 16 7 11 3 14 6 1 17 10 5 8 12 15 0 9 4 13";
    scrambled.seqRun = true;
    scrambled.seqRate = 2;
    renderPreset(scrambled, hash);
    return hash.value;
}

// The engines' output bit for bit, recorded from the build the table came from: a refactoring of shared
// building blocks (rings, filters, generators) must leave it as it is. A deliberate change of the sound
// regenerates the table: run with QV_PRINT_FINGERPRINTS=1 and paste what it prints.
TEST(EngineFingerprint, EveryModesBuiltinPresetsRenderBitForBitAsRecorded)
{
    const uint64_t recorded[fxModeCount] = {
        0x974f1e4521bdf906ull, // STUDIO
        0xaac7f7d1e94a7cf0ull, // CHAOS
        0x7fbf60c66373f657ull, // AFTER HOURS
        0xa9d84129881a808full, // VOCAL TEXTURE
        0x76d172eb98e8f587ull, // DRUMS
        0x6ef44a1a48a258baull, // BEAT QUORVANE
        0x95d310784406c054ull, // GLITCH
        0xbdc415ec66aba1e1ull, // VOCAL CHAIN
        0x5bf912d6edb0e609ull, // MORE FX
    };
    const bool print = std::getenv("QV_PRINT_FINGERPRINTS") != nullptr;
    for (int mode = 0; mode < fxModeCount; ++mode)
    {
        const uint64_t value = renderMode(mode);
        if (print)
            std::printf("        0x%016llxull, // %s\n", (unsigned long long)value, fxModeNames[mode]);
        else
            EXPECT_EQ(value, recorded[mode]) << fxModeNames[mode];
    }
}

} // namespace
} // namespace quorvane
