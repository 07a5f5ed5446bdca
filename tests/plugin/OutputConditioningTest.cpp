/*
 * Runs the whole processor through its harness and checks what leaves it. render plays a mid and
 * side tone mix and keeps the last blocks of input and output, and the parameterised cases compare
 * the 40 Hz side tone with that of an engine version 1 render to tell whether the conditioning
 * ran. The remaining tests cover heap use, the key detection feed across a new prepareToPlay, and
 * the capture ring, which has to match the processed buffer sample for sample.
 */
#include "processor/ParameterLayout.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"
#include "support/Signals.h"
#include "support/ToneMix.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane
{
namespace
{
using test::ToneMix;

constexpr double rate = 48000.0;
constexpr int block = 480;
// 20 blocks of 480 are 9600 samples, which hold 8 periods of 40 Hz and 200 of 1 kHz, so neither
// tone leaks into the measurement of the other.
constexpr int keptBlocks = 20; // 0.2 s: whole periods of 40 Hz and 1 kHz

// A stereo input with a strong side under 120 Hz: the stereo guard of the output conditioning makes
// such lows mono, which shows whether the conditioning ran even while the engines pass audio through.
const ToneMix inputMid{{1000.0, 0.1f}};
const ToneMix inputSide{{40.0, 0.15f}};

struct Rendered
{
    juce::AudioBuffer<float> in{2, block*keptBlocks}, out{2, block*keptBlocks};
};

Rendered render(test::ProcessorHarness& h, double seconds)
{
    Rendered r;
    const int blocks = (int)(seconds * rate / block);
    juce::AudioBuffer<float> buffer(2, block);
    for (int k = 0; k < blocks; ++k)
    {
        // Passing the running sample position keeps both tones continuous in phase across block
        // borders.
        test::renderStereo(buffer, inputMid, inputSide, (juce::int64)k * block, rate);
        const int kept = k - (blocks - keptBlocks);
        // The input has to be copied before process, which overwrites the same buffer with the
        // output.
        if (kept >= 0)
            for (int ch = 0; ch < 2; ++ch)
                r.in.copyFrom(ch, kept * block, buffer, ch, 0, block);
        h.process(buffer);
        if (kept >= 0)
            for (int ch = 0; ch < 2; ++ch)
                r.out.copyFrom(ch, kept * block, buffer, ch, 0, block);
    }
    return r;
}

struct SwitchCase
{
    std::string name;
    int fxMode;
    int engineVersion;
    bool drumPreset, abDry;
    // The expected outcome, not a setting: it selects which branch of the test applies.
    bool conditioned;
};

class OutputConditioningSwitch : public testing::TestWithParam<SwitchCase>
{
};

// Builds a new processor for each render, so no filter or smoothing state passes between a case
// and its reference. The engine version and the drum flag are stored through the probe before the
// first block, and the measured 0.2 s come after 2.8 s of settling.
Rendered renderCase(int fxMode, int engineVersion, bool drumPreset, bool abDry)
{
    test::ProcessorHarness h(rate, block);
    test::ProcessorProbe::engineVersion(*h.processor).store(engineVersion);
    test::ProcessorProbe::drumPreset(*h.processor).store(drumPreset);
    h.set(paramId::fxMode, fxMode);
    h.set(paramId::dry, abDry ? 1.0 : 0.0);
    return render(h, 3.0);
}

TEST_P(OutputConditioningSwitch, RunsOnlyForNewEnginesOutsideDrums)
{
    // The reference is the same mode as a state from before the conditioning existed renders it.
    const auto& p = GetParam();
    const auto r = renderCase(p.fxMode, p.engineVersion, p.drumPreset, p.abDry);
    const auto reference = renderCase(p.fxMode, 1, false, p.abDry);
    // Mode and A/B state match in both renders, so the ratio isolates the effect of engine version
    // and drum flag. The -8 dB limit below means that less than about 40 % of the reference
    // amplitude is left.
    const double change =
        juce::Decibels::gainToDecibels(test::toneAmplitude(test::sideOf(r.out), 0, 40.0, rate) /
                                       test::toneAmplitude(test::sideOf(reference.out), 0, 40.0, rate));
    if (p.conditioned)
    {
        EXPECT_LT(change, -8.0);
    }
    else
    {
        EXPECT_NEAR(change, 0.0, 0.01);
        // The mid must match as well, which shows that the rest of the signal was left alone and
        // not just the low side.
        EXPECT_NEAR(test::rms(test::midOf(r.out), 0), test::rms(test::midOf(reference.out), 0), 1e-6);
    }
}

// Each name becomes a test name suffix, so it must be unique and made of letters, digits or
// underscores. With engine version 2, the drum mode, the drum flag and the A/B dry state each
// switch the conditioning off by themselves.
INSTANTIATE_TEST_SUITE_P(Cases, OutputConditioningSwitch,
                         testing::Values(SwitchCase{"Studio", 0, 2, false, false, true},
                                         SwitchCase{"Chaos", 1, 2, false, false, true},
                                         SwitchCase{"MoreFx", 8, 2, false, false, true},
                                         SwitchCase{"DrumsMode", 4, 2, false, false, false},
                                         SwitchCase{"StateWithoutEngineValue", 0, 1, false, false, false},
                                         SwitchCase{"MoreFxStateWithoutEngineValue", 8, 1, false, false,
                                                    false},
                                         SwitchCase{"AfterDrumPreset", 0, 2, true, false, false},
                                         SwitchCase{"AbDryComparison", 0, 2, false, true, false}),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(OutputConditioning, ConditionedRenderDoesNotAllocate)
{
    for (const int mode : {0, 8})
    {
        test::ProcessorHarness h(rate, block);
        h.set(paramId::fxMode, mode);
        juce::AudioBuffer<float> buffer(2, block);
        test::renderStereo(buffer, inputMid, inputSide, 0, rate);
        h.process(buffer); // the mode change settles in the first block

        test::AllocationGuard guard;
        // The buffer is not refilled, so every call processes the previous output; the signal
        // itself does not matter here.
        for (int k = 0; k < 50; ++k)
            h.process(buffer);
        EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << "mode " << mode;
    }
}

TEST(KeyDetectionFeed, KeepsWaitingSamplesAcrossARePrepare)
{
    test::ProcessorHarness h(rate, block);
    auto& feed = h.processor->getKeyFeed();
    render(h, 1.0);
    // One second at 48000 Hz leaves 12000 samples, one for every four of input. The same division
    // gives the 11025 Hz expected after the change to 44100.
    EXPECT_EQ(feed.getNumReady(), 12000);
    std::vector<float> head(10);
    int s1, n1, s2, n2;
    // prepareToRead does not advance the read position, so the same ten samples must come back
    // from the read after the re-prepare.
    feed.prepareToRead(10, s1, n1, s2, n2);
    std::copy_n(feed.getSamples() + s1, 10, head.begin());

    // A host changing rate while the editor is open: the editor still finds what it had not read.
    h.processor->prepareToPlay(44100.0, 512);
    EXPECT_EQ(feed.getNumReady(), 12000);
    EXPECT_EQ(feed.getFeedRate(), 11025.0);
    std::vector<float> again(10);
    ASSERT_EQ(feed.read(again.data(), 10), 10);
    EXPECT_EQ(again, head);
}

TEST(CaptureRing, ProcessorWritesItsFinalOutputOnceTheRingIsSized)
{
    test::ProcessorHarness h(rate, 512);
    h.playHead.bpm = 100.0;
    h.playHead.ppq = 8.0;
    h.playHead.playing = true;
    // VOCAL CHAIN under A/B dry leaves the effects out: what reaches the ring is the soft clip's output.
    h.set(paramId::fxMode, 7);
    h.set(paramId::dry, 1);
    auto& ring = h.processor->getCaptureRing();

    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    h.process(buffer);
    // Until resize has run, a processed block leaves the count at 0, so the next block recorded
    // starts at index 0 of the ring.
    EXPECT_EQ(ring.total.load(), 0);

    ring.resize(rate);
    for (int k = 0; k < 3; ++k)
    {
        buffer.clear();
        // The soft clip makes 1.0 about 0.946.
        for (int ch = 0; ch < 2; ++ch)
        {
            buffer.setSample(ch, 7, 1.0f);
            buffer.setSample(ch, 9, -0.5f);
        }
        h.process(buffer);
        EXPECT_EQ(ring.left[(size_t)(k * 512 + 7)], buffer.getSample(0, 7));
        EXPECT_EQ(ring.right[(size_t)(k * 512 + 9)], buffer.getSample(1, 9));
    }
    EXPECT_NEAR(ring.left[7], 0.94636f, 1e-4f);
    EXPECT_EQ(ring.total.load(), 3 * 512);
    // The start of the third block, which is the latest one: 2 * 512 = 1024.
    EXPECT_EQ(ring.blockStart.load(), 2 * 512);
    EXPECT_EQ(ring.bpm.load(), 100.0);
    EXPECT_TRUE(ring.playing.load());
    // The play head has already moved past the last block, while the ring stores the beat at which
    // that block began. One block is 512 / 48000 s, about 0.0178 beats at 100 BPM, and is taken
    // off again.
    EXPECT_NEAR(ring.beatPosition.load(), *h.playHead.ppq - 512 / rate * 100.0 / 60.0, 1e-9);
}

} // namespace
} // namespace quorvane
