#pragma once

#include "LoopData.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorvane
{

// Longest loop a WAV may bring, in seconds at its own rate.
inline constexpr double maxLoopSeconds = 600.0;

// Writes the loop as a stereo PCM WAV at its sample rate (a mono loop on both channels).
// False when no writer can be made or writing fails.
bool encodeLoopWav(const LoopData& loop, juce::OutputStream& out, int bitsPerSample);

// Reads a WAV into the loop's audio (two channels; a mono file on both) and rate. False, with
// the loop untouched, when the bytes are no readable WAV, hold no samples, claim more samples
// than they carry, or more than maxLoopSeconds at their rate.
bool decodeLoopWav(LoopData& loop, const void* data, size_t size);

} // namespace quorvane
