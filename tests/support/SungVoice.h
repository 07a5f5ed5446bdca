#pragma once

#include <cstdint>
#include <vector>

namespace quorvane::test
{

// One sung note of a known track: MIDI pitch over [start, end) seconds, with an optional glide to
// another pitch over its first glideMs, vibrato, and a sibilant burst at its onset.
struct SungNote
{
    double start = 0.0;
    double end = 0.0;
    double midi = 60.0;
    double glideFrom = -1.0; // the pitch the note glides from, -1 for none
    double glideMs = 0.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    bool sibilant = false;
    bool legato = false; // joins the previous note without a release and an onset
};

// A synthesised voice singing a known track: 12 harmonics falling 6 dB an octave, breath noise 20 dB
// below the voice, 15 ms onsets and releases, silence between the notes, optional sibilant bursts.
struct SungVoice
{
    std::vector<SungNote> notes;
    double level = 0.25; // peak of the first harmonic
    uint32_t seed = 1;
    bool breath = true;

    // The track's pitch at t seconds (MIDI), -1 between notes.
    double pitchAt(double seconds) const;
    std::vector<float> render(double sampleRate, double seconds) const;
};

// Twelve notes a semitone apart from rootMidi up, from 0.05 s on, their lengths weighted like the minor
// key profile over the seconds given; endSeconds is where the last one's slot ends.
SungVoice minorKeyVoice(double rootMidi, double seconds, double& endSeconds);

// The pitch (MIDI) of the strongest fundamental within ±rangeCents of nearMidi, in 1-cent steps, measured
// with a Hann-windowed Goertzel over [start, start + length) of the signal.
double measurePitch(const float* signal, int start, int length, double sampleRate, double nearMidi,
                    double rangeCents = 100.0);

double midiToHz(double midi);

} // namespace quorvane::test
