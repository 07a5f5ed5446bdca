#pragma once

#include <cstdint>

namespace quorvane::cubefx
{

// A span of absolute sample time [start, end) with a level; start -1 means none.
struct TimeWindow
{
    int64_t start = -1;
    int64_t end = -1;
    float level = 1.0f;

    bool contains(int64_t t) const noexcept { return t >= start && t < end; }
};

// A window that a chunk's scheduling replaces. The replacement takes effect at its own start sample, so the
// samples of the chunk before it still follow the previous window, whatever the chunk size.
class ScheduledWindow
{
public:
    void set(const TimeWindow& next) noexcept
    {
        previous = current;
        current = next;
    }
    void clear() noexcept { previous = current = {}; }

    const TimeWindow& at(int64_t t) const noexcept { return t >= current.start ? current : previous; }
    const TimeWindow& latest() const noexcept { return current; }

private:
    TimeWindow current, previous;
};

} // namespace quorvane::cubefx
