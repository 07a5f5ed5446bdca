/*
 * Distorts each side separately and blends the result over the dry sample. beginChunk picks the
 * curve and redesigns the tone filters only when their frequency changes; process derives drive
 * and blend from the level and hands each side to shape with its own filter. Since prepare
 * invalidates the design, a beginChunk has to follow it before audio runs.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// DIRT: one of four waveshapers, gain-compensated, through a tone low-pass.
class DirtSlot
{
public:
    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        designedToneHz = -1.0f;
    }
    void reset() noexcept
    {
        for (auto& f : tone)
            f.reset();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        type = config.dirtType;
        if (config.dirtToneHz != designedToneHz)
        {
            designedToneHz = config.dirtToneHz;
            for (auto& f : tone)
                designBiquad(f, lowPass, sampleRate, designedToneHz, 0.7, 0.0);
        }
    }

    void process(float& left, float& right, float lv) noexcept
    {
        if (lv <= silentLevel)
            return;
        // Drive grows with the square of the level, 4.5 at 0.5 and 15 at 1, while the blend is
        // fully wet from 0.625 up.
        const float drive = 14.0f * lv * lv + 1.0f;
        const float blend = std::min(1.6f * lv, 1.0f);
        if (drive != loggedDrive) // the same while the level holds still
        {
            loggedDrive = drive;
            driveLog = std::log(drive);
        }
        left = shape(left, tone[0], drive, driveLog, blend);
        right = shape(right, tone[1], drive, driveLog, blend);
    }

private:
    float shape(float x, Biquad& filter, float drive, float logDrive, float blend) const noexcept
    {
        const float d = x * drive;
        float e, makeUp;
        switch (type)
        {
        case 0:
            // The bias clips the two polarities differently; subtracting tanh(0.3) keeps zero
            // input at zero output.
            e = std::tanh(d + 0.3f) - std::tanh(0.3f);
            makeUp = 0.25f * logDrive;
            break;
        case 1:
            e = 1.4f * d / (std::abs(d) + 1.0f);
            makeUp = 0.3f * logDrive;
            break;
        case 2:
            // Dividing by tanh(1.4), the value reached at the clamp, makes the curve top out at
            // exactly 0.75.
            e = std::tanh(2.0f * std::clamp(2.5f * d, -0.7f, 0.7f)) / std::tanh(1.4f) * 0.75f;
            makeUp = 0.3f * logDrive;
            break;
        default:
            e = std::clamp(d, -0.8f, 0.8f);
            makeUp = 0.35f * logDrive;
            break;
        }
        // The divisor grows with the log of the drive, offsetting the added loudness: at drive 15
        // a factor of 0.3 gives about 1.81.
        const float y = filter.process(e / (1.0f + makeUp));
        return x + (y - x) * blend;
    }

    Biquad tone[2];
    double sampleRate = 44100.0;
    float designedToneHz = -1.0f;
    float loggedDrive = 0.0f, driveLog = 0.0f; // drive is at least 1, so the first call takes the log
    int type = 0;
};

} // namespace quorvane::morefx
