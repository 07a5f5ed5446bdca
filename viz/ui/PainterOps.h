#pragma once

#include "viz/analysis/AudioAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Drawing operations and sample conventions the eight style painters share. Frame units throughout;
// angles in radians from +x, clockwise on screen.
namespace quorvane::viz
{

inline const juce::Colour hotColour{0xffe3264fu};

// A fraction 0 … 1 as an alpha byte, rounded and limited.
juce::uint8 alphaByte(double fraction);

// Strokes a path three times with curved joints and rounded ends: a wide faint glow, a narrower one, the
// core line on top.
void strokeGlow(juce::Graphics& g, const juce::Path& path, juce::Colour glowColour, juce::Colour coreColour,
                float thickness);

// An open polyline of segments + 1 points on a circle, from one angle to another in equal steps.
juce::Path arcPath(float cx, float cy, float radius, float fromAngle, float toAngle, int segments);

// A closed pie slice: the centre, five points on the arc, back to the centre.
juce::Path wedgePath(float cx, float cy, float radius, float fromAngle, float toAngle);

struct Point3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// Rotation by an angle about the x (0), y (1) or z (2) axis.
Point3 rotateAboutAxis(Point3 p, int axis, double angle);

// The heart-monitor wave over one beat phase: spike on the beat with its dips, T and P waves.
double ecgWave(double phase);

// Beat position, and the pulse exp(−7 × phase) that is 1 on every beat.
double beatPosition(const AudioAnalysis& a, double t);
double beatPulse(const AudioAnalysis& a, double t);

// Index of the sample at a time on the video's axis.
long long sampleIndexAt(const AudioAnalysis& a, double t);

// Mono × gain, 0 outside the recording.
float sampleAt(const AudioAnalysis& a, long long k);

// The first rising zero crossing (with a rising slope 6 samples on) in the 1500 samples from start;
// start when there is none.
long long findRisingEdge(const AudioAnalysis& a, long long start);

// The largest magnitude of a spectrum between two frequencies, 0 when the range holds no bin.
float logBandPeak(const std::vector<float>& spectrum, double sampleRate, double f0, double f1);

// The vector cube's twist loop at a beat position.
struct CubeTwist
{
    int entry = 0; // 0 … 7
    int axis = 0, layer = 0, direction = 0;
    double v = 0.0;     // time into the step in units of the 0.24 s turn
    double angle = 0.0; // eased turn angle
    juce::String name;
};

CubeTwist cubeTwistAt(double beat, double beatSeconds);
juce::String twistName(int axis, int layer, int direction);

// One radar blip: its place, size and strength.
struct RadarBlip
{
    float angle = 0.0f, distance = 0.0f, radius = 0.0f, fade = 0.0f;
    juce::Colour colour;
};

inline const juce::Colour radarGold{0xffe8b84au};

// Blip radius for a band at a ratio to its average (≥ 1.05).
float radarBlipRadius(float ratio);

// Every blip the radar draws at t for a sweep radius.
std::vector<RadarBlip> radarBlips(AudioAnalysis& a, double t, float sweepRadius, juce::Colour accent);

// VU needle angle of a level in dB.
float vuAngle(float db);

// The VU window's peak and rms over the 80 ms before t, every 8th sample of one channel × gain.
struct VuReading
{
    float peak = 0.0f, rms = 0.0f;
};
VuReading vuReading(const AudioAnalysis& a, const std::vector<float>& channel, double t);

// The level one meter needle moves toward for a reading.
float vuTargetDb(const VuReading& r);

} // namespace quorvane::viz
