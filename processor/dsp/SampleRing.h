#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvane
{

// A power-of-two ring of one or more channels of samples, addressed by a running sample counter whose low
// bits pick the slot (a negative counter wraps the same way). How a reader interpolates, and how far back
// it may reach, is the reader's own rule and stays with it.
class SampleRing
{
public:
    // Allocates when the shape changes, then zeroes; message thread only.
    void prepare(int channels, uint32_t size)
    {
        if (data.size() != (size_t)channels || (!data.empty() && data[0].size() != size))
            data.assign((size_t)channels, std::vector<float>(size, 0.0f));
        clear();
        mask = size - 1;
    }

    void clear() noexcept
    {
        for (auto& channel : data)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }
    bool isPrepared() const noexcept { return !data.empty() && !data[0].empty(); }

    float& at(int channel, uint64_t position) noexcept { return data[(size_t)channel][position & mask]; }
    float at(int channel, uint64_t position) const noexcept { return data[(size_t)channel][position & mask]; }
    const std::vector<float>& channel(int index) const noexcept { return data[(size_t)index]; }

    uint32_t size() const noexcept { return mask + 1; }
    uint32_t getMask() const noexcept { return mask; }

private:
    std::vector<std::vector<float>> data;
    uint32_t mask = 0;
};

} // namespace quorvane
