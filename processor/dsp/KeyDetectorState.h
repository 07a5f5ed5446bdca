#pragma once

#include <atomic>

namespace quorvane
{

// The key detector's working state; the editor timer runs it and is the only writer of the key.
struct KeyDetectorState
{
    std::atomic<int> detectedKey{-1};
};

} // namespace quorvane
