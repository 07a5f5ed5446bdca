#pragma once

#include "MoreFxDsp.h"
#include "processor/dsp/SampleRing.h"

namespace quorvane::morefx
{

// The recent past that TIME and CHOPS replay: 12.5 s or more of both channels. Reads are relative to the
// write position, which wraps with the ring, so a fractional delay keeps its full precision however long
// the session runs; nothing clamps them, as the slots never reach further back than the ring holds.
class HistoryRing
{
public:
    static constexpr int maxRecorded = 1 << 30;

    static int sizeFor(double sampleRate) noexcept { return ringSizeFor((int)(12.5 * sampleRate)); }

    // In its own storage, or in `storage` (at least 2 x sizeFor) when given; zeroes.
    void prepare(double sampleRate, SampleRing* storage = nullptr)
    {
        if (storage != nullptr)
            samples.prepareIn(*storage, 2, (uint32_t)sizeFor(sampleRate));
        else
            samples.prepare(2, (uint32_t)sizeFor(sampleRate));
    }
    void reset() noexcept
    {
        samples.clear();
        writeIndex = 0;
        recorded = 0;
    }

    void write(float left, float right) noexcept
    {
        samples.at(0, (uint64_t)writeIndex) = left;
        samples.at(1, (uint64_t)writeIndex) = right;
        writeIndex = (writeIndex + 1) & getMask();
        recorded = std::min(recorded + 1, maxRecorded);
    }
    // The sample `delay` samples before the write position (delay 1 is the one written last).
    float read(int channel, double delay) const noexcept
    {
        return readRing(samples.channel(channel), getMask(), writeIndex - delay);
    }

    int size() const noexcept { return (int)samples.size(); }
    int getMask() const noexcept { return (int)samples.getMask(); }
    int recordedCount() const noexcept { return recorded; }

private:
    SampleRing samples;
    int writeIndex = 0;
    int recorded = 0;
};

} // namespace quorvane::morefx
