#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvane
{

// A power-of-two ring of one or more channels of samples, addressed by a running sample counter whose low
// bits pick the slot (a negative counter wraps the same way). How a reader interpolates, and how far back
// it may reach, is the reader's own rule and stays with it.
//
// Rings of engines that never run at the same time may live in one storage (prepareIn): each addresses it
// with its own mask, so a ring reads exactly what it wrote as long as only its engine runs.
class SampleRing
{
public:
    SampleRing() = default;
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    // Allocates when the shape changes, then zeroes; message thread only.
    void prepare(int channels, uint32_t size)
    {
        if (data.size() != (size_t)channels || (!data.empty() && data[0].size() != size))
            data.assign((size_t)channels, std::vector<float>(size, 0.0f));
        point(data, size);
        clear();
    }

    // Uses `storage`'s samples (at least `channels` channels of at least `size`) instead of its own, which
    // are freed; zeroes them. Message thread only, while neither ring's engine runs.
    void prepareIn(SampleRing& storage, int channels, uint32_t size)
    {
        data.clear();
        data.shrink_to_fit();
        const auto count = std::min((size_t)channels, storage.data.size());
        pointers.assign(storage.pointers.begin(), storage.pointers.begin() + (long)count);
        mask = storage.data.empty() || storage.data[0].size() < size ? 0u : size - 1;
        clear();
    }

    void clear() noexcept
    {
        for (float* channel : pointers)
            std::fill(channel, channel + (size_t)mask + 1, 0.0f);
    }
    bool isPrepared() const noexcept { return !pointers.empty() && mask > 0; }

    float& at(int channel, uint64_t position) noexcept { return pointers[(size_t)channel][position & mask]; }
    float at(int channel, uint64_t position) const noexcept
    {
        return pointers[(size_t)channel][position & mask];
    }
    const float* channel(int index) const noexcept { return pointers[(size_t)index]; }

    uint32_t size() const noexcept { return mask + 1; }
    uint32_t getMask() const noexcept { return mask; }

private:
    void point(std::vector<std::vector<float>>& samples, uint32_t size)
    {
        pointers.clear();
        for (auto& channel : samples)
            pointers.push_back(channel.data());
        mask = size - 1;
    }

    std::vector<std::vector<float>> data; // empty while the ring lives in another's storage
    std::vector<float*> pointers;
    uint32_t mask = 0;
};

} // namespace quorvane
