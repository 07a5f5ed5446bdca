#pragma once

#include "KeyDetectFeed.h"
#include "KeyDetectorState.h"

#include <juce_core/juce_core.h>

#include <array>

namespace quorvane
{

// Krumhansl-Kessler probe-tone profiles, tonic first.
inline constexpr std::array<double, 12> majorKeyProfile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                        2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr std::array<double, 12> minorKeyProfile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                        2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// "--" for no key, else the tonic's name and " MAJ" or " MIN".
juce::String keyName(int key);

// The same mode with the tonic moved by the given semitones; -1 stays -1.
int transposeKey(int key, int semitones);

// Pearson correlation of the profile with the chroma rotated to the tonic.
double keyProfileScore(const std::array<double, 12>& chroma, const std::array<double, 12>& profile,
                       int tonic);

// Copies count feed samples from index start into the detector's ring.
void pushKeySamples(KeyDetectorState& state, const float* feedSamples, int start, int count);

// One analysis of the ring as it stands: level gate, chroma and the key decision. Message thread.
void analyseKeyHop(KeyDetectorState& state, double feedRate);

// The decision on the accumulated chroma (from 3 s of audible feed on): the best-scoring key, minor
// winning near-ties, replaces a shown key only when it scores more than 0.04 above it.
void decideKey(KeyDetectorState& state);

// Takes every whole hop waiting in the feed, one after the other. Message thread (the editor timer).
void runKeyDetection(KeyDetectorState& state, KeyDetectFeed& feed);

} // namespace quorvane
