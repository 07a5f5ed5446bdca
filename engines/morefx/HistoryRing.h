#pragma once

#include "MoreFxDsp.h"

namespace quorvane::morefx
{

// The recent past that TIME and CHOPS replay: 12.5 s or more of both channels.
class HistoryRing
{
public:
    static constexpr int maxRecorded = 1 << 30;

    void prepare(double sampleRate)
    {
        const int size = ringSizeFor((int)(12.5 * sampleRate));
        for (auto& ring : rings)
            ring.assign((size_t)size, 0.0f);
        mask = size - 1;
    }
    void reset() noexcept
    {
        for (auto& ring : rings)
            clearRing(ring);
        writeIndex = 0;
        recorded = 0;
    }

    void write(float left, float right) noexcept
    {
        rings[0][(size_t)writeIndex] = left;
        rings[1][(size_t)writeIndex] = right;
        writeIndex = (writeIndex + 1) & mask;
        recorded = std::min(recorded + 1, maxRecorded);
    }
    // The sample `delay` samples before the write position (delay 1 is the one written last).
    float read(int channel, double delay) const noexcept
    {
        return readRing(rings[channel], mask, writeIndex - delay);
    }

    int size() const noexcept { return mask + 1; }
    int getMask() const noexcept { return mask; }
    int recordedCount() const noexcept { return recorded; }

private:
    std::vector<float> rings[2];
    int mask = 15;
    int writeIndex = 0;
    int recorded = 0;
};

} // namespace quorvane::morefx
