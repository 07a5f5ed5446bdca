/*
 * Reduces incoming audio to a slower mono stream and queues it for a reader on another thread.
 * push mixes up to two channels, low-passes the mix and averages each run of decimation samples
 * into one value, which store queues. An unfinished run and the filter state carry over between
 * calls. prepare rewrites these plain fields, so it must not overlap push.
 */
#include "KeyDetectFeed.h"

namespace quorvane
{

namespace
{
constexpr double constructionRate = 44100.0;
constexpr double maxLowPassHz = 2400.0;
constexpr double lowPassShareOfFeed = 0.45;
} // namespace

KeyDetectFeed::KeyDetectFeed() : samples((size_t)fifoSize, 0.0f)
{
    // Gives push a valid filter and decimation before the host's rate is known.
    prepare(constructionRate);
}

void KeyDetectFeed::prepare(double sampleRate)
{
    // 48 kHz / 11025 = 4.35 rounds to 4, so the feed runs at 12 kHz; low rates stay at 1.
    decimation = std::max(1, juce::roundToInt(sampleRate / targetRate));
    const double rate = sampleRate / decimation;
    feedRate.store(rate, std::memory_order_relaxed);
    count = 0;
    sum = 0.0f;
    // At a 12 kHz feed 0.45 * rate is 5400, so the 2400 Hz cap applies.
    lowPassHz = (float)std::min(lowPassShareOfFeed * rate, maxLowPassHz);
    designFilter(lowPass, IirCoefficients::makeLowPass(sampleRate, lowPassHz));
}

void KeyDetectFeed::push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int channels = std::min(buffer.getNumChannels(), 2);
    if (channels == 0)
        return;

    const int n = juce::jlimit(0, buffer.getNumSamples(), numSamples);
    const float* left = buffer.getReadPointer(0);
    const float* right = channels > 1 ? buffer.getReadPointer(1) : nullptr;
    // Filter, sum and count live in locals through the loop, so the FIFO writes do not force them
    // through memory on every sample.
    FixedIir filter = lowPass;
    float partial = sum;
    int counted = count;
    const int factor = decimation;
    for (int i = 0; i < n; ++i)
    {
        const float mono = right != nullptr ? (left[i] + right[i]) / 2.0f : left[i];
        partial += filter.processSample(mono);
        // The partial sum of a block that ends between outputs carries into the next block.
        if (++counted >= factor)
        {
            store(partial / (float)factor);
            counted = 0;
            partial = 0.0f;
        }
    }
    lowPass = filter;
    sum = partial;
    count = counted;
}

void KeyDetectFeed::store(float value) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite(1, start1, size1, start2, size2);
    // In a full FIFO both sizes are 0, so value is dropped and finishedWrite advances by nothing.
    if (size1 > 0)
        samples[(size_t)start1] = value;
    else if (size2 > 0)
        samples[(size_t)start2] = value;
    fifo.finishedWrite(size1 + size2);
}

void KeyDetectFeed::prepareToRead(int numWanted, int& start1, int& size1, int& start2,
                                  int& size2) const noexcept
{
    fifo.prepareToRead(numWanted, start1, size1, start2, size2);
}

int KeyDetectFeed::read(float* dest, int maxSamples) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead(std::max(maxSamples, 0), start1, size1, start2, size2);
    std::copy_n(samples.data() + start1, size1, dest);
    // The second block is the part that wrapped to the start of the storage.
    std::copy_n(samples.data() + start2, size2, dest + size1);
    fifo.finishedRead(size1 + size2);
    return size1 + size2;
}

} // namespace quorvane
