#include "RackRig.h"

#include "mix/dsp/RackTables.h"
#include "support/BitHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace quorvane
{
namespace
{

using namespace mix;

uint64_t bitHash(const juce::AudioBuffer<float>& buffer)
{
    test::BitHash hash;
    hash.add(buffer);
    return hash.value;
}

// Every band type and stereo view, eight bands dynamic on every view, at 48 kHz.
EqSettings everyKindOfBand(int model, int phaseMode, int resolution)
{
    EqSettings eq;
    eq.model = model;
    eq.phaseMode = phaseMode;
    eq.resolution = resolution;
    for (int b = 0; b < numEqBands; ++b)
    {
        auto& band = eq.bands[(size_t)b];
        band.on = true;
        band.type = b % numBandTypes;
        band.freqHz = 30.0f * std::pow(2.0f, (float)b * 0.42f);
        band.gainDb = (b % 3 == 0 ? 5.0f : -3.5f);
        band.q = 0.6f + 0.15f * (float)(b % 5);
        band.slope = b % numSlopes;
        band.stereo = b % numStereoModes;
        band.dynamic = b % 3 == 0;
        band.thresholdDb = -34.0f;
        band.rangeDb = b % 2 == 0 ? -7.0f : 5.0f;
    }
    return eq;
}

struct FingerprintCase
{
    const char* name;
    int model, phaseMode, resolution;
    int compType;
    float tape, drift;
    uint64_t hash;
};

// Outputs as they were before the rack's filters ran band by band and both channels together. The two
// FIR cases were recorded again when the rack's transforms moved to the allocation-free FFT (its rounding
// differs from FFTW's, some 124 dB below the output). The four compressor cases were recorded again when
// the compressor, tape and drift moved to inline forms of exp, log, pow and tanh (RackMath.h); through
// the whole processor their renders moved by 134 dB below the output at most.
const FingerprintCase cases[] = {
    {"ZeroLatencyClean", eqClean, zeroLatency, 1, 0, 0.0f, 0.0f, 0xeac63c29ecb50bedull},
    {"ZeroLatencyConsole", eqConsole, zeroLatency, 1, 0, 0.0f, 0.0f, 0x757b8b2571db557eull},
    {"Natural", eqClean, naturalPhase, 1, 0, 0.0f, 0.0f, 0xc9ed36a767e56823ull},
    {"LinearMedium", eqTube, linearPhase, 1, 0, 0.0f, 0.0f, 0x5e646cace092105bull},
    {"FetTapeDrift", eqOff, zeroLatency, 1, 1, 60.0f, 45.0f, 0x63a1c48e9988c896ull},
    {"OptoTapeDrift", eqOff, zeroLatency, 1, 2, 30.0f, 80.0f, 0x5a05c85051362a79ull},
    {"BusTapeDrift", eqOff, zeroLatency, 1, 3, 90.0f, 20.0f, 0xe57c230076b6a086ull},
    {"VariMuTapeDrift", eqOff, zeroLatency, 1, 4, 50.0f, 50.0f, 0xfe1f2e6b917fe307ull},
};

class RackFingerprint : public ::testing::TestWithParam<FingerprintCase>
{
};

// A quarter second of a swelling two-tone mix over noise, with a spike that runs the filters away and a
// NaN, in odd-sized chunks while one band's gain and the compressor's amount move.
TEST_P(RackFingerprint, OutputKeepsItsBits)
{
    const auto& c = GetParam();
    RackSettings s;
    s.rackOn = true;
    s.eq = everyKindOfBand(c.model, c.phaseMode, c.resolution);
    s.compType = c.compType;
    s.compAmount = 70.0f;
    s.compSpeed = 35.0f;
    s.tape = c.tape;
    s.drift = c.drift;
    test::RackRig rig(48000.0, 256); // asks the worker for no kernel
    rig.rack->setOffline(true);      // kernels are designed on this thread, so every run is the same
    rig.settings = s;
    rig.rack->prepare(48000.0, 256, s);

    juce::AudioBuffer<float> audio(2, 12000);
    test::fillNoise(audio, 0.02f, 3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double t = i / 48000.0;
            const double swell = 0.5 + 0.5 * std::sin(6.283 * 9.0 * t);
            audio.addSample(ch, i,
                            (float)(0.4 * swell * std::sin(6.283 * 150.0 * t * (1.0 + 0.02 * ch)) +
                                    0.15 * std::sin(6.283 * 3100.0 * t + ch)));
        }
    audio.setSample(0, 7001, 30000.0f);
    if (c.phaseMode == zeroLatency && c.compType == 0)
        audio.setSample(1, 9003, std::numeric_limits<float>::quiet_NaN());

    for (int offset = 0, chunk = 0; offset < audio.getNumSamples(); ++chunk)
    {
        const int n = std::min(chunk % 3 == 0 ? 250 : 77, audio.getNumSamples() - offset);
        if (chunk % 20 == 7) // a FIR mode designs a kernel for every new gain
            rig.settings.eq.bands[10].gainDb = (float)(chunk % 9) - 4.0f;
        rig.settings.compAmount = 50.0f + (float)(chunk % 5) * 10.0f;
        rig.render(audio, offset, n);
        offset += n;
    }
    EXPECT_EQ(bitHash(audio), c.hash) << c.name << " 0x" << std::hex << bitHash(audio);
}

INSTANTIATE_TEST_SUITE_P(Rack, RackFingerprint, ::testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace quorvane
