#pragma once

#include "Biquad.h"
#include "KeyHistogram.h"
#include "PitchHistory.h"
#include "PitchShiftLine.h"
#include "VoxNote.h"
#include "VoxParams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane::vox
{

// Live pitch tracking (YIN on a 2:1 decimated copy), correction toward the key, note edits and the
// pitch records the vocal view reads. Written on the audio thread only; every field another thread
// reads is an atomic.
class Tuner
{
public:
    static constexpr int liveSize = 1024;
    static constexpr int maxNotes = 1024;
    static constexpr int ringSize = 2048;
    static constexpr int frameSize = 1024;
    static constexpr int hop = 128;
    static constexpr int maxLag = 400;
    static constexpr int compared = 624;

    // The scalars of the settings the tuner uses; copying them never allocates.
    struct Settings
    {
        bool tune = true;
        float speed = 15.0f, trans = 35.0f, vib = 0.5f, human = 0.5f, amount = 1.0f, flex = 0.3f;
        int32_t key = -1, scale = 1;
        bool autoKey = true;
        std::array<float, 3> wob{0.0f, 0.0f, 0.12f};

        void takeFrom(const VoxParams& p) noexcept;
    };

    Tuner();

    // Allocates: prepare only.
    void prepare(double sampleRate);
    // One input sample through tracking and correction; returns the retuned sample.
    float process(float x) noexcept;
    void analyse() noexcept;
    void updateKey(int pitchClass, double weight, double seconds) noexcept;
    // Clears the voice state and the analysis ring (after a non-finite sample), keeping records and edits.
    void clearVoice() noexcept;
    // True when the engine runs at version 2 or above: the correction line's window follows the voice.
    bool newEngine() const noexcept { return correction.syncWindow.load(std::memory_order_relaxed); }

    std::array<std::atomic<float>, liveSize> liveInput{};
    std::array<std::atomic<float>, liveSize> liveTuned{};
    std::atomic<uint32_t> liveCount{0};
    KeyHistogram listenHistogram;
    PitchHistory history;
    double sampleRate = 44100.0, decimatedRate = 22050.0;
    Settings params;
    Biquad decimateA, decimateB;
    int decimatePhase = 0;
    std::vector<float> analysisRing;
    int analysisWrite = 0, analysisCounter = 0;
    std::array<float, maxLag + 2> yin{};
    PitchShiftLine correction;
    float currentRatio = 1.0f, targetRatio = 1.0f;
    double correctionState = 0.0, smoothedPitch = 0.0, timeOnNote = 0.0, lastPitch = 0.0;
    double wobPhase = 0.0, wobTime = 0.0;
    int currentNote = -1;
    bool hasPitch = false;
    double songPosition = 0.0, beatsPerSample = 0.0;
    int chunkSample = 0;
    bool playing = false;
    std::atomic<double> period{0.0};

    // Running key detector.
    std::array<double, 12> keyChroma{};
    double keyChromaTotal = 0.0, keyCountdown = 0.0;
    std::atomic<int32_t> detectedKey{-1}, detectedScale{1};
    std::atomic<double> keyConfidence{-2.0};

    std::array<VoxNote, maxNotes> notes;
    int noteCount = 0;
    double editState = 0.0;

private:
    void recordLive(float input, float tuned) noexcept;
    int chooseNote(double s) const noexcept;
    double editAt(double time) const noexcept;

    std::array<float, frameSize> frame{};
};

} // namespace quorvane::vox
