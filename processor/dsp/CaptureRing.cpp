#include "CaptureRing.h"

namespace quorvane
{

void CaptureRing::write(const juce::AudioBuffer<float>& buffer, double rate, double tempo, double ppq,
                        bool isPlaying) noexcept
{
    juce::ignoreUnused(buffer, rate, tempo, ppq, isPlaying);
    if (!ready.load(std::memory_order_acquire))
        return;
}

} // namespace quorvane
