// Renders every built-in preset and, in every mode, a deep scramble (once as is, once with the effects
// switched off and on again mid-render, once through the mix rack's compressor, tape and drift) and the
// vocal chain with every stage on, and writes or compares the output.
//
//   qv_render_check write DIR     records the renders into DIR
//   qv_render_check compare DIR [--exact] [WORD]
//                                 renders again and prints, per changed render, the error against the
//                                 record in dB below the output; fails when one is above -100 dB (with
//                                 --exact, when any render changed at all); with WORD, only the renders
//                                 whose name contains it (in any case)
//
// A cheaper form of a formula may change the last bits; it must not change the sound.
#include "bench/VocalChainEveryStage.h"
#include "mix/dsp/RackString.h"
#include "mix/dsp/RackTables.h"
#include "presets/builtin/BuiltinPresets.h"
#include "processor/FxModes.h"
#include "processor/QuorvaneProcessor.h"
#include "processor/cube/MoveCodes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace quorvane;

constexpr double rate = 48000.0;

class PlayHead : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setPpqPosition(ppq);
        info.setIsPlaying(true);
        return info;
    }
};

struct Case
{
    std::string name;
    PresetData preset;
    double seconds = 1.0;
    // Called before each block with the block's index: commands pushed mid-render.
    std::function<void(QuorvaneProcessor&, int)> between;
};

// A tone over noise, rendered in odd-sized blocks on a running transport.
std::vector<float> render(const Case& c)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
    QuorvaneProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    PlayHead playHead;
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(rate, 700);
    processor.prepareToPlay(rate, 700);
    processor.applyPreset(c.preset);

    const int length = (int)(c.seconds * rate);
    juce::AudioBuffer<float> io(2, length);
    uint32_t seed = 7u;
    for (int i = 0; i < length; ++i)
    {
        const float tone = 0.3f * (float)std::sin(2.0 * 3.141592653589793 * 220.0 * i / rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            seed = seed * 1664525u + 1013904223u;
            io.setSample(ch, i, tone + 0.05f * ((float)(seed >> 8) * (2.0f / 16777216.0f) - 1.0f));
        }
    }
    juce::MidiBuffer midi;
    int block = 0;
    for (int offset = 0; offset < length; ++block)
    {
        const int n = std::min(block % 3 == 0 ? 700 : 333, length - offset);
        if (c.between)
            c.between(processor, block);
        juce::AudioBuffer<float> view(io.getArrayOfWritePointers(), 2, offset, n);
        processor.processBlock(view, midi);
        playHead.ppq += n / rate * 2.0;
        offset += n;
    }
    std::vector<float> out((size_t)(2 * length));
    for (int ch = 0; ch < 2; ++ch)
        std::memcpy(out.data() + (size_t)ch * (size_t)length, io.getReadPointer(ch),
                    sizeof(float) * (size_t)length);
    return out;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    int index = 0;
    for (const auto& preset : getBuiltinPresets())
        cases.push_back({"preset " + std::to_string(index++) + " " + preset.name.toStdString() + " (" +
                             fxModeName(preset.fxMode) + ")",
                         preset});
    for (int mode = 0; mode < fxModeCount; ++mode)
    {
        PresetData scrambled;
        scrambled.fxMode = mode;
        scrambled.intensity = 100.0f;
        scrambled.moves = "0 4 9 13 2 16 7 11 3 14 6 1 17 10 5 8 12 15 0 9 4 13 7 2 11 16 5 14 1 10";
        scrambled.seqRun = true;
        scrambled.seqRate = 2;
        cases.push_back({std::string("scramble ") + fxModeNames[mode], scrambled, 2.0});
        // Every effect level goes to 0 for six seconds (past every tail) and comes back: a stage that skips
        // its work while silent must come back exactly as if it had kept running.
        Case switched{std::string("scramble switched ") + fxModeNames[mode], scrambled, 8.5};
        switched.between = [](QuorvaneProcessor& p, int block)
        {
            constexpr int blocksPerSecond = 105; // blocks of 700, 333 and 333 samples
            if (block != blocksPerSecond && block != 7 * blocksPerSecond)
                return;
            const int level = block == blocksPerSecond ? 0 : 80;
            for (int i = 0; i < numCubeFxEffects; ++i)
                p.pushCommand({ProcessorCommand::setLevel, 0, 1, 1, i, level});
            for (int i = 0; i < numMoreFxEffects; ++i)
                p.pushCommand({ProcessorCommand::setLevel, 0, 1, 1, 100 + i, level});
        };
        cases.push_back(switched);
        // No built-in preset turns the rack on: here every compressor model meets every mode, with tape,
        // drift and a zero-latency equaliser (its filters run on this thread, so every run is the same).
        for (int model = 1; model <= 4; ++model)
        {
            mix::RackSettings rack;
            rack.rackOn = true;
            rack.eq.model = mix::eqClean;
            for (int b = 0; b < 6; ++b)
            {
                auto& band = rack.eq.bands[(size_t)b];
                band.on = true;
                band.type = b % 3;
                band.freqHz = 60.0f * std::pow(3.0f, (float)b);
                band.gainDb = b % 2 == 0 ? 4.0f : -3.0f;
                band.dynamic = b % 3 == 1;
            }
            rack.compType = model;
            rack.compAmount = 30.0f + 15.0f * (float)model;
            rack.compSpeed = 20.0f * (float)model;
            rack.compMix = model == 2 ? 70.0f : 100.0f;
            rack.tape = 25.0f * (float)model;
            rack.drift = 90.0f - 20.0f * (float)model;
            rack.order = (mode * 4 + model) % 24;
            Case racked{std::string("scramble rack ") + mix::compModelName(model) + " " + fxModeNames[mode],
                        scrambled, 2.0};
            racked.preset.rack = mix::formatRackString(rack);
            cases.push_back(racked);
        }
    }
    PresetData everyStage;
    everyStage.fxMode = vocalChainMode;
    everyStage.intensity = 70.0f;
    everyStage.vox = bench::vocalChainEveryStage;
    cases.push_back({"vocal chain every stage", everyStage, 3.0});
    return cases;
}

std::optional<std::vector<float>> readFile(const juce::File& f)
{
    juce::MemoryBlock block;
    if (!f.loadFileAsData(block))
        return std::nullopt;
    std::vector<float> data(block.getSize() / sizeof(float));
    std::memcpy(data.data(), block.getData(), data.size() * sizeof(float));
    return data;
}

// The stream's final flush can fail (a full disk) without replaceWithData hearing of it, so a record
// only counts once it reads back as written.
bool writeFile(const juce::File& f, const std::vector<float>& data)
{
    if (!f.replaceWithData(data.data(), data.size() * sizeof(float)))
        return false;
    const auto back = readFile(f);
    return back && back->size() == data.size() &&
           std::memcmp(back->data(), data.data(), data.size() * sizeof(float)) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "compare") != 0))
    {
        std::fprintf(stderr, "usage: qv_render_check write DIR | compare DIR [--exact] [WORD]\n");
        return 2;
    }
    const bool write = std::strcmp(argv[1], "write") == 0;
    bool exact = false;
    std::string word;
    for (int i = 3; i < argc && !write; ++i)
        if (std::strcmp(argv[i], "--exact") == 0)
            exact = true;
        else
            word = argv[i];
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
    dir.createDirectory();
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    int failures = 0, changed = 0, compared = 0;
    double worstDb = -1000.0;
    std::string worstName;
    const auto cases = allCases();
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto& c = cases[k];
        if (!juce::String(c.name).containsIgnoreCase(word))
            continue;
        const auto out = render(c);
        const auto file = dir.getChildFile("render" + juce::String((int)k) + ".f32");
        if (write)
        {
            if (!writeFile(file, out))
            {
                std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 2;
            }
            continue;
        }
        const auto recorded = readFile(file);
        if (!recorded || recorded->size() != out.size())
        {
            std::printf("%-60s no record\n", c.name.c_str());
            ++failures;
            continue;
        }
        ++compared;
        double signal = 0.0, error = 0.0;
        bool same = true;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double d = (double)out[i] - (double)(*recorded)[i];
            same = same && std::memcmp(&out[i], &(*recorded)[i], sizeof(float)) == 0;
            signal += (double)(*recorded)[i] * (double)(*recorded)[i];
            error += d * d;
        }
        const double db = error == 0.0 ? -1000.0 : 10.0 * std::log10(error / std::max(signal, 1.0e-30));
        const bool fails = db > -100.0 || (exact && !same);
        changed += same ? 0 : 1;
        failures += fails ? 1 : 0;
        if (db > worstDb)
        {
            worstDb = db;
            worstName = c.name;
        }
        if (!same)
            std::printf("%-60s %s error %8.1f dB%s\n", c.name.c_str(), same ? "same" : "changed", db,
                        fails ? "  FAIL" : "");
    }
    if (write)
    {
        std::printf("recorded %d renders into %s\n", (int)cases.size(), dir.getFullPathName().toRawUTF8());
        return 0;
    }
    std::printf("%d renders, %d changed, worst %.1f dB (%s), %d failed\n", compared, changed, worstDb,
                worstName.c_str(), failures);
    return failures == 0 ? 0 : 1;
}
