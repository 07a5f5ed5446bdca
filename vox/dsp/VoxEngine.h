#pragma once

#include "VoxNote.h"
#include "VoxParams.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::vox
{

// The vocal chain run in VOCAL CHAIN mode. Until its stages are built it outputs its mono input
// on both channels.
class VoxEngine
{
public:
    static constexpr int maxNotes = 1024;

    void prepare(double sampleRate, int blockSize);
    void setEngineVersion(int version) noexcept { newProcessing = version >= 2; }
    void rebuild() noexcept {}
    void ensureScratch(int numSamples);
    void process(const float* monoIn, float* outLeft, float* outRight, int numSamples, double bpm,
                 float intensityScale) noexcept;
    std::vector<PitchPoint> copyPitchHistory() const { return {}; }

    // Written by the processor before every vocal chunk.
    double blockPpq = 0.0;
    double beatsPerSample = 0.0;
    bool playing = false;
    int32_t resetRequest = 0;

    VoxParams params;
    bool prepared = false;
    std::array<VoxNote, maxNotes> notes{};
    int32_t numNotes = 0;

private:
    double rate = 44100.0;
    bool newProcessing = true;
};

} // namespace quorvane::vox
