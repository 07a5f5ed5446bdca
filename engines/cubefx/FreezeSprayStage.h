#pragma once

#include "BandSplit.h"
#include "Ramp.h"
#include "processor/dsp/FdnReverb.h"

namespace quorvane::cubefx
{

// FREEZE and SPRAY on the upper path: their band-limited grains join it, FREEZE ducks it, and FREEZE's grains
// also feed a very long reverb that fades out during long input silence.
class FreezeSprayStage
{
public:
    struct Grains
    {
        const float* spray[2];
        const float* freeze[2];
    };

    void prepare(double sampleRate);
    void reset() noexcept;
    void setTargets(double freezeAmount, double sprayAmount, bool immediate) noexcept;

    // Adds the grains to upper (with the crystal return) and leaves FREEZE's reverb in freezeWet.
    void process(float* const upper[2], const float* const crystalWet[2], float* const freezeWet[2],
                 const Grains& grains, BandSplit& split, int n, int64_t silentSamples,
                 double freezeAmount) noexcept;

private:
    double sampleRate = 44100.0;
    Ramp freezeLevel, freezeDuck, sprayLevel;
    float presenceGate = 1.0f;
    FdnReverb reverb;
    int64_t idle = 0;
    bool cleared = true;
};

} // namespace quorvane::cubefx
