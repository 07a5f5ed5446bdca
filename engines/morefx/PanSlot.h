/*
 * Moves the sound between the sides, varies its loudness, or both, from a sine locked to the beat.
 * The phase is computed afresh from beatPos for each sample, so there is no state to reset and a
 * jump in the song position is followed at once.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// PAN: beat-synced auto-pan, tremolo, or both.
class PanSlot
{
public:
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        static constexpr double periods[4] = {2.0, 1.0, 0.5, 0.25};
        periodBeats = periods[std::clamp(config.panRate, 0, 3)];
        shape = config.panShape;
        square = config.panSquareWave;
    }

    void process(float& left, float& right, float lv, double beatPos) noexcept
    {
        if (lv <= silentLevel)
            return;
        double m = sinOfTurns(fractionalPart(beatPos / periodBeats));
        // The steep tanh squares the sine but leaves its edges sloped, which avoids hard jumps in
        // gain.
        if (square)
            m = std::tanh(6.0 * m);
        const auto tremolo = (float)(1.0 - (0.5 * m + 0.5) * 0.85 * lv);
        // At the centre theta is 1/4 and both gains are about 1; at full level and m = 1 it is
        // 0.475, giving about 0.11 left and 1.41 right.
        const double theta = (0.9 * lv * m + 1.0) / 4.0; // in half turns, 0..1/2
        const auto panLeft = (float)sinOfPiTimes(0.5 - theta) * sqrtTwo;
        const auto panRight = (float)sinOfPiTimes(theta) * sqrtTwo;
        if (shape == 1)
        {
            left *= tremolo;
            right *= tremolo;
        }
        else if (shape == 0)
        {
            left *= panLeft;
            right *= panRight;
        }
        else
        {
            left = left * panLeft * tremolo;
            right = right * panRight * tremolo;
        }
    }

private:
    double periodBeats = 0.5;
    int shape = 0;
    bool square = false;
};

} // namespace quorvane::morefx
