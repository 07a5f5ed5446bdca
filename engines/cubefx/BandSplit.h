#pragma once

#include "StereoBiquad.h"

namespace quorvane::cubefx
{

// The four-band split of the 10-effect engine and the band filters of the slice voices, with split points
// that glide at most an octave per 40 ms.
class BandSplit
{
public:
    struct Bands
    {
        float lower, upper, bottom, top;
    };

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;

    // Moves the split points towards their targets for a chunk of glideLength samples (0 jumps) and redesigns
    // only the filter groups whose frequency changed.
    void update(double splitHz, double upOctaves, double downOctaves, int glideLength) noexcept;

    Bands split(int channel, float x) noexcept
    {
        return {lowerHp.process(channel, lowerLp.process(channel, x)),
                upperLp.process(channel, upperHp.process(channel, x)), bottomLp.process(channel, x),
                topHp.process(channel, x)};
    }
    float stutterBand(int channel, float x) noexcept
    {
        return stutterHp.process(channel, stutterLp.process(channel, x));
    }
    float sprayBand(int channel, float x) noexcept
    {
        return sprayLp.process(channel, sprayHp.process(channel, x));
    }
    float freezeBand(int channel, float x) noexcept
    {
        return freezeLp.process(channel, freezeHp.process(channel, x));
    }
    // The voice band would give +0 for every +0 it is fed, staying at rest: it need not run on a silent bus.
    bool stutterBandRests() const noexcept { return stutterLp.restsOnZeros() && stutterHp.restsOnZeros(); }
    bool sprayBandRests() const noexcept { return sprayHp.restsOnZeros() && sprayLp.restsOnZeros(); }
    bool freezeBandRests() const noexcept { return freezeHp.restsOnZeros() && freezeLp.restsOnZeros(); }

    double centre() const noexcept { return centreHz; }
    double upper() const noexcept { return upperHz; }
    double lower() const noexcept { return lowerHz; }

private:
    double sampleRate = 44100.0;
    double centreHz = -1.0, upperHz = -1.0, lowerHz = -1.0;
    double designedCentreHz = -1.0, designedUpperHz = -1.0, designedLowerHz = -1.0;

    // Filters 1..12 of the split, by use.
    StereoLinkwitzRiley lowerLp, upperHp, lowerHp, upperLp, bottomLp, topHp;
    StereoLinkwitzRiley stutterLp, stutterHp, sprayHp, sprayLp, freezeHp, freezeLp;
};

} // namespace quorvane::cubefx
