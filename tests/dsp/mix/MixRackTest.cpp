/*
 * Runs the whole rack through RackRig and compares it, often bit for bit, with a known signal: the
 * delayed input, a second rack, or the four modules called by hand. Most tests start from fullRack
 * and change the few settings they are about. Rendering replaces the buffer, so references are
 * copied first, and history matters: several tests render one stretch, change a setting or a
 * state, and judge the next stretch.
 */
#include "RackRig.h"
#include "mix/dsp/RackTables.h"
#include "support/AllocationGuard.h"
#include "support/MixRackProbe.h"

#include <gtest/gtest.h>

namespace quorvane::mix
{
namespace
{

using test::RackRig;

// The EQ, compressor, tape and drift are all set well away from neutral, so a bypass that let any
// of the processing through would not match the input.
RackSettings fullRack()
{
    RackSettings s;
    s.rackOn = true;
    s.eq.model = eqTube;
    s.eq.bands[0].on = true;
    s.eq.bands[0].gainDb = 9.0f;
    s.eq.bands[0].freqHz = 800.0f;
    s.eq.bands[1].on = true;
    s.eq.bands[1].type = lowCut;
    s.eq.bands[1].freqHz = 120.0f;
    s.compType = 1;
    s.compAmount = 80.0f;
    s.tape = 70.0f;
    s.drift = 60.0f;
    return s;
}

// Demands exact samples. The first delay samples must be zero, which holds only for a rack that
// has not yet been fed audio.
void expectDelayedCopy(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int delay)
{
    for (int c = 0; c < in.getNumChannels(); ++c)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_EQ(out.getSample(c, n), n >= delay ? in.getSample(c, n - delay) : 0.0f) << c << " " << n;
}

TEST(MixRack, OffPassesAudioUntouchedOrDelayedByTheLatency)
{
    auto s = fullRack();
    s.rackOn = false;
    RackRig zero(48000, 512, s);
    juce::AudioBuffer<float> in(2, 9600), out;
    test::fillNoise(in, 0.4f, 1);
    out.makeCopyOf(in);
    zero.render(out);
    expectDelayedCopy(out, in, 0);
    EXPECT_EQ(zero.rack->gainReductionDb.load(), 0.0f);

    // The rack is off here as well, but keeps the latency of the linear phase mode, 2304 samples
    // at 48 kHz, so switching it does not shift the audio in time.
    s.eq.phaseMode = linearPhase;
    RackRig linear(48000, 512, s);
    out.makeCopyOf(in);
    linear.render(out);
    expectDelayedCopy(out, in, 2304);
}

TEST(MixRack, AbDrySoundsLikeRackOffAndReleasingItReturnsAtOnce)
{
    auto s = fullRack();
    s.eq.phaseMode = naturalPhase;
    RackRig rig(48000, 512, s);
    // 19 whole blocks of 512, so the next render starts on a block boundary.
    juce::AudioBuffer<float> in(2, 9728), out;
    test::fillNoise(in, 0.4f, 2);
    out.makeCopyOf(in);
    rig.render(out, 0, 9728, true);
    expectDelayedCopy(out, in, 320);

    // Released: the on ramp stayed at 1, so the processed signal is back from the first sample.
    juce::AudioBuffer<float> a(2, 512);
    test::fillNoise(a, 0.4f, 3);
    juce::AudioBuffer<float> next;
    next.makeCopyOf(a);
    rig.render(a);
    float differsFromDry = 0.0f;
    for (int n = 0; n < 512; ++n)
    {
        // The dry signal lags by 320 samples, so the first 320 come from the end of the previous
        // buffer: n = 0 reads in at 9408, and n = 320 reads the first sample of the new noise.
        const float dry = n >= 320 ? next.getSample(0, n - 320) : in.getSample(0, 9728 - 320 + n);
        differsFromDry = std::max(differsFromDry, std::abs(a.getSample(0, n) - dry));
    }
    // Being dry would give a difference of zero throughout; one clearly different sample is enough
    // to show that processing is back.
    EXPECT_GT(differsFromDry, 1e-2f);
}

TEST(MixRack, SwitchingOnBlendsFromDryToProcessedOverTwentyFiveMilliseconds)
{
    auto s = fullRack();
    s.rackOn = false;
    s.drift = 0.0f;
    // The rack is built switched off and turned on before its first render, so the blend starts at
    // sample 0. A block of 1200 samples is 25 ms at 48 kHz and holds the whole ramp.
    RackRig rig(48000, 1200, s);
    rig.settings.rackOn = true;
    auto processedSettings = rig.settings;
    juce::AudioBuffer<float> in(2, 1200), out, processed;
    test::fillNoise(in, 0.2f, 5);
    out.makeCopyOf(in);
    processed.makeCopyOf(in);
    // This rack is on from the start and gives the fully processed signal to blend towards. Both
    // must process alike, so drift is left at 0.
    RackRig reference(48000, 1200, processedSettings);
    rig.render(out);
    reference.render(processed);
    for (int n : {0, 300, 600, 900, 1199})
    {
        // The ramp counts from 1: sample 0 already has 1/1200 of the processed signal, sample 600
        // has 601/1200, and sample 1199 is fully processed.
        const float g = std::min(1.0f, (float)(n + 1) / 1200.0f);
        EXPECT_NEAR(out.getSample(0, n), (1.0f - g) * in.getSample(0, n) + g * processed.getSample(0, n),
                    1e-5f)
            << n;
    }
}

// The rack is its four modules run one after another in the row's order; rows that swap modules that do not
// commute sound different.
TEST(MixRack, EveryRowIsItsFourModulesInThatOrder)
{
    juce::AudioBuffer<float> in(2, 4096);
    test::fillNoise(in, 0.5f, 7);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (int row = 0; row < numModuleOrders; ++row)
    {
        auto s = fullRack();
        s.order = row;
        // Two racks with equal settings, since modules keep state: running both ways on one rack
        // would let the first run affect the second.
        RackRig chained(48000, 512, s), manual(48000, 512, s);
        juce::AudioBuffer<float> a, b;
        a.makeCopyOf(in);
        b.makeCopyOf(in);
        chained.render(a);
        for (int start = 0; start < 4096; start += 512)
        {
            float* ch[2] = {b.getWritePointer(0, start), b.getWritePointer(1, start)};
            // Settings are handed over before the modules of each chunk; the modules then run in
            // place, each taking the output of the one before.
            manual.rack->setSettings(s);
            for (int k = 0; k < 4; ++k)
                manual.rack->runModule(moduleOrders()[row][k], ch, 2, 512);
        }
        for (int n = 0; n < 4096; ++n)
            ASSERT_EQ(a.getSample(1, n), b.getSample(1, n)) << row << " " << n;
        outputs.push_back(a);
    }
    // True at the first sample of the left channel that is not identical.
    const auto differ = [&outputs](int r1, int r2)
    {
        for (int n = 0; n < 4096; ++n)
            if (outputs[(size_t)r1].getSample(0, n) != outputs[(size_t)r2].getSample(0, n))
                return true;
        return false;
    };
    EXPECT_TRUE(differ(0, 6));  // EQ COMP against COMP EQ
    EXPECT_TRUE(differ(0, 2));  // COMP TAPE against TAPE COMP
    EXPECT_TRUE(differ(0, 23)); // the whole chain reversed
}

TEST(MixRack, ANonFiniteModuleSilencesItsChunkOnly)
{
    RackRig rig(48000, 512, fullRack());
    juce::AudioBuffer<float> buffer(2, 1536);
    test::fillNoise(buffer, 0.3f, 11);
    rig.render(buffer, 0, 512);
    // Damages the tape state between two good chunks. The middle chunk must be silent on both
    // channels, and the third audible again, which it could not be if the bad state were kept.
    test::MixRackProbe::corruptTapeState(*rig.rack);
    rig.render(buffer, 512, 512);
    rig.render(buffer, 1024, 512);
    EXPECT_EQ(test::peak(buffer, 0, 512, 512), 0.0f);
    EXPECT_EQ(test::peak(buffer, 1, 512, 512), 0.0f);
    EXPECT_TRUE(test::allFinite(buffer));
    EXPECT_GT(test::rms(buffer, 0, 1024, 512), 0.01f);
}

TEST(MixRack, MonoIsOneChannelAndOnlyTheFirstTwoOfMoreAreProcessed)
{
    auto s = fullRack();
    s.drift = 0.0f;
    RackRig mono(48000, 512, s), stereo(48000, 512, s), wide(48000, 512, s);
    juce::AudioBuffer<float> m(1, 2048), st(2, 2048), w(3, 2048);
    test::fillNoise(m, 0.3f, 12);
    // All channels carry the same noise, so a stereo rack has to agree with the mono one to within
    // rounding, and the third channel has to come out bit for bit as it went in.
    for (int c = 0; c < 3; ++c)
        w.copyFrom(c, 0, m, 0, 0, 2048);
    st.copyFrom(0, 0, m, 0, 0, 2048);
    st.copyFrom(1, 0, m, 0, 0, 2048);
    juce::AudioBuffer<float> untouched;
    untouched.makeCopyOf(m);
    mono.render(m);
    stereo.render(st);
    wide.render(w);
    for (int n = 0; n < 2048; ++n)
    {
        ASSERT_NEAR(m.getSample(0, n), st.getSample(0, n), 1e-6f) << n;
        ASSERT_EQ(w.getSample(2, n), untouched.getSample(0, n)) << n;
    }
}

TEST(MixRack, AChunkLongerThanPreparedRunsInPiecesWithoutAllocating)
{
    auto s = fullRack();
    s.eq.phaseMode = naturalPhase;
    RackRig rig(48000, 256, s);
    juce::AudioBuffer<float> big(2, 4096);
    test::fillNoise(big, 0.3f, 13);
    // Comes before the guard, which therefore counts what process allocates on this thread and
    // nothing else. The 4096 samples are sixteen times the prepared block.
    rig.rack->setSettings(s);
    test::AllocationGuard guard;
    rig.rack->process(big, 4096, false);
    EXPECT_EQ(guard.allocationsOnThisThread(), 0u);
    EXPECT_TRUE(test::allFinite(big));
}

// Values no parameter holds reach the rack only through damaged text: the rack renders finite audio anyway.
TEST(MixRack, OutOfRangeSettingsRenderFinite)
{
    auto s = fullRack();
    s.tape = std::numeric_limits<float>::infinity();
    s.drift = std::numeric_limits<float>::quiet_NaN();
    s.compAmount = 1e30f;
    s.compMix = -1e30f;
    // The order picks a row of the module table, and 99 is beyond its rows.
    s.order = 99;
    s.eq.outputDb = std::numeric_limits<float>::infinity();
    s.eq.bands[0].freqHz = std::numeric_limits<float>::quiet_NaN();
    s.eq.bands[0].q = 1e30f;
    s.eq.bands[1].gainDb = -1e30f;
    RackRig rig(48000, 512, s);
    juce::AudioBuffer<float> buffer(2, 9600);
    test::fillNoise(buffer, 0.3f, 14);
    rig.render(buffer);
    EXPECT_TRUE(test::allFinite(buffer));
}

// The phase mode before applies to the burst and the bypassed stretch, the one after to the
// resumed part. With viaAbDry the rack stays on and is bypassed through the render call; otherwise
// it is switched off.
struct ResumeCase
{
    const char* label;
    int phaseBefore, phaseAfter, model;
    bool viaAbDry;
    float drift;
};

// A 1 kHz burst, then seconds of another tone while the rack passes audio by, then the rack resumes: nothing
// of the burst may come back (the rings and filters kept up, or start cleared).
TEST(MixRack, ResumingNeverReplaysOldAudio)
{
    const ResumeCase cases[] = {
        {"A/B dry, model OFF, linear", linearPhase, linearPhase, eqOff, true, 0},
        {"A/B dry, tube, natural", naturalPhase, naturalPhase, eqTube, true, 0},
        {"rack off zero latency, then linear", zeroLatency, linearPhase, eqClean, false, 0},
        {"rack off, model OFF, zero then natural", zeroLatency, naturalPhase, eqOff, false, 0},
        {"rack off, drift", zeroLatency, zeroLatency, eqOff, false, 100},
        {"A/B dry, drift", zeroLatency, zeroLatency, eqOff, true, 100},
        {"rack off, ringing bell", zeroLatency, zeroLatency, eqClean, false, 0},
    };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        RackSettings s;
        s.rackOn = true;
        s.eq.model = c.model;
        s.eq.phaseMode = c.phaseBefore;
        s.eq.bands[0].on = true;
        s.eq.bands[0].freqHz = 1000.0f;
        s.eq.bands[0].gainDb = 12.0f;
        // A Q of 30 with 12 dB of boost at the burst's own frequency rings for long, so filter
        // state kept from the burst would be easy to hear on resuming.
        s.eq.bands[0].q = 30.0f;
        s.drift = c.drift;
        RackRig rig(rate, 512, s);
        // Whole multiples of 512: 47 blocks of burst, 188 of bypass and 47 after it, about 0.5, 2
        // and 0.5 s.
        const int burst = 24064, bypass = 2 * 48128, after = 24064;
        juce::AudioBuffer<float> audio(2, burst + bypass + after);
        juce::AudioBuffer<float> tone(2, bypass + after);
        test::fillSine(audio, 1000, rate, 0.8f);
        test::fillSine(tone, 300, rate, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom(ch, burst, tone, ch, 0, bypass + after);

        rig.render(audio, 0, burst);
        if (c.viaAbDry)
            rig.render(audio, burst, bypass, true);
        else
        {
            rig.settings.rackOn = false;
            rig.render(audio, burst, bypass);
            rig.settings.rackOn = true;
        }
        // Changed only at the moment of resuming, so the rack meets a new latency and the return
        // of processing in the same chunk.
        rig.settings.eq.phaseMode = c.phaseAfter;
        rig.render(audio, burst + bypass, after);

        // The resumed input is a 300 Hz tone, so what is found at 1000 Hz is left over from the
        // burst. The limit of -60 dB allows an amplitude of 0.0008 against 0.8; the tiny addend
        // keeps the logarithm finite.
        const double left = test::toneAmplitude(audio, 0, 1000, rate, burst + bypass, after);
        EXPECT_LT(20.0 * std::log10(left / 0.8 + 1e-12), -60.0);
    }
}

} // namespace
} // namespace quorvane::mix
