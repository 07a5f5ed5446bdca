#pragma once

#include "PeakCompressor.h"
#include "Ramp.h"
#include "processor/dsp/FdnReverb.h"

namespace quorvane::cubefx
{

// PRESSURE: tanh drive, a peak compressor and a short room reverb, mixed back into the lower path.
class PressureStage
{
public:
    void prepare(double sampleRate, int blockSize);
    void reset() noexcept;
    void setTargets(double amount, double intensityCurve, bool immediate) noexcept;

    // Ramped drive of the tanh stage, one value per sample.
    float nextDrive() noexcept { return drive.getNextValue(); }
    // Compresses the driven signal, runs the room on a copy and mixes both into the lower path.
    void process(float* const lower[2], float* const driven[2], float* const room[2], int n,
                 double amount) noexcept;

private:
    // Off with every gain settled and no room tail: the mix gives the lower path back unchanged.
    bool restingOff(bool roomRuns) const noexcept;

    double sampleRate = 44100.0;
    Ramp drive, makeup, roomSend, on, dry;
    PeakCompressor comp;
    FdnReverb roomReverb;
    int64_t roomIdle = 0;
    bool roomCleared = true;
};

} // namespace quorvane::cubefx
