#pragma once

#include "vox/dsp/VoxEngine.h"

#include <memory>
#include <vector>

namespace quorvane::test
{

// Every stage that shapes level or tone switched to neutral, so a test sees one stage at a time.
inline constexpr const char* neutralChain = "tune=0;hpf=0;c1=-20:1:10:120:0;c2=1;gritmix=0;exc=0;level=-20";

// A vocal engine prepared as the processor prepares it, fed whole signals in blocks.
struct VoxRig
{
    explicit VoxRig(const juce::String& settings, double rate = 48000.0, int blockSize = 512, int version = 2)
        : sampleRate(rate), block(blockSize)
    {
        engine->setEngineVersion(version);
        engine->params = vox::parseVoxParams(settings);
        engine->prepare(rate, blockSize);
    }

    void set(const juce::String& settings)
    {
        engine->params = vox::parseVoxParams(settings);
        engine->rebuild();
    }

    // Renders the input; returns left and right.
    std::pair<std::vector<float>, std::vector<float>> run(const std::vector<float>& input, double bpm = 120.0,
                                                          float space = 1.0f, int blockSize = -1)
    {
        const int n = blockSize > 0 ? blockSize : block;
        std::vector<float> left(input.size()), right(input.size());
        for (size_t offset = 0; offset < input.size(); offset += (size_t)n)
        {
            const int length = (int)std::min((size_t)n, input.size() - offset);
            engine->process(input.data() + offset, left.data() + offset, right.data() + offset, length, bpm,
                            space);
        }
        return {left, right};
    }

    // Renders into buffers the caller sized; allocates nothing.
    void runInto(const std::vector<float>& input, std::vector<float>& left, std::vector<float>& right,
                 int blockSize, double bpm = 120.0, float space = 1.0f)
    {
        for (size_t offset = 0; offset < input.size(); offset += (size_t)blockSize)
        {
            const int length = (int)std::min((size_t)blockSize, input.size() - offset);
            engine->process(input.data() + offset, left.data() + offset, right.data() + offset, length, bpm,
                            space);
        }
    }

    const vox::Tuner& tuner() const { return engine->tuner; }

    double sampleRate;
    int block;
    std::unique_ptr<vox::VoxEngine> engine = std::make_unique<vox::VoxEngine>();
};

} // namespace quorvane::test
