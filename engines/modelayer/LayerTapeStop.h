#pragma once

#include "processor/dsp/FilterDesign.h"

#include "LayerReel.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// TAPE STOP: within the last beats of every cycle the audio from the moment the stop began slows to a halt
// while it fades; the dry signal returns with the next cycle.
class LayerTapeStop
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;
    void setBlock(const ModeLayerConfig& config) noexcept;
    // Also advances the reel ring's counter, which REEL wrote at this sample.
    void process(float& left, float& right, float level, double beat, ReelRing& reel) noexcept;
    // The farthest back, in samples, the next n samples may read from the ring written up to `written`.
    double farthestRead(std::uint64_t written, int n) const noexcept
    {
        return latched ? (double)(written + (std::uint64_t)n - readBase) : n + 3.0;
    }

private:
    double rate = 44100.0;
    double cycle = 4.0, stopLength = 1.0, stopStart = 3.0; // in beats
    bool latched = false;
    double cyclePosition = 0.0; // beats into the cycle at the previous sample
    std::uint64_t readBase = 0; // latched write position minus 3
    double readAdvance = 0.0;   // how far the read has moved on from readBase
    float envelope = 0.0f;
    float envelopeCoefficient = 0.0f;
    float outputs[2] = {0.0f, 0.0f};
    std::array<FixedIir, 2> lowPass; // 7 kHz
};

} // namespace quorvane
