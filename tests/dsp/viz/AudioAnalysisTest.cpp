/*
 * Checks an audio analysis object that takes a block of samples through update and then answers
 * questions about level, spectrum and band energy at a time in seconds. An update sets the mono
 * mix, gain, peak and beat length first, and the later reads depend on them. Spectra are computed
 * on request and kept in a cache that survives from one update to the next, so several tests watch
 * the cache count as well as the values. Expected numbers are mostly worked out by hand from the
 * sample rate, tempo and amplitude.
 */
#include "viz/analysis/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvane::viz
{
namespace
{

std::vector<float> sine(double frequency, double rate, int count, float amplitude)
{
    std::vector<float> out((size_t)count);
    for (int i = 0; i < count; ++i)
        out[(size_t)i] =
            amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
    return out;
}

// Feeds a mono block: the right channel is null and both closing flags are off, so no averages are
// gathered and the peak does not decay. Tests that need either one call update directly.
void hold(AudioAnalysis& a, const std::vector<float>& samples, double rate, double bpm = 120.0,
          double start = 0.0)
{
    a.update(samples.data(), nullptr, (int)samples.size(), rate, bpm, start, 0.0, false, false);
}

TEST(AudioAnalysis, StartsEmpty)
{
    AudioAnalysis a;
    EXPECT_EQ(a.numSamples, 0);
    EXPECT_DOUBLE_EQ(a.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(a.beatSeconds, 0.5);
    EXPECT_FLOAT_EQ(a.gain, 1.0f);
    EXPECT_FLOAT_EQ(a.avgLow, 0.000001f);
    // Even without samples a spectrum has its full 1024 bins, so callers can index it before the
    // first update.
    EXPECT_EQ(a.spectrumAt(0.5).size(), 1024u);
    EXPECT_FLOAT_EQ(a.rmsAt(0.0, 0.1), 0.0f);
}

TEST(AudioAnalysis, GainNormalisesTheLoudestMonoSample)
{
    struct Case
    {
        float leftPeak, rightPeak, expectedGain;
    };
    // The gain brings the loudest mono sample to 0.95. Two channels at 0.5 mix to 0.5, and 0.95 /
    // 0.5 = 1.9. One channel at 1.0 also mixes to 0.5 and gets the same gain. Silence gives 19,
    // which is 0.95 / 0.05, so the gain stays finite.
    for (const auto& c : {Case{0.5f, 0.5f, 1.9f}, Case{0.0f, 0.0f, 19.0f}, Case{1.0f, 0.0f, 1.9f}})
    {
        std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
        l[500] = c.leftPeak;
        r[500] = c.rightPeak;
        AudioAnalysis a;
        a.update(l.data(), r.data(), 1000, 48000.0, 120.0, 0.0, 0.0, false, false);
        EXPECT_NEAR(a.gain, c.expectedGain, 1e-5f) << c.leftPeak << " " << c.rightPeak;
        EXPECT_FLOAT_EQ(a.mono[500], (c.leftPeak + c.rightPeak) * 0.5f);
    }
}

TEST(AudioAnalysis, PeakDecaysOnlyWhenAsked)
{
    std::vector<float> loud(100, 0.8f), quiet(100, 0.1f);
    AudioAnalysis a;
    hold(a, loud, 48000.0);
    // With the last flag set, the old peak shrinks by 0.985 to 0.788 and still beats the new
    // block's 0.1. Without it, the next update drops straight to 0.1.
    a.update(quiet.data(), nullptr, 100, 48000.0, 120.0, 0.0, 0.0, false, true);
    EXPECT_NEAR(a.peak, 0.8f * 0.985f, 1e-6f);
    a.update(quiet.data(), nullptr, 100, 48000.0, 120.0, 0.0, 0.0, false, false);
    EXPECT_NEAR(a.peak, 0.1f, 1e-6f);
}

TEST(AudioAnalysis, TempoIsLimitedToFortyToThreeHundred)
{
    struct Case
    {
        double bpm, beatSeconds;
    };
    std::vector<float> x(10, 0.1f);
    // Beat length is 60 / bpm after limiting: 20 becomes 40 and gives 1.5 s, 1000 becomes 300 and
    // gives 0.2 s, while 128 passes unchanged and gives 0.46875 s.
    for (const auto& c : {Case{20.0, 1.5}, Case{1000.0, 0.2}, Case{128.0, 0.46875}, Case{120.0, 0.5}})
    {
        AudioAnalysis a;
        hold(a, x, 48000.0, c.bpm);
        EXPECT_DOUBLE_EQ(a.beatSeconds, c.beatSeconds) << c.bpm;
    }
}

TEST(AudioAnalysis, BandsCoverTheirBinsAt48k)
{
    struct Case
    {
        float lo, hi;
        int first, last;
    };
    // Bins are 48000 / 2048 = 23.4375 Hz apart. The last case shows the outer limits: a low edge
    // of 0 still starts at bin 1, leaving out DC, and an edge above half the sample rate stops at
    // bin 1023.
    for (const auto& c : {Case{AudioAnalysis::lowBandLo, AudioAnalysis::lowBandHi, 1, 7},
                          Case{AudioAnalysis::midBandLo, AudioAnalysis::midBandHi, 7, 107},
                          Case{AudioAnalysis::highBandLo, AudioAnalysis::highBandHi, 213, 598},
                          Case{0.0f, 30000.0f, 1, 1023}})
    {
        const auto [first, last] = AudioAnalysis::bandBins(c.lo, c.hi, 48000.0);
        EXPECT_EQ(first, c.first) << c.lo;
        EXPECT_EQ(last, c.last) << c.hi;
    }
}

TEST(AudioAnalysis, SineAtABinReadsItsNormalisedLevelThere)
{
    const double rate = 48000.0;
    // This is 2343.75 Hz, exactly the centre of bin 100, so the tone does not split between
    // neighbouring bins. The gain lifts its amplitude from 0.3 to 0.95, which is why bin 100 reads
    // close to 0.95 and not 0.3.
    const double frequency = 100.0 * rate / 2048.0;
    AudioAnalysis a;
    hold(a, sine(frequency, rate, 48000, 0.3f), rate);
    const auto& s = a.spectrumAt(0.5);
    EXPECT_NEAR(s[100], 0.9496f, 0.0005f);
    EXPECT_LT(s[90], 0.01f);
    EXPECT_LT(s[110], 0.01f);

    // Bin 100 lies in the mid band, bins 7 to 107 at this rate, so the other two bands must stay
    // nearly empty.
    const auto bands = a.bandLevels(0.5);
    EXPECT_GT(bands.mid, 0.05f);
    EXPECT_LT(bands.low, 0.001f);
    EXPECT_LT(bands.high, 0.001f);
}

TEST(AudioAnalysis, SpectrumKeysShareOneStepOfAHundredTwentieth)
{
    std::vector<float> x = sine(1000.0, 48000.0, 48000, 0.5f);
    AudioAnalysis a;
    hold(a, x, 48000.0);
    // Times are rounded to the nearest 1/120 s: 0.004 * 120 = 0.48 gives key 0, and 0.005 * 120 =
    // 0.6 gives key 1. Comparing addresses proves that the cached entry itself is returned, not an
    // equal copy.
    const auto* at0 = &a.spectrumAt(0.0);
    EXPECT_EQ(&a.spectrumAt(0.004), at0);
    EXPECT_EQ(a.cachedSpectrumCount(), 1u);
    EXPECT_NE(&a.spectrumAt(0.005), at0);
    EXPECT_EQ(a.cachedSpectrumCount(), 2u);
}

TEST(AudioAnalysis, CacheSurvivesOnlyAMovingWindow)
{
    std::vector<float> x = sine(1000.0, 48000.0, 48000, 0.5f); // 1 s
    struct Case
    {
        const char* what;
        double rate, start;
        bool kept;
    };
    // The first window covers 0 to 1 s. A new start from 0 up to about 2 s keeps the cache, so 1.9
    // passes and 3.0 does not. Going back in time or changing the rate makes the stored spectra
    // wrong, so they are dropped.
    for (const auto& c :
         {Case{"same start", 48000.0, 0.0, true}, Case{"forward within the end plus 1 s", 48000.0, 1.9, true},
          Case{"2 s past the end", 48000.0, 3.0, false}, Case{"earlier start", 48000.0, -0.1, false},
          Case{"another rate", 44100.0, 0.0, false}})
    {
        AudioAnalysis a;
        hold(a, x, 48000.0);
        a.spectrumAt(0.25);
        hold(a, x, c.rate, 120.0, c.start);
        EXPECT_EQ(a.cachedSpectrumCount(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(AudioAnalysis, AFullCacheIsEmptiedBeforeTheNextInsert)
{
    std::vector<float> x(4800, 0.2f);
    AudioAnalysis a;
    hold(a, x, 48000.0);
    // The loop bound is inclusive, so the cache ends one entry above its limit of 900. The check
    // comes before an insert, and the next new key clears everything and leaves itself alone. The
    // block lasts just 0.1 s, yet times beyond it still get an entry.
    for (int key = 0; key <= AudioAnalysis::maxCachedSpectra; ++key)
        a.spectrumAt(key / 120.0);
    EXPECT_EQ(a.cachedSpectrumCount(), 901u);
    a.spectrumAt(2000 / 120.0);
    EXPECT_EQ(a.cachedSpectrumCount(), 1u);
}

TEST(AudioAnalysis, RmsReadsTheScaledMixAroundT)
{
    std::vector<float> x(48000, 0.0f);
    for (size_t i = 24000; i < 48000; ++i)
        x[i] = 0.5f;
    AudioAnalysis a;
    // The block starts at 10 s, so the step from silence to 0.5 falls at 10.5 s. The gain of 1.9
    // turns 0.5 into 0.95.
    hold(a, x, 48000.0, 120.0, 10.0);
    EXPECT_NEAR(a.rmsAt(10.75, 0.1), 0.95f, 1e-5f);
    EXPECT_NEAR(a.rmsAt(10.25, 0.1), 0.0f, 1e-6f);
    // The window runs from 10.475 to 10.575 s. Three quarters of it is loud, so the mean square is
    // 0.75 * 0.95², and the root gives about 0.823.
    EXPECT_NEAR(a.rmsAt(10.5 + 0.025, 0.1), 0.95f * std::sqrt(0.75f), 0.01f);
    EXPECT_FLOAT_EQ(a.rmsAt(9.0, 0.1), 0.0f);  // wholly before the first sample
    EXPECT_FLOAT_EQ(a.rmsAt(10.5, 0.0), 0.0f); // no window
}

TEST(AudioAnalysis, AveragesSampleTheFirstThirtySecondsTwicePerBeat)
{
    // Low band loud in the first half, silent after.
    const double rate = 48000.0;
    auto x = sine(100.0, rate, 96000, 0.8f);
    std::fill(x.begin() + 48000, x.end(), 0.0f);
    AudioAnalysis a;
    a.update(x.data(), nullptr, (int)x.size(), rate, 120.0, 0.0, 0.0, true, false);
    // Steps at 0, 0.25, …, 1.75: eight spectra, half of them over the tone.
    EXPECT_EQ(a.cachedSpectrumCount(), 8u);
    // The sum starts from the same tiny value that an empty analysis holds, then is divided by the
    // number of steps. These reads fall on times already cached, so they use the spectra the
    // averages came from.
    float sum = 0.000001f;
    for (int k = 0; k < 8; ++k)
        sum += a.bandLevel(k * 0.25, AudioAnalysis::lowBandLo, AudioAnalysis::lowBandHi);
    EXPECT_NEAR(a.avgLow, sum / 8.0f, 1e-6f);
    EXPECT_GT(a.avgLow, a.avgHigh * 100.0f);

    // With no samples there is nothing to average, so the starting values stay and a later
    // division by an average cannot meet zero.
    AudioAnalysis empty;
    empty.update(nullptr, nullptr, 0, rate, 120.0, 0.0, 0.0, true, false);
    EXPECT_FLOAT_EQ(empty.avgLow, 0.000001f);
    EXPECT_FLOAT_EQ(empty.avgMid, 0.000001f);
}

} // namespace
} // namespace quorvane::viz
