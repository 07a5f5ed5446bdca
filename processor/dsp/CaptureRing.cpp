#include "CaptureRing.h"

#include <algorithm>
#include <thread>

namespace quorvane
{

void CaptureRing::resize(double newSampleRate)
{
    const double rate = newSampleRate > minCapacityRate ? newSampleRate : minCapacityRate;
    const auto newCapacity = (uint64_t)(rate * capacitySeconds);
    if (ready.load(std::memory_order_acquire) && capacity >= newCapacity)
        return;

    // The writer raises `writing` before it looks at `ready`, and this side clears `ready` before it looks
    // at `writing` (both sequentially consistent). So once `writing` reads false, every later chunk sees
    // the ring not ready, and no chunk is still inside the arrays about to be freed.
    ready.store(false, std::memory_order_seq_cst);
    while (writing.load(std::memory_order_seq_cst))
        std::this_thread::yield();

    std::vector<float>(newCapacity, 0.0f).swap(left);
    std::vector<float>(newCapacity, 0.0f).swap(right);
    capacity = newCapacity;
    total.store(0, std::memory_order_relaxed);
    blockStart.store(0, std::memory_order_relaxed);
    ready.store(true, std::memory_order_seq_cst);
}

void CaptureRing::write(const juce::AudioBuffer<float>& buffer, double rate, double tempo, double ppq,
                        bool isPlaying) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n <= 0 || channels <= 0)
        return;

    writing.store(true, std::memory_order_seq_cst);
    if (ready.load(std::memory_order_seq_cst))
    {
        const float* leftSource = buffer.getReadPointer(0);
        const float* rightSource = buffer.getReadPointer(channels > 1 ? 1 : 0);
        const int64_t start = total.load(std::memory_order_relaxed);

        // Copy in runs up to the end of the arrays, wrapping to the start.
        size_t index = (size_t)((uint64_t)start % capacity);
        size_t done = 0;
        while (done < (size_t)n)
        {
            const size_t run = std::min((size_t)n - done, (size_t)capacity - index);
            std::copy_n(leftSource + done, run, left.data() + index);
            std::copy_n(rightSource + done, run, right.data() + index);
            done += run;
            index = 0;
        }

        sampleRate.store(rate, std::memory_order_relaxed);
        bpm.store(tempo, std::memory_order_relaxed);
        beatPosition.store(ppq, std::memory_order_relaxed);
        blockStart.store(start, std::memory_order_relaxed);
        playing.store(isPlaying, std::memory_order_relaxed);
        total.store(start + n, std::memory_order_release);
    }
    writing.store(false, std::memory_order_release);
}

bool CaptureRing::read(uint64_t start, int count, float* leftOut, float* rightOut)
{
    if (count <= 0 || capacity == 0)
        return false;
    const auto n = (uint64_t)count;
    const auto before = (uint64_t)total.load(std::memory_order_acquire);
    if (start + n > before || before - start > capacity - readAgeMargin)
        return false;

    size_t index = (size_t)(start % capacity);
    size_t done = 0;
    while (done < (size_t)n)
    {
        const size_t run = std::min((size_t)n - done, (size_t)capacity - index);
        std::copy_n(left.data() + index, run, leftOut + done);
        std::copy_n(right.data() + index, run, rightOut + done);
        done += run;
        index = 0;
    }

    // A read-modify-write of nothing: its release half keeps the copy's loads before it (an acquire load
    // alone would let them move after), and it sees the newest total. Had the writer come within the
    // margin of the copied range meanwhile, the copy may hold newer samples.
    const auto after = (uint64_t)total.fetch_add(0, std::memory_order_acq_rel);
    return after - start <= capacity - readOverwriteMargin;
}

double CaptureRing::beatAt(uint64_t position) const
{
    const auto from = (uint64_t)blockStart.load(std::memory_order_relaxed);
    return ((double)position - (double)from) / sampleRate.load(std::memory_order_relaxed) *
               bpm.load(std::memory_order_relaxed) / 60.0 +
           beatPosition.load(std::memory_order_relaxed);
}

} // namespace quorvane
