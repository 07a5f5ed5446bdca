#pragma once

#include "Ramp.h"
#include "StereoBiquad.h"
#include "processor/dsp/FdnReverb.h"

#include <array>
#include <vector>

namespace quorvane::cubefx
{

// CRYSTAL: an octave-up delay-line shifter on the upper path feeding a long reverb, whose high-passed return
// feeds the shifter again in the next chunk.
class CrystalStage
{
public:
    void prepare(double sampleRate, int blockSize);
    void reset() noexcept;
    void setTargets(double amount, bool immediate) noexcept;

    // Writes the reverberated shimmer of the upper path into wet.
    void process(float* const upper[2], float* const wet[2], int n, double amount) noexcept;

private:
    // Nothing sounds and nothing would: lines, filters, reverb and feedback all hold exact zeros.
    bool silentAtRest(double amount) const noexcept;

    double sampleRate = 44100.0;
    Ramp send, feedbackReturn;
    std::array<std::vector<float>, 2> lines;
    int lineLength = 4;
    int writeIndex = 0;
    double phase = 0.0;
    StereoBiquad inputHp, returnHp;
    FdnReverb reverb;
    int64_t idle = 0;
    bool cleared = true;
    juce::AudioBuffer<float> feedback;
    int feedbackLength = 0; // samples of feedback the last chunk left for this one
    bool feedbackSilent = true;
    int zeroWrites = 0; // samples since a line was last written anything but zero
};

} // namespace quorvane::cubefx
