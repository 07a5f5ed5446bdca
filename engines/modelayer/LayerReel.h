#pragma once

#include "processor/dsp/FilterDesign.h"

#include "LayerRing.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// The ring that REEL writes and TAPE STOP reads; TAPE STOP advances its counter once per sample.
struct ReelRing
{
    static constexpr std::uint32_t size = 1u << 20;
    LayerRing ring;
    std::uint64_t written = 0; // position of the sample being written this sample

    void prepare()
    {
        ring.prepare(2, size);
        written = 0;
    }
};

// REEL: each bar replaced by its own first half at half speed, restarting at every bar line with 4 ms
// fades at both ends.
class LayerReel
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;
    void process(float& left, float& right, float level, double beat, double samplesPerBeat,
                 ReelRing& reel) noexcept;

private:
    double rate = 44100.0;
    // Per channel: 9 kHz then 5.2 kHz low-pass.
    std::array<FixedIir, 2> lowPass9000, lowPass5200;
};

} // namespace quorvane
