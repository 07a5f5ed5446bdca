/*
 * Feeds the high-passed mono sum into tuned feedback delays and adds their ringing to the dry
 * signal. prepare sizes the rings, beginChunk turns key and chord into delay lengths, and process
 * runs one loop per note: read, damp, add the input, store. The notes are recomputed only when key
 * or chord changes, and prepare forces that by resetting the stored pair.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// RESONATE: up to four damped comb resonators tuned to a chord of the detected key, spread across the sides.
class ResonateSlot
{
public:
    static constexpr int maxNotes = 4;

    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate;
        designBiquad(inputHighPass, highPass, sampleRate, 140.0, 0.7, 0.0);
        // Room for one period at 30 Hz, far below the lowest note used, 48 at about 131 Hz. At
        // 44100 Hz this asks for 1478 samples and yields 2048.
        const int size = ringSizeFor(8 + (int)std::floor(sampleRate / 30.0));
        for (auto& ring : rings)
            ring.assign((size_t)size, 0.0f);
        mask = size - 1;
        notesKey = notesChord = -99;
    }
    void reset() noexcept
    {
        inputHighPass.reset();
        for (int j = 0; j < maxNotes; ++j)
        {
            clearRing(rings[j]);
            writeIndex[j] = 0;
            loopState[j] = 0.0f;
        }
    }
    // key: -1 none, 0..11 major, 12..23 minor.
    void beginChunk(const MoreFxConfig& config, int key) noexcept
    {
        feedback = 0.9f + 0.085f * config.resonateFeedback;
        // One-pole coefficient for a cutoff between 1500 and 7500 Hz as the tone goes from 0 to 1;
        // a higher cutoff keeps the ringing brighter.
        damping = (float)std::exp(-(1500.0 + 6000.0 * config.resonateTone) * twoPi / sampleRate);
        if (key == notesKey && config.resonateChord == notesChord)
            return;
        notesKey = key;
        notesChord = config.resonateChord;

        // Key 14 gives base 50 with a minor third, so chord 1 plays 50, 53 and 57.
        const int base = key < 0 ? 57 : key % 12 + 48;
        const int third = key >= 0 && key < 12 ? 4 : 3;
        const int rows[4][3] = {{0, 7, 12}, {0, third, 7}, {0, 12, 24}, {0, 0, 0}};
        const int row = std::clamp(notesChord, 0, 3);
        count = row == 3 ? 1 : 3;
        for (int j = 0; j < count; ++j)
        {
            frequencies[j] = noteToHz(base + rows[row][j]);
            // With at least 2 samples of delay, both points of the interpolated read are already
            // written.
            delays[j] = std::max(sampleRate / frequencies[j], 2.0);
        }
    }

    void process(float& left, float& right, float lv) noexcept
    {
        const float x = inputHighPass.process(0.5f * (left + right));
        if (lv <= silentLevel)
        {
            // Zeros overwrite the old ringing step by step, in all four rings because an earlier
            // chord may have used more of them.
            for (int j = 0; j < maxNotes; ++j)
            {
                rings[j][(size_t)writeIndex[j]] = 0.0f;
                writeIndex[j] = (writeIndex[j] + 1) & mask;
            }
            return;
        }

        float leftSum = 0.0f, rightSum = 0.0f;
        for (int j = 0; j < count; ++j)
        {
            const float read = readRing(rings[j], mask, writeIndex[j] - delays[j]);
            loopState[j] = read * (1.0f - damping) + damping * loopState[j];
            const float y = loopState[j] * feedback + x;
            // The tanh bounds what goes back into the loop, while the sides receive the unclipped
            // y.
            rings[j][(size_t)writeIndex[j]] = std::tanh(y);
            writeIndex[j] = (writeIndex[j] + 1) & mask;
            const bool even = (j & 1) == 0;
            leftSum += (even ? 1.3f : 0.7f) * y;
            rightSum += (even ? 0.7f : 1.3f) * y;
        }
        // Longer feedback rings louder, so the gain shrinks with it: for three notes at full level
        // it is about 0.2 at 0.9 feedback and 0.03 at 0.985.
        const float g = 2.2f * (1.0f - feedback) / std::sqrt((float)std::max(count, 1)) * lv * 1.6f;
        left += leftSum * g;
        right += rightSum * g;
    }

private:
    Biquad inputHighPass;
    std::vector<float> rings[maxNotes];
    int mask = 15;
    int writeIndex[maxNotes] = {};
    float loopState[maxNotes] = {};
    float frequencies[maxNotes] = {};
    double delays[maxNotes] = {};
    int count = 0;
    int notesKey = -99, notesChord = -99;
    double sampleRate = 44100.0;
    float feedback = 0.9f;
    float damping = 0.0f;
};

} // namespace quorvane::morefx
