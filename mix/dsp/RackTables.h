#pragma once

namespace quorvane::mix
{

inline constexpr int numBandTypes = 10;
inline constexpr int numSlopes = 9;
inline constexpr int numPhaseModes = 3;
inline constexpr int numResolutions = 4;
inline constexpr int numStereoModes = 5;
inline constexpr int numEqModels = 5;
inline constexpr int numCompModels = 5;
inline constexpr int numModuleOrders = 24;

enum BandType
{
    bell,
    lowShelf,
    highShelf,
    lowCut,
    highCut,
    notch,
    bandPass,
    tilt,
    allPass,
    flatTilt
};

enum StereoMode
{
    stereoBoth,
    stereoLeft,
    stereoRight,
    stereoMid,
    stereoSide
};

enum EqModel
{
    eqOff,
    eqTube,
    eqConsole,
    eqPunch,
    eqClean
};

enum PhaseMode
{
    zeroLatency,
    naturalPhase,
    linearPhase
};

enum ModuleId
{
    moduleEq,
    moduleComp,
    moduleTape,
    moduleDrift
};

// Name lookups clamp: a negative index gives the first name, one past the end the last.
const char* bandTypeName(int index) noexcept;
const char* slopeName(int index) noexcept;
const char* phaseModeName(int index) noexcept;
const char* resolutionName(int index) noexcept;
const char* stereoModeName(int index) noexcept;
const char* eqModelName(int index) noexcept;
const char* compModelName(int index) noexcept;

// Butterworth order of a cut's slope index (clamped); BRICKWALL is order 24.
int slopeOrder(int slopeIndex) noexcept;

// The 24 permutations of EQ, COMP, TAPE, DRIFT in lexicographic order; row 0 is 0 1 2 3.
const int (*moduleOrders() noexcept)[4];

// FIR kernel length for a phase mode, resolution and rate: a power of two.
int firLength(int phaseMode, int resolution, double sampleRate) noexcept;
// The longest kernel any setting can ask for at this rate (LINEAR PHASE at MAX).
int longestFirLength(double sampleRate) noexcept;
// The natural-phase kernel's pre-delay in samples.
int naturalPreDelay(double sampleRate) noexcept;
// Samples the equaliser delays its output in a phase mode; 0 in ZERO LATENCY.
int eqLatency(int phaseMode, int resolution, double sampleRate) noexcept;

// The smallest power of two strictly greater than n.
int powerOfTwoAbove(int n) noexcept;

} // namespace quorvane::mix
