/*
 * Estimates the musical key of the feed. runKeyDetection moves whole hops into a ring, and
 * analyseKeyHop transforms the latest 8192 samples and folds the bin energies into twelve pitch
 * classes with a fading memory. Once enough audible time has built up, decideKey correlates that
 * chroma with 24 rotated profiles and publishes the winner through detectedKey, the state's one
 * atomic field.
 */
#include "KeyDetector.h"

#include <cmath>

namespace quorvane
{

namespace
{
constexpr const char* pitchClassNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr double silenceRms = 0.002;
constexpr int silentHopsBeforeReset = 22;
constexpr double decisionSeconds = 3.0;
constexpr double chromaMemorySeconds = 30.0;
constexpr double minorBonus = 0.02;
constexpr double changeMargin = 0.04;
constexpr double lowestHz = 60.0;
constexpr double highestHz = 2100.0;
constexpr double pitchTolerance = 0.35;

int wrap12(int v)
{
    // C++ remainders keep the sign, so -1 gives -1 + 12 = 11.
    return ((v % 12) + 12) % 12;
}

void updateBinTable(KeyDetectorState& state, double feedRate)
{
    // The table is rebuilt only when the rate changes; binTableRate starts at 0, so the first call
    // with a real rate fills it.
    if (state.binTableRate == feedRate)
        return;
    state.binTableRate = feedRate;
    state.binPitchClass.fill(-1);
    for (int b = 1; b < KeyDetectorState::numBins; ++b)
    {
        const double f = b * feedRate / KeyDetectorState::ringSize;
        if (f < lowestHz || f > highestHz)
            continue;
        // Note number with A at 440 Hz as 69. Bin 327 at 11025 Hz lies at 440.09 Hz, giving m =
        // 69.003 and class 69 mod 12 = 9, A.
        const double m = 12.0 * std::log2(f / 440.0) + 69.0;
        const double r = std::round(m); // half away from zero
        // Bins more than 0.35 semitone from a note keep -1 and add no energy.
        if (std::abs(m - r) <= pitchTolerance)
            state.binPitchClass[(size_t)b] = (signed char)wrap12((int)r);
    }
}

const std::array<double, 12>& profileOf(int key)
{
    return key < 12 ? majorKeyProfile : minorKeyProfile;
}
} // namespace

KeyDetectorState::KeyDetectorState() : fftBuffer((size_t)ringSize * 2, 0.0f)
{
    for (int i = 0; i < ringSize; ++i)
        window[(size_t)i] = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::twoPi * (float)i / 8191.0f);
}

juce::String keyName(int key)
{
    if (key < 0)
        return "--";
    return juce::String(pitchClassNames[key % 12]) + (key < 12 ? " MAJ" : " MIN");
}

int transposeKey(int key, int semitones)
{
    if (key < 0)
        return -1;
    // Key 14 (D minor) moved by -3: 2 - 3 wraps to 11, and 12 + 11 = 23 is B minor.
    return (key > 11 ? 12 : 0) + wrap12((key % 12) + semitones);
}

double keyProfileScore(const std::array<double, 12>& chroma, const std::array<double, 12>& profile, int tonic)
{
    double meanProfile = 0.0, meanChroma = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        meanProfile += profile[(size_t)k];
        // Reading from the tonic up lines profile[0] up with it: for tonic 9, k = 3 reads
        // chroma[0].
        meanChroma += chroma[(size_t)wrap12(tonic + k)];
    }
    meanProfile /= 12.0;
    meanChroma /= 12.0;
    double products = 0.0, profileSquares = 0.0, chromaSquares = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        const double p = profile[(size_t)k] - meanProfile;
        const double c = chroma[(size_t)wrap12(tonic + k)] - meanChroma;
        products += p * c;
        profileSquares += p * p;
        chromaSquares += c * c;
    }
    // The small term keeps a flat chroma from dividing by zero; it scores 0.
    return products / std::sqrt(profileSquares * chromaSquares + 1e-12);
}

void pushKeySamples(KeyDetectorState& state, const float* feedSamples, int start, int count)
{
    for (int i = 0; i < count; ++i)
    {
        state.ring[(size_t)state.ringWritePos] = feedSamples[start + i];
        state.ringWritePos = (state.ringWritePos + 1) % KeyDetectorState::ringSize;
    }
}

void analyseKeyHop(KeyDetectorState& state, double feedRate)
{
    constexpr int n = KeyDetectorState::ringSize;
    auto* buffer = state.fftBuffer.data();
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // ringWritePos is the next slot to overwrite, hence the oldest sample, so the buffer runs
        // in time order.
        const float x = state.ring[(size_t)((state.ringWritePos + i) % n)];
        buffer[i] = x * state.window[(size_t)i];
        sumSquares += (double)x * x;
    }
    std::fill(buffer + n, buffer + 2 * n, 0.0f);

    if (std::sqrt(sumSquares / n) < silenceRms)
    {
        // The 23rd silent hop in a row, about 4.3 s at 11025 Hz, forgets the chroma; detectedKey
        // keeps its value.
        if (++state.silentHops > silentHopsBeforeReset && state.analysedSeconds > 0.0)
        {
            state.chroma.fill(0.0);
            state.analysedSeconds = 0.0;
        }
        return;
    }
    state.silentHops = 0;

    state.fft.forward(buffer);
    for (int b = 0; b < KeyDetectorState::numBins; ++b) // in place: bin b's pair lies at or after b
        buffer[b] = std::hypot(buffer[2 * b], buffer[2 * b + 1]);
    updateBinTable(state, feedRate);
    std::array<double, 12> energy{};
    for (int b = 1; b < KeyDetectorState::numBins; ++b)
        if (const int pc = state.binPitchClass[(size_t)b]; pc >= 0)
            energy[(size_t)pc] += (double)buffer[b] * buffer[b];

    double total = 0.0;
    for (double e : energy)
        total += e;
    // Dividing by total makes loud and quiet hops count alike; a zero total is skipped.
    if (total > 0.0)
    {
        const double hopSeconds = KeyDetectorState::hopSize / feedRate;
        // At 11025 Hz a hop lasts 0.186 s, so decay is about 0.994.
        const double decay = std::exp(-hopSeconds / chromaMemorySeconds);
        for (size_t k = 0; k < 12; ++k)
            state.chroma[k] = decay * state.chroma[k] + energy[k] / total;
        state.analysedSeconds += hopSeconds;
    }

    if (state.analysedSeconds >= decisionSeconds)
        decideKey(state);
}

void decideKey(KeyDetectorState& state)
{
    // Correlations do not go below -1, so the first candidate replaces this.
    double best = -2.0;
    int bestKey = -1;
    for (int t = 0; t < 12; ++t)
    {
        const double major = keyProfileScore(state.chroma, majorKeyProfile, t);
        const double minor = keyProfileScore(state.chroma, minorKeyProfile, t);
        if (major > best)
        {
            best = major;
            bestKey = t;
        }
        // Minor wins ties and near-ties.
        if (minor + minorBonus > best)
        {
            // The bonus is not stored: major 0.80 against minor 0.79 picks minor and lowers best
            // to 0.79 for the later tonics.
            best = minor;
            bestKey = t + 12;
        }
    }

    const int current = state.detectedKey.load(std::memory_order_relaxed);
    if (current >= 0 && bestKey != current)
    {
        // The current key is rescored on today's chroma: with held at 0.70, a rival at 0.73
        // changes nothing and one at 0.75 takes over.
        const double held = keyProfileScore(state.chroma, profileOf(current), current % 12);
        if (best > held + changeMargin)
            state.detectedKey.store(bestKey, std::memory_order_relaxed);
        return;
    }
    state.detectedKey.store(bestKey, std::memory_order_relaxed);
}

void runKeyDetection(KeyDetectorState& state, KeyDetectFeed& feed)
{
    while (feed.getNumReady() >= KeyDetectorState::hopSize)
    {
        int start1, size1, start2, size2;
        feed.prepareToRead(KeyDetectorState::hopSize, start1, size1, start2, size2);
        pushKeySamples(state, feed.getSamples(), start1, size1);
        pushKeySamples(state, feed.getSamples(), start2, size2);
        analyseKeyHop(state, feed.getFeedRate());
        // The slots are released only after their samples are copied, since the writer may then
        // reuse them.
        feed.finishedRead(size1 + size2);
    }
}

} // namespace quorvane
