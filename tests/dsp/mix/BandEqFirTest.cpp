/*
 * Checks the equaliser's FIR phase modes and the background worker that designs their kernels. The
 * response tests set up an EqRig, wait for the kernel, render an impulse and evaluate its spectrum
 * at chosen frequencies, with the reported latency taken out so that it can be held against the
 * analog sections. Other tests render noise or a sine to check the dry path, mode switches and
 * offline design. The worker tests follow a request from the audio side to the worker and the
 * finished kernel back, and check locking, allocation, kernel lifetime and stopping.
 */
#include "EqRig.h"
#include "mix/dsp/AnalogSection.h"
#include "mix/dsp/RackTables.h"
#include "support/AllocationGuard.h"
#include "support/BandEqProbe.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace quorvane::mix
{
namespace
{

using test::EqRig;
constexpr double pi = juce::MathConstants<double>::pi;

// Builds a band that is switched on. Types without a gain, such as the cuts and the all-pass, are
// given 0 dB by the callers.
EqBand band(int type, float hz, float gain, float q, int slope = 1, int stereo = stereoBoth)
{
    EqBand b;
    b.on = true;
    b.type = type;
    b.freqHz = hz;
    b.gainDb = gain;
    b.q = q;
    b.slope = slope;
    b.stereo = stereo;
    return b;
}

// The rendered impulse response of the prepared equaliser, left input only or both channels.
juce::AudioBuffer<float> impulseResponse(EqRig& rig, int length, bool leftOnly = false)
{
    // The wait comes first so that the impulse meets the finished kernel. It is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(rig.waitForKernel());
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    if (!leftOnly)
        buffer.setSample(1, 0, 1.0f);
    // Reset after the wait, so the impulse at sample 0 is rendered from a fresh start.
    rig.eq->reset();
    rig.render(buffer);
    return buffer;
}

// Evaluates the Fourier sum of the impulse response at one frequency. Time is counted from
// `latency`, so a pure delay of that length gives exactly 1 with zero phase, and any phase left
// over belongs to the filter.
std::complex<double> responseAt(const juce::AudioBuffer<float>& ir, int channel, double hz, double rate,
                                int latency)
{
    const double w = 2.0 * pi * hz / rate;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < ir.getNumSamples(); ++n)
        sum += (double)ir.getSample(channel, n) * std::polar(1.0, -w * (n - latency));
    return sum;
}

// The design target: the product of the band's analog section responses at `hz`, using the same
// model and gain scale as the settings. With no sections the product stays 1.
std::complex<double> analogResponse(const EqSettings& s, const EqBand& b, double rate, double hz)
{
    const auto list = bandSections(b, s.model, rate, b.freqHz, b.q, scaledBandGain(b, s.gainScale));
    std::complex<double> h = 1.0;
    for (int i = 0; i < list.count; ++i)
        h *= sectionResponse(list.sections[(size_t)i], 2.0 * pi * hz / rate);
    return h;
}

struct ClickCase
{
    double rate;
    int phaseMode, resolution;
};

// A flat equaliser is a pure delay of exactly its reported latency, in every mode and resolution.
TEST(FirEqualiser, AClickThroughAFlatEqualiserLeavesAfterExactlyTheLatency)
{
    std::vector<ClickCase> cases;
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        // Natural phase is tried at one resolution and linear phase at each of them, for every
        // sample rate.
        cases.push_back({rate, naturalPhase, 1});
        for (int res = 0; res < numResolutions; ++res)
            cases.push_back({rate, linearPhase, res});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " " << phaseModeName(c.phaseMode) << " " << resolutionName(c.resolution));
        EqRig rig(c.rate);
        rig.settings.model = eqClean;
        rig.settings.phaseMode = c.phaseMode;
        rig.settings.resolution = c.resolution;
        const int latency = eqLatency(c.phaseMode, c.resolution, c.rate);
        // The extra 2048 samples after the latency leave room to catch anything that rings on
        // behind the click.
        const auto ir = impulseResponse(rig, latency + 2048);
        EXPECT_EQ(rig.eq->getLatencySamples(), latency);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR(ir.getSample(ch, latency), 1.0f, 2e-3f);
            const auto range = ir.findMinMax(ch, 0, ir.getNumSamples());
            // No sample may exceed the one at the latency, so the click cannot sit one sample
            // early or late.
            EXPECT_NEAR(range.getEnd(), ir.getSample(ch, latency), 1e-6f);
            float rest = 0.0f;
            for (int n = 0; n < ir.getNumSamples(); ++n)
                if (n != latency)
                    rest = std::max(rest, std::abs(ir.getSample(ch, n)));
            EXPECT_LT(rest, 2e-3f);
        }
    }
}

// A linear-phase kernel must mirror around its centre, and that centre must fall on the reported
// latency, or the phase would not be linear for the listener.
TEST(FirEqualiser, LinearMediumKernelHasSixteenPartitionsAndPeaksSymmetricallyAtTheLatency)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.phaseMode = linearPhase;
    rig.settings.bands[0] = band(bell, 1000, 9, 2);
    const auto ir = impulseResponse(rig, 2304 + 2048 + 256);
    ASSERT_NE(rig.eq->getActiveKernel(), nullptr);
    EXPECT_EQ(rig.eq->getActiveKernel()->numPartitions, 16);
    EXPECT_EQ(rig.eq->getLatencySamples(), 2304);
    int peak = 0;
    for (int n = 0; n < ir.getNumSamples(); ++n)
        if (std::abs(ir.getSample(0, n)) > std::abs(ir.getSample(0, peak)))
            peak = n;
    EXPECT_EQ(peak, 2304);
    // Compares pairs at equal distance from the peak. The distances go up to 1481, well inside the
    // rendered length on both sides.
    for (int k = 1; k < 1500; k += 37)
        EXPECT_NEAR(ir.getSample(0, 2304 - k), ir.getSample(0, 2304 + k), 1e-5f) << k;
}

struct FirCase
{
    const char* label;
    EqBand band;
};

// The FIR modes realise the analog response: magnitude within 0.1 dB from 100 Hz to 0.4 of the rate;
// NATURAL's phase is the analog phase and LINEAR's is zero once the latency is taken off.
TEST(FirEqualiser, KernelsRealiseTheAnalogMagnitudeAndPhase)
{
    const FirCase cases[] = {
        {"bell", band(bell, 1000, 6, 1)},          {"narrow cut", band(bell, 3000, -12, 4)},
        {"low shelf", band(lowShelf, 200, 6, 1)},  {"high shelf", band(highShelf, 5000, -6, 1)},
        {"low cut", band(lowCut, 300, 0, 1, 3)},   {"high cut", band(highCut, 3000, 0, 1, 1)},
        {"tilt", band(tilt, 1000, 6, 1)},          {"flat tilt", band(flatTilt, 1000, 10, 1)},
        {"band pass", band(bandPass, 2000, 0, 2)},
    };
    // The loop value packs phase mode and resolution together: a value of 20 or more means linear
    // phase with the resolution in the last digit, so 23 is linear at resolution 3. This works for
    // linearPhase equal to 2; renumbering the modes would break the decoding.
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int mode : {naturalPhase + 10, linearPhase * 10 + 1, linearPhase * 10 + 3})
        {
            const int phaseMode = mode >= 20 ? linearPhase : naturalPhase;
            const int resolution = mode >= 20 ? mode - 20 : 1;
            for (const auto& c : cases)
            {
                SCOPED_TRACE(testing::Message() << c.label << " " << rate << " " << phaseModeName(phaseMode)
                                                << " " << resolutionName(resolution));
                EqRig rig(rate);
                rig.settings.model = eqClean;
                rig.settings.phaseMode = phaseMode;
                rig.settings.resolution = resolution;
                // A slot other than the first, so the design has to look beyond band 0.
                rig.settings.bands[7] = c.band;
                const int latency = eqLatency(phaseMode, resolution, rate);
                // Rendering the latency plus the whole FIR length keeps the kernel's tail inside
                // the buffer that responseAt() sums.
                const auto ir = impulseResponse(rig, latency + firLength(phaseMode, resolution, rate));
                for (int j = 0; j <= 24; ++j)
                {
                    // 25 points spaced evenly in pitch from 100 Hz to 0.4 of the rate. At 48000 Hz
                    // the middle one, j = 12, is about 1386 Hz.
                    const double hz = 100.0 * std::pow(0.4 * rate / 100.0, j / 24.0);
                    const auto measured = responseAt(ir, 0, hz, rate, latency);
                    const auto analog = analogResponse(rig.settings, c.band, rate, hz);
                    const double analogDb = 20.0 * std::log10(std::abs(analog));
                    if (analogDb < -20.0)
                        continue; // deep in a stop band the window's resolution decides, not the design
                    EXPECT_NEAR(20.0 * std::log10(std::abs(measured)), analogDb, 0.1) << hz << " Hz";
                    const double expectedPhase = phaseMode == linearPhase ? 0.0 : std::arg(analog);
                    // The expected phase is rotated out before the angle is taken. Subtracting two
                    // angles would fail near half a cycle: 179 and -179 degrees differ by 2, not
                    // by 358.
                    EXPECT_NEAR(std::arg(measured * std::polar(1.0, -expectedPhase)) * 180.0 / pi, 0.0, 1.0)
                        << hz << " Hz";
                }
            }
        }
}

// Two properties of the kernel set: a band on the mid signal needs paths between the channels, and
// a filter that changes phase alone must vanish in linear mode, which keeps magnitude only.
TEST(FirEqualiser, AMidBandCrossesChannelsAndAllPassOnlyMovesPhaseInNaturalMode)
{
    const auto rigFor = [](int phaseMode, const EqBand& b)
    {
        auto rig = std::make_unique<EqRig>(48000);
        rig->settings.model = eqClean;
        rig->settings.phaseMode = phaseMode;
        rig->settings.bands[0] = b;
        return rig;
    };
    auto mid = rigFor(linearPhase, band(bell, 1000, 12, 1, 1, stereoMid));
    // The impulse goes into the left input alone, so whatever appears on the right came through
    // the cross path. Raising the mid by 12 dB (about 3.98 times) puts roughly (3.98 - 1) / 2 =
    // 1.49 there at 1000 Hz.
    auto ir = impulseResponse(*mid, 2304 + 4096, true);
    EXPECT_TRUE(mid->eq->getActiveKernel()->hasCross);
    EXPECT_GT(std::abs(responseAt(ir, 1, 1000, 48000, 2304)), 0.5);

    auto linear = rigFor(linearPhase, band(allPass, 1000, 0, 1));
    ir = impulseResponse(*linear, 2304 + 4096);
    // With the phase dropped, the all-pass is flat and what remains is a click of height 1 at the
    // latency.
    EXPECT_NEAR(ir.getSample(0, 2304), 1.0f, 2e-3f);

    auto natural = rigFor(naturalPhase, band(allPass, 1000, 0, 1));
    ir = impulseResponse(*natural, 320 + 8192);
    const auto at1k = responseAt(ir, 0, 1000, 48000, 320);
    EXPECT_NEAR(std::abs(at1k), 1.0, 0.01);
    // The absolute value is taken because half a cycle may come out as either plus or minus pi.
    EXPECT_NEAR(std::abs(std::arg(at1k)), pi, 0.05); // an all-pass turns half a cycle at its centre
}

// With the model off, the bell must have no effect even though it is set, yet the latency of the
// chosen phase mode still applies. The output must equal the delayed input bit for bit.
TEST(FirEqualiser, ModelOffOnlyDelaysByTheLatency)
{
    EqRig rig(48000);
    rig.settings.model = eqOff;
    rig.settings.phaseMode = linearPhase;
    rig.settings.bands[0] = band(bell, 1000, 12, 1);
    juce::AudioBuffer<float> in(2, 9600), out;
    test::fillNoise(in, 0.3f, 5);
    out.makeCopyOf(in);
    rig.render(out);
    for (int n = 2304; n < 9600; ++n)
        ASSERT_EQ(out.getSample(0, n), in.getSample(0, n - 2304)) << n;
    // The ring written before the equaliser must stay untouched while the model is off.
    EXPECT_EQ(rig.eq->preRing.getWrittenCount(), 0);
}

// Switching phase modes while playing changes the latency at once and restarts from the dry signal delayed
// by the new latency until the new kernel fades in.
TEST(FirEqualiser, SwitchingModesRestartsFromTheNewlyAlignedDrySignal)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.phaseMode = linearPhase;
    rig.settings.bands[0] = band(bell, 1000, 12, 1);
    // The linear kernel has to be ready before playing starts, so that the switch happens while a
    // kernel is in use.
    ASSERT_TRUE(rig.waitForKernel());
    juce::AudioBuffer<float> in(2, 48000), out;
    test::fillNoise(in, 0.3f, 9);
    out.makeCopyOf(in);
    // 24064 is 47 times 512, so the next call renders the first 512 samples after the mode change.
    rig.render(out, 0, 24064);
    rig.settings.phaseMode = naturalPhase;
    // One chunk after the switch, before any worker could answer: the output is the input 320 samples back.
    rig.render(out, 24064, 512);
    EXPECT_EQ(rig.eq->getLatencySamples(), 320);
    for (int n = 24064; n < 24064 + 512; ++n)
        ASSERT_EQ(out.getSample(0, n), in.getSample(0, n - 320)) << n;
}

// There is no waitForKernel() here on purpose: with offlineDesign set, the kernel must be designed
// within the render call and in place by its end.
TEST(FirEqualiser, OfflineRenderingDesignsInTheCallAndAppliesTheFirstKernelAtOnce)
{
    EqRig rig(48000);
    rig.eq->offlineDesign = true;
    rig.settings.model = eqClean;
    rig.settings.phaseMode = naturalPhase;
    rig.settings.bands[0] = band(bell, 1000, 12, 1);
    juce::AudioBuffer<float> in(2, 4096), out;
    test::fillSine(in, 1000, 48000, 0.01f);
    out.makeCopyOf(in);
    rig.render(out);
    ASSERT_NE(rig.eq->getActiveKernel(), nullptr);
    // The input is measured 320 samples earlier than the output, the natural mode's latency at
    // this rate, so both windows cover the same stretch of the sine. At its centre the bell gives
    // its full 12 dB.
    EXPECT_NEAR(test::gainDb(test::toneAmplitude(out, 0, 1000, 48000, 2048, 2048),
                             test::toneAmplitude(in, 0, 1000, 48000, 2048 - 320, 2048)),
                12.0, 0.1);
}

// The test holds the hand-off lock as the worker would: the chunk still completes, the next one after
// release hands the request over.
TEST(FirWorker, ABusyHandOffPostponesTheRequestByOneChunk)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.phaseMode = linearPhase;
    ASSERT_TRUE(rig.waitForKernel());
    const int before = test::BandEqProbe::requestedGeneration(*rig.eq);
    rig.settings.bands[0] = band(bell, 1000, 6, 1);
    juce::AudioBuffer<float> chunk(2, 512);
    {
        // The lock is held by the same thread that renders. juce::SpinLock is not re-entrant, so a
        // render that waited for it would hang here; it has to try once and go on.
        const juce::SpinLock::ScopedLockType hold(test::BandEqProbe::requestLock(*rig.eq));
        chunk.clear();
        rig.render(chunk);
        EXPECT_EQ(test::BandEqProbe::requestedGeneration(*rig.eq), before);
    }
    // No setting changed since the blocked chunk, so the request that goes out now is the
    // postponed one. The generation rises by one and carries the 6 dB gain.
    rig.render(chunk);
    EXPECT_EQ(test::BandEqProbe::requestedGeneration(*rig.eq), before + 1);
    EXPECT_EQ(test::BandEqProbe::request(*rig.eq).bands[0].gainDb, 6.0f);
}

// Gains moving every chunk, faster than designs complete: the audio thread never allocates through
// adoption, crossfades and retirement, and nothing leaks once the equaliser is torn down.
TEST(FirWorker, EndlessRedesignsNeverAllocateOnTheAudioThreadAndLeakNothing)
{
    for (int mode : {zeroLatency, naturalPhase, linearPhase})
    {
        SCOPED_TRACE(phaseModeName(mode));
        {
            EqRig rig(48000, 128);
            rig.settings.model = eqTube;
            rig.settings.phaseMode = mode;
            rig.settings.resolution = 3;
            // 24 bands of three types, spread over five stereo settings, give each design a mix of
            // work; band 3 is dynamic as well.
            for (int b = 0; b < 24; ++b)
                rig.settings.bands[(size_t)b] = band(b % 3, 100.0f * (float)(b + 1), 3, 1, 1, b % 5);
            rig.settings.bands[3].dynamic = true;
            juce::AudioBuffer<float> chunk(2, 128);
            test::fillNoise(chunk, 0.2f, 3);
            rig.render(chunk); // first chunk after prepare
            int adopted = 0;
            // Adoptions are counted by watching this pointer change from chunk to chunk.
            const FirKernel* last = rig.eq->getActiveKernel();
            {
                test::AllocationGuard guard;
                // The designs run on a low-priority worker: on a loaded machine (or under the sanitizers)
                // it may finish fewer of them in the first 3,000 chunks, so the chunks go on until it has.
                const auto wantsAdoptions = [&] { return mode != zeroLatency && adopted <= 2; };
                for (int i = 0; i < 3000 || (wantsAdoptions() && i < 60000); ++i)
                {
                    // The gain runs from -12 to 11 dB and starts over, so each chunk differs from
                    // the one before and asks for a new design.
                    rig.settings.bands[0].gainDb = (float)(i % 24) - 12.0f;
                    test::fillNoise(chunk, 0.2f, i);
                    rig.render(chunk);
                    if (rig.eq->getActiveKernel() != last)
                    {
                        ++adopted;
                        last = rig.eq->getActiveKernel();
                    }
                    // Gives the low-priority worker some time to run; the loop would otherwise
                    // keep the processor busy with rendering.
                    if (i % 50 == 0)
                        juce::Thread::sleep(1);
                }
                // Counts this thread alone, because the worker may allocate while it builds
                // kernels.
                EXPECT_EQ(guard.allocationsOnThisThread(), 0u);
            }
            if (mode != zeroLatency)
            {
                EXPECT_GT(adopted, 2);
            }
            EXPECT_TRUE(test::allFinite(chunk));
        }
        // Checked after the inner scope has destroyed the rig, so kernels that were active, fading
        // or waiting to be retired must all be gone.
        EXPECT_EQ(FirKernel::live.load(), 0);
    }
}

// A low-priority design of the heaviest kind may outlast the stop time-out: the design gives up on the
// exit request, so stopping never has to kill the thread.
TEST(FirWorker, StoppingMidDesignEndsTheThreadCleanly)
{
    auto eq = std::make_unique<BandEq>();
    eq->prepare(192000, 512);
    EqSettings s;
    s.model = eqClean;
    s.phaseMode = linearPhase;
    s.resolution = 3;
    // Steep cuts in all 24 bands at 192000 Hz and the finest setting used here make the design
    // long enough to be interrupted.
    for (int b = 0; b < 24; ++b)
        s.bands[(size_t)b] = band(b % 2 == 0 ? lowCut : highCut, 50.0f + 700.0f * (float)b, 0, 1, 8);
    for (int round = 0; round < 3; ++round)
    {
        eq->updateDesign(s);
        // Changes the settings for the next round, so updateDesign() sees a different request.
        s.bands[0].freqHz += 1.0f;
        // Time for the worker to get into the design before it is told to stop.
        juce::Thread::sleep(5);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE(eq->stopWorker(2000));
        // The stop is allowed 2000 ms but must take under 100, which shows that the design was
        // abandoned and not merely finished within the time-out.
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started,
                  100.0); // a whole design takes far longer
        eq->shutdown();
        EXPECT_FALSE(eq->hasWorker());
        EXPECT_EQ(FirKernel::live.load(), 0);
        // Prepared again after the shutdown, so each round also shows that the equaliser can be
        // brought back with a new worker.
        eq->prepare(192000, 512);
    }
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The same kind of design run to its end on this thread. Its duration is recorded for
    // comparison with the 100 ms limit and not asserted, since it depends on the machine.
    const auto kernel = BandEq::designFir(s, 192000, 256);
    RecordProperty("fullDesignMs", (int)(juce::Time::getMillisecondCounterHiRes() - started));
    ASSERT_NE(kernel, nullptr);
    // 65536 taps in partitions of 256 samples make 256 partitions.
    EXPECT_EQ(kernel->numPartitions, 65536 / 256);
}

} // namespace
} // namespace quorvane::mix
