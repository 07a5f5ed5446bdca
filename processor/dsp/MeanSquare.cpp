/*
 * Measures signal power for level followers such as those in LoudnessMatch.
 */
#include "MeanSquare.h"

namespace quorvane
{

double meanSquare(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int channels = buffer.getNumChannels();
    // A count beyond the buffer is cut here, and the divisor uses the cut value, so the mean stays
    // right.
    const int n = std::min(numSamples, buffer.getNumSamples());
    if (n <= 0 || channels <= 0)
        return 0.0;

    double sum = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer(ch);
        for (int i = 0; i < n; ++i)
            sum += (double)data[i] * (double)data[i];
    }
    return sum / ((double)n * (double)channels);
}

} // namespace quorvane
