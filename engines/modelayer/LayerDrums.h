#pragma once

#include "LayerBiquad.h"
#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <array>
#include <cstdint>

namespace quorvane
{

// DRUMS: six drum treatments (thick, bright, distort, clip, wide, morph, in that running order), each
// scaled by intensity so that full treatment comes at intensity 60 and up to 1.6 times beyond.
class LayerDrums
{
public:
    static constexpr std::uint32_t ringSize = 4096;
    enum Treatment
    {
        bright,
        thick,
        clip,
        distort,
        wide,
        morph,
        numTreatments
    };

    void prepare(double sampleRate);
    void setBlock(const ModeLayerConfig& config, float intensity) noexcept;
    void process(float& left, float& right, float level) noexcept;

private:
    struct Channel
    {
        LayerBiquad highShelf, highPass3200, lowShelf, peak, lowPass5500;
    };

    double rate = 44100.0;
    std::array<Channel, 2> channels;
    LayerBiquad midHighPass, sideHighPass; // 450 Hz and 300 Hz
    std::array<float, numTreatments> amounts{};
    std::array<float, numTreatments> cachedLevels{};
    int variant = 0;
    float envelope = 0.0f;
    float held[2] = {0.0f, 0.0f};
    int holdCounter = 0;
    double morphPhase = 0.0;
    double flangerStep = 0.25 / 44100.0, vibratoStep = 5.5 / 44100.0; // morph phase per sample
    // DISTORT's shaping for the block's amount: drive, bias, the bias's offset, normalisation and mix.
    float distortDrive = 1.0f, distortBias = 0.0f, distortOffset = 0.0f, distortNorm = 1.0f,
          distortMix = 0.35f;
    LayerRing rings; // channels: left, right, mid
    std::uint64_t index = 0;
};

} // namespace quorvane
