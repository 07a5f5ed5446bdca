#pragma once

#include "mix/dsp/RackSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane::mix
{

inline constexpr int matchGridPoints = 120;
inline constexpr int matchFrameSize = 8192;
inline constexpr int matchHop = 4096;
inline constexpr int matchMaxBands = 8;

// Grid point i of the comparison: 25 Hz to 18 kHz, logarithmic.
double matchGridHz(int point) noexcept;

// Adds the power spectrum of a frame (16384 floats, the first 8192 filled; overwritten) to power (4096
// sums). False, power untouched, for a frame below the silence gate.
bool addFramePower(float* frame, std::vector<double>& power);

// Each grid point's level in dB: the mean power over about a sixth of an octave either side.
void bandLevelsDb(const std::vector<double>& power, double sampleRate, double out[matchGridPoints]);

// Up to eight bands that move the track's levels toward the song's, both normalised in the mid range.
std::vector<EqBand> fitMatchBands(const double songDb[matchGridPoints],
                                  const double trackDb[matchGridPoints]);

// Reads a reference song into its summed power spectrum on its own thread. The message thread sets
// songFile before starting it and reads songPower and songRate only after state reads 2.
class EqMatcher : public juce::Thread
{
public:
    EqMatcher();
    ~EqMatcher() override;

    void run() override;

    // Message thread: whether a PRE ring count of c asks for a new frame (the first, or 4096 samples
    // after the last); when it does, it becomes the last capture.
    bool captureDue(uint32_t c) noexcept;

    std::atomic<int> state{0}; // 0 idle, 1 reading, 2 song read, -1 failed
    juce::String songName;
    bool active = false;
    double trackSeconds = 0.0;
    juce::File songFile;
    std::vector<double> songPower;
    std::vector<double> trackPower;
    double songRate = 44100.0;
    double trackRate = 44100.0;
    int trackFrames = 0;
    // The PRE ring's count at the last capture, compared by unsigned difference so the count's wrap
    // after 2^31 samples neither looks like "no capture yet" nor makes every tick take a frame.
    uint32_t lastCapture = 0;
    bool captured = false;

    // The first 300 s of a song at most are read.
    static constexpr double maxSongSeconds = 300.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqMatcher)
};

} // namespace quorvane::mix
