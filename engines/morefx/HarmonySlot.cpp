/*
 * Adds one or two pitch-shifted voices to the left and right signals. Each chunk, process copies
 * the first pass's output into both work buffers, shifts them in place by the intervals voicing
 * returns, and mixes them in under the smoothed level. Both shifters run on every call, active or
 * not, so their recordings have no gaps.
 */
#include "HarmonySlot.h"

namespace quorvane::morefx
{

namespace
{
void copyChunk(const juce::AudioBuffer<float>& from, juce::AudioBuffer<float>& to, int n) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        to.copyFrom(ch, 0, from, ch, 0, n);
}
} // namespace

int HarmonySlot::voicing(int mode, int key, int (&semitones)[2]) noexcept
{
    // Only keys 0 to 11 get the major third of 4 semitones; minor keys and a key of -1 get 3.
    const int third = key >= 0 && key < 12 ? 4 : 3;
    switch (mode)
    {
    case 0:
        semitones[0] = third;
        semitones[1] = 7;
        return 2;
    case 1:
        semitones[0] = 7;
        semitones[1] = 12;
        return 2;
    case 2:
        semitones[0] = 12;
        semitones[1] = 0;
        return 1;
    case 3:
        semitones[0] = -12;
        semitones[1] = 7;
        return 2;
    // Any other mode plays the third alone; the unused second entry is still set to 0.
    default:
        semitones[0] = third;
        semitones[1] = 0;
        return 1;
    }
}

void HarmonySlot::process(const juce::AudioBuffer<float>& stage, juce::AudioBuffer<float>& voiceA,
                          juce::AudioBuffer<float>& voiceB, float* left, float* right, int n,
                          juce::SmoothedValue<float>& level, bool active, const MoreFxConfig& config,
                          int key) noexcept
{
    // The shifters work on copies, so a shifter still fading out never alters the other's input.
    copyChunk(stage, voiceA, n);
    copyChunk(stage, voiceB, n);
    if (!active)
    {
        shifters[0].process(voiceA, n, 0);
        shifters[1].process(voiceB, n, 0);
        // Skipping keeps the level's ramp in time with the audio although no sample is scaled by
        // it.
        level.skip(n);
        return;
    }

    int semitones[2];
    const int voices = voicing(config.harmonyMode, key, semitones);
    shifters[0].process(voiceA, n, semitones[0]);
    // A single voice leaves the second shifter recording, so it has fresh audio when a second voice starts.
    shifters[1].process(voiceB, n, voices == 2 ? semitones[1] : 0);

    const float spread = 0.6f * config.harmonySpread;
    const float* v1L = voiceA.getReadPointer(0);
    const float* v1R = voiceA.getReadPointer(1);
    const float* v2L = voiceB.getReadPointer(0);
    const float* v2R = voiceB.getReadPointer(1);
    for (int i = 0; i < n; ++i)
    {
        const float g = 0.75f * level.getNextValue();
        float l = left[i], r = right[i];
        if (voices == 2)
        {
            // The first voice leans left and the second right. At full spread the 0.6 gives
            // weights of 0.8 and 0.2 after halving; at zero both are 0.5.
            l += ((1.0f - spread) * v2L[i] + (1.0f + spread) * v1L[i]) * 0.5f * g;
            r += ((1.0f - spread) * v1R[i] + (1.0f + spread) * v2R[i]) * 0.5f * g;
        }
        else
        {
            // A lone voice is raised by 1.4 to make up for the missing second one, and spread
            // moves it to the left.
            l += (1.0f + spread) * v1L[i] * 0.5f * g * 1.4f;
            r += (1.0f - spread) * v1R[i] * 0.5f * g * 1.4f;
        }
        left[i] = l;
        right[i] = r;
    }
}

} // namespace quorvane::morefx
