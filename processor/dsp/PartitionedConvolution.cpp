/*
 * Convolves audio in place with a long impulse response and adds no latency. The first headSize
 * taps run as a direct dot product per sample; later taps are split into levels of growing
 * partition size, multiplied as spectra. process cuts its input at head-grid boundaries,
 * processSegment writes the head's output and adds the blocks the levels have ready, and
 * advanceLevels then computes upcoming blocks, spreading the larger levels' work over a period.
 * These steps share clock, from which the level phases are derived. prepare builds everything and
 * has to come before process; reset clears the signal but keeps the response.
 */
#include "PartitionedConvolution.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace quorvane
{

namespace
{
// Partition sizes of the levels behind the head. The first starts right after the head and is computed in
// the block that completes one of its partitions (it is small); every later one starts at twice its size.
constexpr int levelSizes[] = {32, 256, 2048, 8192};

// Bins are padded to a multiple of 8 so that the multiply-accumulate loop vectorises without a tail.
constexpr int binGroup = 8;

// A real transform of 2 × size points has size + 1 bins: a partition of 32 needs 33, padded to 40.
int paddedBins(int partitionSize)
{
    return (partitionSize + 1 + binGroup - 1) / binGroup * binGroup;
}

// Smallest exponent whose power of two reaches size: 64 gives 6.
int orderOf(int size)
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}

// acc += x · h over split complex spectra, `groups` × 8 bins.
void multiplyAdd(float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                 const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm,
                 int groups) noexcept
{
    // __restrict promises that the arrays do not overlap, so the accumulators must never be one of
    // the inputs.
    for (int g = 0; g < groups; ++g)
        for (int j = 0; j < binGroup; ++j)
        {
            const int k = g * binGroup + j;
            accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
            accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
        }
}
} // namespace

// The read-only half of a prepared response, shared between instances that load the same impulse.
// A level's size also fixes where it starts in the response, so comparing sizes and contents is
// enough to tell two sets apart.
struct PartitionedConvolution::Kernels
{
    // Per level and channel: the partitions' spectra (partitions × bins) and which partitions are silent.
    struct Level
    {
        int size = 0;
        std::vector<float> re[maxChannels], im[maxChannels];
        std::vector<char> silent[maxChannels];
    };
    std::vector<Level> levels;

    // Bit for bit, so a shared copy never differs from the one it replaces, not even in a zero's sign.
    bool sameAs(const Kernels& other) const noexcept
    {
        auto same = [](const auto& a, const auto& b)
        {
            // The empty case is split off because memcmp must not receive a null data(); channels
            // the response lacks have empty vectors.
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
        };
        if (levels.size() != other.levels.size())
            return false;
        for (size_t l = 0; l < levels.size(); ++l)
            for (int c = 0; c < maxChannels; ++c)
                if (levels[l].size != other.levels[l].size || !same(levels[l].re[c], other.levels[l].re[c]) ||
                    !same(levels[l].im[c], other.levels[l].im[c]) ||
                    !same(levels[l].silent[c], other.levels[l].silent[c]))
                    return false;
        return true;
    }
};

// Returns a live set with identical bits if there is one, otherwise registers the new one. The
// list holds weak pointers, so a set dies with its last user, and expired entries are swept on the
// next call. The mutex lets instances prepare on different threads at the same time.
std::shared_ptr<const PartitionedConvolution::Kernels>
PartitionedConvolution::shareKernels(std::shared_ptr<const Kernels> made)
{
    static std::mutex lock;
    static std::vector<std::weak_ptr<const Kernels>> known;
    const std::lock_guard<std::mutex> guard(lock);
    known.erase(std::remove_if(known.begin(), known.end(), [](const auto& k) { return k.expired(); }),
                known.end());
    for (const auto& k : known)
        if (auto existing = k.lock(); existing != nullptr && existing->sameAs(*made))
            return existing;
    known.push_back(made);
    return made;
}

// One uniformly partitioned level: `partitions` partitions of `size` taps starting at delay × size, an
// overlap-save transform of 2 × size, and a ring of the last `partitions` input spectra per channel.
struct PartitionedConvolution::Level
{
    int size = 0;
    int delay = 1; // 1: computed at once when a period ends; 2: spread over the following period
    int partitions = 0;
    int bins = 0; // padded
    int channels = 0;
    RealFft fft;
    const float* kernelRe[maxChannels] = {}; // partitions × bins, in the shared kernels
    const float* kernelIm[maxChannels] = {};
    const char* kernelSilent[maxChannels] = {};
    std::vector<float> specRe[maxChannels], specIm[maxChannels]; // partitions × bins ring
    std::vector<float> accRe[maxChannels], accIm[maxChannels];
    // Two blocks per channel: a spread level plays one while it fills the other; a level with
    // delay 1 stays on the current one.
    std::vector<float> out[maxChannels][2];
    int current = 0; // the output block being played; the other one is being computed
    int newest = 0;  // ring slot of the newest input spectrum
    // Index of the next task. Later tasks read what earlier ones wrote, so they must run in
    // ascending order.
    int task = 0;
    int tasks = 0;
    // Clock value at which the running period began; the input window transformed during it ends
    // just before this sample.
    juce::int64 periodStart = 0;

    void clear() noexcept
    {
        for (int c = 0; c < maxChannels; ++c)
        {
            std::fill(specRe[c].begin(), specRe[c].end(), 0.0f);
            std::fill(specIm[c].begin(), specIm[c].end(), 0.0f);
            std::fill(accRe[c].begin(), accRe[c].end(), 0.0f);
            std::fill(accIm[c].begin(), accIm[c].end(), 0.0f);
            for (auto& block : out[c])
                std::fill(block.begin(), block.end(), 0.0f);
        }
        current = 0;
        newest = 0;
        task = 0;
        periodStart = 0;
    }

    // Phase within the period at which task i becomes due: spread evenly, none at the period's first sample.
    int threshold(int i) const noexcept { return (int)((juce::int64)(i + 1) * size / (tasks + 1)); }

    // Tasks of one period: the forward transform of each channel, then each channel's partitions, then each
    // channel's inverse transform.
    void run(int i, const std::vector<float>* rings, int ringMask, float* work) noexcept
    {
        const int n2 = 2 * size;
        if (i < channels)
        {
            const int c = i;
            const float* ring = rings[c].data();
            // The window is the period just finished plus the one before it. Soon after a reset
            // the index is negative, and the mask wraps it into the cleared part of the ring.
            for (int k = 0; k < n2; ++k)
                work[k] = ring[(periodStart - n2 + k) & ringMask];
            fft.forward(work);
            float* re = specRe[c].data() + (size_t)newest * (size_t)bins;
            float* im = specIm[c].data() + (size_t)newest * (size_t)bins;
            for (int k = 0; k <= size; ++k)
            {
                re[k] = work[2 * k];
                im[k] = work[2 * k + 1];
            }
            return;
        }
        i -= channels;
        if (i < channels * partitions)
        {
            const int c = i / partitions;
            const int p = i % partitions;
            // Has to come before the silence test: a silent first partition must still wipe the
            // sum of the previous period.
            if (p == 0)
            {
                std::fill(accRe[c].begin(), accRe[c].end(), 0.0f);
                std::fill(accIm[c].begin(), accIm[c].end(), 0.0f);
            }
            if (kernelSilent[c][p] != 0)
                return;
            // Partition p pairs with the input spectrum p periods old: with newest 0 and 15
            // partitions, p = 1 reads slot 14.
            const size_t slot = (size_t)((newest - p + partitions) % partitions) * (size_t)bins;
            const size_t kernel = (size_t)p * (size_t)bins;
            multiplyAdd(accRe[c].data(), accIm[c].data(), specRe[c].data() + slot, specIm[c].data() + slot,
                        kernelRe[c] + kernel, kernelIm[c] + kernel, bins / binGroup);
            return;
        }
        const int c = i - channels * partitions;
        for (int k = 0; k <= size; ++k)
        {
            work[2 * k] = accRe[c][(size_t)k];
            work[2 * k + 1] = accIm[c][(size_t)k];
        }
        fft.inverse(work);
        // In overlap-save the first half of the result is spoilt by wrap-around, so the second
        // half alone is kept. A spread level writes to the hidden block, because the current one
        // is still playing.
        float* target = out[c][delay == 1 ? current : 1 - current].data();
        std::memcpy(target, work + size, sizeof(float) * (size_t)size);
    }
};

PartitionedConvolution::PartitionedConvolution() = default;
PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::prepare(const juce::AudioBuffer<float>& impulse)
{
    prepare(impulse.getArrayOfReadPointers(), impulse.getNumChannels(), impulse.getNumSamples());
}

// Splits the response into head and levels, transforms the partitions that hold sound, then
// attaches the shared spectra and sizes the ring. It allocates and takes a lock, so it does not
// belong on the audio thread. With a head of 32, a 1000-tap response gets 15 partitions of 32 up
// to tap 512 and 2 of 256 for the rest.
void PartitionedConvolution::prepare(const float* const* impulse, int numChannels, int impulseLength)
{
    length = std::max(impulseLength, 0);
    responseChannels = std::clamp(numChannels, 1, maxChannels);
    const int channels = responseChannels;
    // Reading past the end yields zero, which pads the last partition; an impulse without channels
    // reads as silence.
    auto tap = [&](int channel, int index)
    { return numChannels > 0 && index < length ? impulse[std::min(channel, numChannels - 1)][index] : 0.0f; };

    headTaps.assign((size_t)(maxChannels * headSize), 0.0f);
    headSilent = true;
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < headSize; ++k)
        {
            const float h = tap(c, k);
            // Stored backwards, so the head becomes a plain dot product with a window that runs
            // from oldest to newest input.
            headTaps[(size_t)(c * headSize + headSize - 1 - k)] = h;
            headSilent = headSilent && h == 0.0f;
        }
    for (auto& history : headHistory)
        history.assign(2 * headSize, 0.0f);

    // Levels hold raw pointers into the kernels, so both go together. Dropping the old set here
    // also lets it be freed if no other instance uses it.
    levels.clear();
    kernels.reset();
    auto made = std::make_shared<Kernels>();
    int largest = headSize;
    for (size_t l = 0; l < std::size(levelSizes); ++l)
    {
        const int size = levelSizes[l];
        // A spread level needs one period to gather input and one to compute: for size 256, input
        // 0 to 255 is worked on during 256 to 511 and heard from 512, which is 2 × size.
        const int start = l == 0 ? headSize : 2 * size;
        const int end = l + 1 < std::size(levelSizes) ? 2 * levelSizes[l + 1] : length;
        if (start >= length)
            break;
        auto level = std::make_unique<Level>();
        level->size = size;
        // Comes out as 2 for the later levels; for the first it is 1 as long as headSize equals
        // levelSizes[0].
        level->delay = start / size;
        level->partitions = (std::min(end, length) - start + size - 1) / size;
        level->bins = paddedBins(size);
        level->channels = channels;
        level->tasks = channels * (2 + level->partitions);
        level->fft.prepare(orderOf(2 * size));

        std::vector<float> scratch((size_t)(4 * size));
        bool anySound = false;
        Kernels::Level kernel;
        kernel.size = size;
        for (int c = 0; c < channels; ++c)
        {
            const size_t cells = (size_t)level->partitions * (size_t)level->bins;
            kernel.re[c].assign(cells, 0.0f);
            kernel.im[c].assign(cells, 0.0f);
            kernel.silent[c].assign((size_t)level->partitions, 1);
            for (int p = 0; p < level->partitions; ++p)
            {
                // The taps fill the first quarter of scratch, half of the transform's input. The
                // zeros after them make the second half of each circular convolution valid, and
                // they must be restored because forward works in place.
                std::fill(scratch.begin(), scratch.end(), 0.0f);
                bool silent = true;
                for (int k = 0; k < size; ++k)
                {
                    scratch[(size_t)k] = tap(c, start + p * size + k);
                    silent = silent && scratch[(size_t)k] == 0.0f;
                }
                if (silent)
                    continue;
                anySound = true;
                kernel.silent[c][(size_t)p] = 0;
                level->fft.forward(scratch.data());
                for (int k = 0; k <= size; ++k)
                {
                    kernel.re[c][(size_t)p * (size_t)level->bins + (size_t)k] = scratch[(size_t)(2 * k)];
                    kernel.im[c][(size_t)p * (size_t)level->bins + (size_t)k] = scratch[(size_t)(2 * k + 1)];
                }
            }
        }
        // A level whose taps are all zero (a pre-delay) costs nothing.
        if (!anySound)
            continue;

        for (int c = 0; c < maxChannels; ++c)
        {
            const size_t cells = (size_t)level->partitions * (size_t)level->bins;
            level->specRe[c].assign(cells, 0.0f);
            level->specIm[c].assign(cells, 0.0f);
            level->accRe[c].assign((size_t)level->bins, 0.0f);
            level->accIm[c].assign((size_t)level->bins, 0.0f);
            for (auto& block : level->out[c])
                block.assign((size_t)size, 0.0f);
        }
        largest = std::max(largest, size);
        // Pushed as a pair, so an index means the same level in both lists even when silent levels
        // were skipped.
        made->levels.push_back(std::move(kernel));
        levels.push_back(std::move(level));
    }

    // The pointers below must come from the returned set: it may belong to another instance, in
    // which case the one made here is already gone.
    kernels = shareKernels(std::move(made));
    for (size_t l = 0; l < levels.size(); ++l)
        for (int c = 0; c < channels; ++c)
        {
            const auto& kernel = kernels->levels[l];
            levels[l]->kernelRe[c] = kernel.re[c].data();
            levels[l]->kernelIm[c] = kernel.im[c].data();
            levels[l]->kernelSilent[c] = kernel.silent[c].data();
        }

    // The ring holds the window a spread level transforms while the next period is written behind it.
    const int ringSize = 1 << orderOf(4 * largest);
    // The size is a power of two, so a bitwise and wraps the index. With 2048 as the largest level
    // the ring holds 8192 samples.
    ringMask = ringSize - 1;
    for (auto& ring : inputRing)
        ring.assign((size_t)ringSize, 0.0f);
    work.assign((size_t)(4 * largest), 0.0f);
    reset();
}

// Allocates nothing. The clock, headPos and the levels' periodStart restart together, because the
// ring positions and phases depend on them agreeing.
void PartitionedConvolution::reset() noexcept
{
    for (auto& history : headHistory)
        std::fill(history.begin(), history.end(), 0.0f);
    for (auto& ring : inputRing)
        std::fill(ring.begin(), ring.end(), 0.0f);
    for (auto& level : levels)
        level->clear();
    headPos = 0;
    clock = 0;
}

int PartitionedConvolution::memoryLength() const noexcept
{
    // A spread level's taps end at (partitions + 2) × size: 14 partitions of 256 reach (14 + 2) ×
    // 256 = 4096, where the next level begins. The ring length is the lower bound of the result.
    int memory = ringMask + 1;
    for (const auto& level : levels)
        memory = std::max(memory, (level->partitions + 2) * level->size);
    return memory;
}

void PartitionedConvolution::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    if (length == 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill(channels[c], channels[c] + numSamples, 0.0f);
        return;
    }
    // Channels beyond those of the response are left as they are.
    numChannels = std::min(numChannels, responseChannels);
    int done = 0;
    while (done < numSamples)
    {
        // Segments end on the head's grid, which every level's period is a multiple of.
        const int count = std::min(numSamples - done, headSize - (int)(clock & (headSize - 1)));
        // With a head of 32, clock 40 and 100 samples to do, the segments are 24, 32, 32 and 12
        // long.
        processSegment(channels, numChannels, done, count);
        done += count;
        // Moved before advanceLevels, which takes the clock as the end of the samples already
        // written to the ring.
        clock += count;
        if ((clock & (headSize - 1)) == 0)
            advanceLevels();
    }
}

void PartitionedConvolution::processSegment(float* const* channels, int numChannels, int offset,
                                            int count) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* io = channels[c] + offset;
        float* history = headHistory[c].data();
        float* ring = inputRing[c].data();
        const float* taps = headTaps.data() + c * headSize;
        for (int i = 0; i < count; ++i)
        {
            // Saved first, because the same buffer is input and output.
            const float x = io[i];
            ring[(clock + i) & ringMask] = x;
            const int p = (headPos + i) & (headSize - 1);
            // Written twice, headSize apart, so the window below is contiguous wherever p stands.
            history[p] = history[p + headSize] = x;
            float y = 0.0f;
            if (!headSilent)
            {
                // The window history[p + 1 .. p + headSize] runs from the oldest input to this one.
                const float* window = history + p + 1;
                // Four separate sums can be vectorised without reordering float additions;
                // headSize has to be a multiple of 4 for this loop.
                float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
                for (int k = 0; k < headSize; k += 4)
                {
                    s0 += taps[k] * window[k];
                    s1 += taps[k + 1] * window[k + 1];
                    s2 += taps[k + 2] * window[k + 2];
                    s3 += taps[k + 3] * window[k + 3];
                }
                y = (s0 + s1) + (s2 + s3);
            }
            // Overwrites the input even when the head is silent, so the levels below add to wet
            // signal alone.
            io[i] = y;
        }
        for (auto& level : levels)
        {
            // phase + count stays inside the block, since a segment stops at the head grid and
            // level sizes are multiples of it.
            const int phase = (int)(clock & (level->size - 1));
            juce::FloatVectorOperations::add(io, level->out[c][level->current].data() + phase, count);
        }
    }
    // Moved after the channel loop, because the channels share one position.
    headPos = (headPos + count) & (headSize - 1);
}

void PartitionedConvolution::advanceLevels() noexcept
{
    for (auto& levelPtr : levels)
    {
        Level& level = *levelPtr;
        const int phase = (int)(clock & (level.size - 1));
        if (phase == 0)
        {
            if (level.delay == 2)
            {
                // Whatever the spread left undone is due now, before its block starts playing.
                while (level.task < level.tasks)
                    level.run(level.task++, inputRing, ringMask, work.data());
                level.current = 1 - level.current;
            }
            // Follows the leftover tasks, which still need the previous newest and periodStart;
            // moving these earlier would pair partitions with the wrong spectra.
            level.newest = (level.newest + 1) % level.partitions;
            level.periodStart = clock;
            level.task = 0;
            if (level.delay == 1)
            {
                // This block starts playing with the next sample, so nothing can be put off.
                while (level.task < level.tasks)
                    level.run(level.task++, inputRing, ringMask, work.data());
                continue;
            }
        }
        // Catches up with the tasks due by this phase, so the cost is spread over the period
        // instead of falling on one block.
        if (level.delay == 2)
            while (level.task < level.tasks && level.threshold(level.task) <= phase)
                level.run(level.task++, inputRing, ringMask, work.data());
    }
}

} // namespace quorvane
