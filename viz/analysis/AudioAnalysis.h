#pragma once

#include <juce_dsp/juce_dsp.h>

#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane::viz
{

struct BandLevels
{
    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
};

// A stretch of recorded stereo sound and what the video frames ask of any moment of it: loudness,
// band levels, a spectrum, where beats fall. Every measure reads the mono mix scaled by `gain`, so
// quiet and loud recordings animate alike. One thread only: even reads fill the spectrum cache.
class AudioAnalysis
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int spectrumSize = fftSize / 2;
    static constexpr int maxCachedSpectra = 900;

    static constexpr float lowBandLo = 35.0f, lowBandHi = 160.0f;
    static constexpr float midBandLo = 180.0f, midBandHi = 2500.0f;
    static constexpr float highBandLo = 5000.0f, highBandHi = 14000.0f;

    AudioAnalysis();

    // Replaces the held sound. A null right channel copies the left one. The cached spectra survive
    // only while the rate is unchanged and the new start lies within the held stretch plus 1 s.
    void update(const float* left, const float* right, int count, double sampleRate, double bpm,
                double startTime, double beatOrigin, bool computeAverages, bool decayPeak);

    // RMS of the scaled mono mix over a window centred on t, from every 4th sample.
    float rmsAt(double t, double windowSeconds) const;

    BandLevels bandLevels(double t);
    float bandLevel(double t, float loHz, float hiHz);

    // The 1024-bin magnitude spectrum around t; times within 1/240 s of a 1/120 s step share one.
    // The reference stays valid until an update clears the cache or an insert into a full one.
    const std::vector<float>& spectrumAt(double t);

    // The first and last spectrum bins a band reads at a rate (last < first: an empty band).
    static std::pair<int, int> bandBins(float loHz, float hiHz, double sampleRate);

    size_t cachedSpectrumCount() const noexcept { return spectrumCache.size(); }

    double sampleRate = 44100.0;
    double beatSeconds = 0.5;
    double duration = 0.0;
    double startTime = 0.0;
    double beatOrigin = 0.0;
    int numSamples = 0;
    float gain = 1.0f;
    float avgLow = 0.000001f;
    float avgMid = 0.000001f;
    float avgHigh = 0.000001f;
    std::vector<float> left, right, mono;
    float peak = 0.0f;

private:
    juce::dsp::FFT fft{fftOrder};
    std::vector<float> fftStorage;
    float* fftBuffer = nullptr; // 32-byte aligned inside fftStorage, 2 × fftSize floats
    std::vector<float> window;
    std::unordered_map<int, std::vector<float>> spectrumCache;
};

} // namespace quorvane::viz
