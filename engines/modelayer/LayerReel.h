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
    // A run of samples in place, sample k at beat ppq + k / samplesPerBeat and ring position
    // reel.written + k; the ring's write position is left where it was, for the tape stop to advance.
    void process(float* left, float* right, juce::LinearSmoothedValue<float>& level, double ppq,
                 double samplesPerBeat, ReelRing& reel, int n) noexcept;

private:
    static constexpr int chunk = 64;
    // A sample's read, ready for the saturation, and its fade.
    void read(std::uint64_t p, double beat, double samplesPerBeat, const ReelRing& reel, float& left,
              float& right, float& edge) const noexcept;

    double rate = 44100.0;
    // Per channel: 9 kHz then 5.2 kHz low-pass.
    std::array<FixedIir, 2> lowPass9000, lowPass5200;
    std::array<float, chunk> levels{}, edges{};
    std::array<std::array<float, chunk>, 2> driven{};
};

} // namespace quorvane
