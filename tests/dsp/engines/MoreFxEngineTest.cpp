/*
 * Checks the MoreFx engine from outside: exact passthrough with the slots off, slot strength and
 * fades, clamping of values, tempo and chunk length, biquad design, memory allocation and slot
 * order. Tests of sound render a buffer in place through a MoreFxRig and compare it with a copy of
 * the input or with a second render, while tests of settings can call the engine directly. A
 * slot's level moves to its target over a ramp of 30 ms, so tests that need a settled level let
 * the rig idle first.
 */
#include "engines/MoreFxEngine.h"
#include "support/AllocationGuard.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvane
{
namespace
{

using test::MoreFxRig;

// Every slot on, with settings that make each one do its work.
MoreFxConfig everySlotOn()
{
    MoreFxConfig c;
    for (auto& s : c.slots)
        s = {true, 100};
    // Steps 8 to 15 run through the values 1 to 7 (step 8 gets 2, step 13 gets 7, step 14 gets 1);
    // steps 0 to 7 keep their defaults.
    for (int i = 8; i < 16; ++i)
        c.timeFills[i] = (uint8_t)(1 + i % 7);
    for (int i = 0; i < 16; ++i)
    {
        c.chopLevels[i] = (uint8_t)(i % 2 == 0 ? 100 : 30);
        // Steps 4, 9 and 14 get 255, outside the 0 to 15 of the others, which advance by threes
        // and wrap: step 5 gets 15, step 6 gets 2.
        c.chopsOrder[i] = (uint8_t)(i % 5 == 4 ? 255 : (i * 3) % 16);
        c.chopsPitch[i] = (int8_t)(i % 3 == 0 ? 12 : 0);
    }
    c.chopsGrid = 1;
    c.blurFreezeBeats = 2;
    c.radioBand = 2;
    c.robotCarrier = 2;
    return c;
}

// Noise with a loud hit every half second and a bass line, so every slot has something to act on.
juce::AudioBuffer<float> busyInput(double rate, double seconds, int channels = 2)
{
    juce::AudioBuffer<float> b(channels, (int)(rate * seconds));
    // The noise must repeat for equal arguments, since the tempo test below calls busyInput()
    // twice and expects identical results.
    test::fillNoise(b, 0.1f, 3);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            float x = b.getSample(ch, i) +
                      0.3f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 70.0 * i / rate);
            // Lifts the first 200 samples of each half second by 0.5; at 22050 Hz a hit starts at
            // every multiple of 11025.
            if (i % (int)(rate / 2) < 200)
                x += 0.5f;
            b.setSample(ch, i, x);
        }
    return b;
}

// ASSERT_EQ leaves this helper at the first mismatch, which avoids a message per sample, but the
// calling test carries on. The size of a sets the loops, so b must be at least as large.
void expectIdentical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = start; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "channel " << ch << " sample " << i;
}

class SolvedCubeTransparency : public ::testing::TestWithParam<float>
{
};

TEST_P(SolvedCubeTransparency, AllSlotsOffPassesTheInputBitForBit)
{
    for (int channels : {1, 2})
    {
        // No slot is set on this new rig, so the test relies on slots being off by default.
        // Neither intensity nor key may then touch the sound.
        MoreFxRig rig;
        rig.engine.setIntensity(GetParam());
        rig.engine.setKey(4);
        const auto input = busyInput(rig.sampleRate, 3.0, channels);
        auto output = input;
        rig.render(output);
        expectIdentical(output, input);
    }
}

INSTANTIATE_TEST_SUITE_P(Intensities, SolvedCubeTransparency,
                         ::testing::Values(0.0f, 1.0f, 35.0f, 50.0f, 100.0f));

TEST(MoreFxEngine, IntensityZeroFadesEverySlotAndReturnsToTheInputOnceTheTailsEnd)
{
    MoreFxRig rig(22050.0, 256);
    rig.engine.setConfig(everySlotOn());
    auto loud = busyInput(rig.sampleRate, 2.0);
    auto original = loud;
    rig.render(loud);
    // Shows that the slots really changed the sound; an engine that did nothing would pass the
    // exact comparison at the end.
    EXPECT_GT(test::differenceRms(loud, original, 0), 0.05f);

    // The slots stay on in the configuration and the intensity alone takes their amounts to zero.
    // The same rig goes on, so tails from the loud part run into the next buffer.
    rig.engine.setIntensity(0.0f);
    auto after = busyInput(rig.sampleRate, 8.0);
    const auto input = after;
    rig.render(after);
    // Within the ramp the slots still sound; the longest tail (SWELL) ends after 7 s.
    EXPECT_GT(test::differenceRms(after, input, 0, 0, rig.samples(0.02)), 1.0e-3f);
    // Starts 0.1 s after the longest tail ends and demands exact equality, so a remainder that is
    // merely inaudible still fails.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = rig.samples(7.1); i < after.getNumSamples(); ++i)
            ASSERT_EQ(after.getSample(ch, i), input.getSample(ch, i)) << ch << ":" << i;
}

TEST(MoreFxEngine, SlotAmountReachesFullStrengthAtIntensityFifty)
{
    struct Case
    {
        float intensity;
        int amount;
        float expected;
    };
    // The expected values follow min(1, intensity / 50)^0.7 x amount / 100. Intensity 25 with
    // amount 80 gives 0.5^0.7 x 0.8, about 0.49, while 50 and 100 give the same 0.8.
    const Case cases[] = {{0.0f, 80, 0.0f},
                          {25.0f, 80, std::pow(0.5f, 0.7f) * 0.8f},
                          {50.0f, 80, 0.8f},
                          {100.0f, 80, 0.8f},
                          {100.0f, 1, 0.01f}};
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.only(mfxPan, c.amount);
        rig.engine.setIntensity(c.intensity);
        EXPECT_FLOAT_EQ(rig.engine.slotAmount(mfxPan), c.expected) << c.intensity;
        EXPECT_EQ(rig.engine.slotAmount(mfxPump), 0.0f);
        // slotAmount() holds the target before any audio has run, but slotLevel() has to ramp
        // there, so the rig idles for longer than the ramp before the level is read.
        rig.idle(0.05);
        EXPECT_FLOAT_EQ(rig.engine.slotLevel(mfxPan), c.expected) << "level after the ramp";
    }
}

TEST(MoreFxEngine, SetSlotClampsAndSwitches)
{
    struct Case
    {
        int value;
        bool on;
        int amount;
    };
    // Values of 0 and below switch the slot off and leave its amount at the minimum of 1; values
    // above 100 are held at 100.
    const Case cases[] = {{-5, false, 1}, {0, false, 1},    {1, true, 1},
                          {64, true, 64}, {100, true, 100}, {250, true, 100}};
    for (const auto& c : cases)
    {
        MoreFxEngine engine;
        auto cfg = engine.getConfig();
        // An unrelated field, set to show whether setSlot() overwrites more of the configuration
        // than its own slot.
        cfg.pumpCurve = 0.9f;
        engine.setConfig(cfg);
        engine.setSlot(mfxSwell, c.value);
        EXPECT_EQ(engine.getConfig().slots[mfxSwell].on, c.on) << c.value;
        EXPECT_EQ(engine.getConfig().slots[mfxSwell].amount, c.amount) << c.value;
        EXPECT_EQ(engine.getConfig().pumpCurve, 0.9f) << "other fields stay";
    }
    MoreFxEngine engine;
    // Indices outside the slots must be ignored; the loop below would find any slot they had
    // switched on.
    engine.setSlot(19, 100);
    engine.setSlot(-1, 100);
    for (const auto& s : engine.getConfig().slots)
        EXPECT_FALSE(s.on);
}

TEST(MoreFxEngine, SwitchedOffSlotSoundsUntilItsRampEnds)
{
    MoreFxRig rig;
    rig.only(mfxPan, 100, [](MoreFxConfig& c) { c.panShape = 1; });
    // Longer than the ramp, so the slot has reached its full level when it is switched off.
    rig.idle(0.1);
    rig.allOff();
    // On a constant 0.5 a pan gain shows up directly as another value, and the end of the fade as
    // an exact return to 0.5.
    juce::AudioBuffer<float> dc(2, rig.samples(0.05));
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(dc.getWritePointer(ch), 0.5f, dc.getNumSamples());
    auto out = dc;
    rig.render(out);
    // Counted from the first sample of this buffer, because allOff() ran just before it. The slot
    // must still be audible 100 samples before this point and be gone from it onwards.
    const int ramp = (int)std::floor(0.03 * rig.sampleRate);
    EXPECT_NE(out.getSample(0, ramp - 100), 0.5f);
    for (int i = ramp; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(0, i), 0.5f) << i;
}

TEST(MoreFxEngine, TempoBelowTwentyCountsAsTwenty)
{
    juce::AudioBuffer<float> outputs[2];
    const double tempos[2] = {5.0, 20.0};
    for (int t = 0; t < 2; ++t)
    {
        MoreFxRig rig;
        rig.bpm = tempos[t];
        rig.only(mfxPan);
        outputs[t] = busyInput(rig.sampleRate, 1.0);
        // Both rigs advance their position at 20 BPM so that only the engine's clamp can differ.
        for (int offset = 0; offset < outputs[t].getNumSamples(); offset += rig.block)
        {
            const int n = std::min(rig.block, outputs[t].getNumSamples() - offset);
            // Refers to the same samples rather than copying them, so process() changes outputs[t]
            // in place.
            juce::AudioBuffer<float> view(outputs[t].getArrayOfWritePointers(), 2, offset, n);
            rig.engine.process(view, {tempos[t], true, rig.ppq});
            rig.ppq += n / rig.sampleRate * 20.0 / 60.0;
        }
    }
    expectIdentical(outputs[0], outputs[1]);
}

TEST(MoreFxEngine, ChunkLongerThanPreparedOrEmptyPassesUnprocessed)
{
    MoreFxRig rig(48000.0, 256);
    rig.engine.setConfig(everySlotOn());
    auto input = busyInput(rig.sampleRate, 0.1);
    // One sample more than the 256 the rig was prepared for, the shortest chunk that is too long.
    juce::AudioBuffer<float> tooLong(2, 257);
    for (int ch = 0; ch < 2; ++ch)
        tooLong.copyFrom(ch, 0, input, ch, 0, 257);
    const auto before = tooLong;
    rig.engine.process(tooLong, {120.0, true, 0.0});
    expectIdentical(tooLong, before);

    // There is nothing to compare in an empty buffer; the call just has to return.
    juce::AudioBuffer<float> empty(2, 0);
    rig.engine.process(empty, {120.0, true, 0.0});
}

TEST(MoreFxEngine, DesignBiquadLimitsTheFrequencyToFortyFivePercentOfTheRate)
{
    for (int type = 0; type <= 5; ++type)
    {
        morefx::Biquad above, atLimit;
        // The limit is 0.45 x 48000 = 21600 Hz, and 30000 Hz even lies above the Nyquist frequency
        // of 24000. The coefficients can be compared exactly because both calls end up designing
        // for the same frequency.
        MoreFxEngine::designBiquad(above, type, 48000.0, 30000.0, 0.7, 6.0);
        MoreFxEngine::designBiquad(atLimit, type, 48000.0, 21600.0, 0.7, 6.0);
        EXPECT_EQ(above.b0, atLimit.b0) << type;
        EXPECT_EQ(above.b1, atLimit.b1) << type;
        EXPECT_EQ(above.b2, atLimit.b2) << type;
        EXPECT_EQ(above.a1, atLimit.a1) << type;
        EXPECT_EQ(above.a2, atLimit.a2) << type;
    }
}

TEST(MoreFxEngine, BiquadsFilterRenderedSines)
{
    // Gain at a frequency from the steady state of a rendered sine.
    const auto gainAt = [](int type, double f0, double gainDb, double f)
    {
        morefx::Biquad b;
        MoreFxEngine::designBiquad(b, type, 48000.0, f0, 0.7, gainDb);
        float peakOut = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float y =
                b.process((float)std::sin(2.0 * juce::MathConstants<double>::pi * f * i / 48000.0));
            // Skips the first half second so that the filter's start-up does not enter the peak.
            if (i > 24000)
                peakOut = std::max(peakOut, std::abs(y));
        }
        return peakOut;
    };
    // The sine has amplitude 1, so its output peak is the gain: 6 dB is 10^(6/20) = 1.995 and -6
    // dB is 0.501. A second-order low-pass or high-pass loses roughly a factor of 100 one decade
    // outside its pass band, which fits under the 0.02 limits.
    EXPECT_NEAR(gainAt(morefx::lowPass, 1000.0, 0.0, 100.0), 1.0f, 0.01f);
    EXPECT_LT(gainAt(morefx::lowPass, 1000.0, 0.0, 10000.0), 0.02f);
    EXPECT_LT(gainAt(morefx::highPass, 1000.0, 0.0, 100.0), 0.02f);
    EXPECT_NEAR(gainAt(morefx::peaking, 1000.0, 6.0, 1000.0), 1.995f, 0.01f);
    EXPECT_NEAR(gainAt(morefx::lowShelf, 300.0, 6.0, 30.0), 1.995f, 0.02f);
    EXPECT_NEAR(gainAt(morefx::highShelf, 3000.0, -6.0, 18000.0), 0.501f, 0.02f);
    EXPECT_NEAR(gainAt(morefx::bandPass, 1000.0, 0.0, 1000.0), 1.0f, 0.01f);
}

TEST(MoreFxEngine, NoteToHz)
{
    // Note 69 is A4 and twelve notes make an octave, so 57 gives 440 / 2 = 220 and 36 gives 440 x
    // 2^(-33/12), about 65.406.
    EXPECT_FLOAT_EQ(MoreFxEngine::noteToHz(69.0), 440.0f);
    EXPECT_NEAR(MoreFxEngine::noteToHz(36.0), 65.406f, 0.001f);
    EXPECT_NEAR(MoreFxEngine::noteToHz(57.0), 220.0f, 0.001f);
}

TEST(MoreFxEngine, ProcessAllocatesNothing)
{
    for (int channels : {1, 2})
    {
        MoreFxRig rig(48000.0, 512);
        rig.engine.setConfig(everySlotOn());
        rig.engine.setKey(14);
        auto input = busyInput(rig.sampleRate, 2.0, channels);
        // Must come after the rig and the input, whose construction allocates. everySlotOn() is
        // called again while the guard is active, so MoreFxConfig itself must not use the heap
        // either.
        const test::AllocationGuard guard;
        rig.render(input, 0, rig.samples(1.2));
        // Configuration changes between chunks redesign filters, still without allocating.
        auto c = everySlotOn();
        c.dirtToneHz = 3500.0f;
        c.radioBand = 1;
        c.vinylToneHz = 12000.0f;
        c.swellTone = 0.9f;
        c.chopsLofi = 0.1f;
        c.resonateChord = 2;
        rig.engine.setConfig(c);
        rig.engine.setKey(3);
        rig.render(input, rig.samples(1.2), rig.samples(0.8), 200);
        EXPECT_EQ(guard.allocations(), 0u) << channels << " channel(s)";
        // Filters redesigned in the middle of the sound must not run away to infinity or NaN.
        EXPECT_TRUE(test::allFinite(input));
    }
}

} // namespace
} // namespace quorvane

namespace quorvane
{
namespace
{

// Two slots together against two engines in series, each with one of them: the engine must match the series
// in its own fixed order, and the reversed series must sound different.
TEST(MoreFxEngine, FixedSlotOrderIsAudibleWhereSlotsDoNotCommute)
{
    struct Pair
    {
        int first, second;
    };
    // The first slot of a pair is the one the engine runs earlier. The order in the list given to
    // renderWith() has no effect, as it merely sets flags.
    const Pair pairs[] = {{mfxDirt, mfxRadio},
                          {mfxDirt, mfxPan},
                          {mfxRadio, mfxChop},
                          {mfxSweep, mfxPump},
                          {mfxPunch, mfxDirt}};
    // Applied to every render, even where a slot is off, so the renders differ just in which slots
    // run and in what order.
    const auto settings = [](MoreFxConfig& c)
    {
        c.panShape = 2;
        c.chopMode = 1;
        for (int i = 0; i < 16; ++i)
            c.chopLevels[i] = (uint8_t)(i * 6);
        c.dirtType = 3;
    };
    // Takes the audio by value, which keeps the shared input unchanged and lets one result feed
    // the next engine. Each call starts a new rig, so tempo-synced slots see the same beat
    // positions in the series as in the combined render.
    const auto renderWith = [&](const std::vector<int>& slots, juce::AudioBuffer<float> audio)
    {
        MoreFxRig rig;
        MoreFxConfig c;
        settings(c);
        for (int s : slots)
            c.slots[s] = {true, 100};
        rig.engine.setConfig(c);
        rig.render(audio);
        return audio;
    };
    const auto input = busyInput(48000.0, 0.6);
    for (const auto& p : pairs)
    {
        const auto together = renderWith({p.first, p.second}, input);
        const auto inOrder = renderWith({p.second}, renderWith({p.first}, input));
        const auto reversed = renderWith({p.first}, renderWith({p.second}, input));
        for (int ch = 0; ch < 2; ++ch)
        {
            // The limits lie far apart on purpose: the matching order may be off by less than 1e-6
            // at its worst sample, while the reversed one must differ by more than 2e-3 RMS, well
            // beyond rounding.
            EXPECT_LT(test::maxDifference(together, inOrder, ch), 1.0e-6f) << p.first << " then " << p.second;
            EXPECT_GT(test::differenceRms(together, reversed, ch), 2.0e-3f)
                << p.first << " then " << p.second;
        }
    }
}

} // namespace
} // namespace quorvane
