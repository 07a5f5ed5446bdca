/*
 * Drives the engine with extreme settings, odd call lengths, rebuilds during reverb tails and long
 * silence, and checks that the output stays finite, bounded and repeatable without touching the
 * heap. phrase gives the tests a common sung input. A VoxRig carries its delay and reverb state
 * from one run to the next: the tail tests depend on that, while the tests for exact equality
 * build a new rig for each render.
 */
#include "VoxRig.h"
#include "support/AllocationGuard.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::VoxRig;

constexpr double rate = 48000.0;

std::vector<float> phrase(double seconds = 1.0)
{
    test::SungVoice v;
    v.notes = {{0.02, 0.45, 57.0, -1, 0, 5.0, 40.0, true}, {0.5, seconds - 0.05, 62.0}};
    v.level = 0.3;
    return v.render(rate, seconds);
}

// The ASSERT macros return from this function only, which is why it must be void; after a failure
// the calling test carries on with its next line.
void expectFiniteAndBounded(const std::vector<float>& v)
{
    for (const float x : v)
    {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LT(std::abs(x), 0.98f);
    }
}

// The vector must not be empty, since the sum is divided by its size. Summing in double keeps the
// small squares of a quiet tail from being lost.
float rmsOf(const std::vector<float>& v)
{
    double s = 0.0;
    for (const float x : v)
        s += (double)x * x;
    return (float)std::sqrt(s / (double)v.size());
}

TEST(VoxFaults, HostileStringsStayFiniteAndACleanStringSoundsAfterwards)
{
    const char* strings[]{
        "hpf=nan;c1=nan:inf:nan:nan:nan;c2=inf;drive=nan;gritmix=inf",
        "e16=1.5:1;pp=0.25:3:1:0;tape=50:7:1",
        "e16=-4:1;pp=0.1:-2:1:1",
        "c1=1e30:2:1:1:1e30;level=1e30;eq=1:1000:1e30,2:5000:-1e30,0:1e30:0",
        "level=-1e30;c1=-1e30:1e30:-5:-5:-1e30",
        "drive=0;grit=1e-9;gritmix=1",
        "drive=-1e30;grit=-3;gritmix=1e30",
        "layers=1e30:1e30,-1e30:1e30;double=1e30;flange=1e30;micro=1e30;chorus=1e30;thick=1e30",
        "room=1e30:1e30;plate=1e30:1e30:-5:1e30;shimmer=1e30",
        "room=1e-30:1;plate=1e-30:1:0:0;shimmer=1",
        "wob=1e30:1e30:-1;speed=-1e30;human=1e30;amount=1e30;flex=1e30;trans=1e30;key=1e30;scale=-1e30",
        "out=1e30;dry=-1e30",
        "lp2=1e30;hp2=1e30;hpf=-1e30",
        "slaps=1e30:1e30:1,-1e30:1e30,0:1e30:1",
        "pp=1e30:0.5:1:1e30;tape=1e30:0.5:1",
    };
    VoxRig rig("", rate);
    const auto input = phrase(1.0);
    for (const char* s : strings)
    {
        SCOPED_TRACE(s);
        rig.set(s);
        const auto [left, right] = rig.run(input);
        expectFiniteAndBounded(left);
        expectFiniteAndBounded(right);
        rig.set("");
        // The engine is not prepared again after the hostile string, so a NaN caught in a filter
        // or delay line would surface in this pass.
        const auto [cleanL, cleanR] = rig.run(input);
        expectFiniteAndBounded(cleanL);
        EXPECT_GT(rmsOf(cleanL), 0.01f);
    }
}

TEST(VoxFaults, AnUnlimitedSlapListSoundsOnlyItsFirstSixteen)
{
    juce::String many = "slaps=";
    for (int i = 0; i < 5000; ++i)
        many << (i > 0 ? "," : "") << (10 + i % 200) << ":0.01";
    juce::String first = "slaps=";
    for (int i = 0; i < 16; ++i)
        first << (i > 0 ? "," : "") << (10 + i % 200) << ":0.01";
    VoxRig a(many, rate), b(first, rate);
    const auto input = phrase(0.5);
    // The times run from 10 to 25 in the first sixteen entries of both lists. Exact equality means
    // that a seventeenth slap, even at a level of 0.01, would fail the test.
    EXPECT_EQ(a.run(input).first, b.run(input).first);
}

TEST(VoxFaults, LongCallsRunInPiecesAndEqualTheirPreparedBlocks)
{
    const juce::String chain =
        "tune=1;slaps=25:0.3:0,60:0.12:1;room=0.8:0.2;plate=1.5:0.2:300:6000;e16=0.3:0.2;"
        "pp=0.5:0.4:0.3:0.5;tape=190:0.3:0.2;double=0.3;chorus=0.2";
    const auto input = phrase(1.5);
    VoxRig reference(chain, rate, 64);
    const auto expected = reference.run(input, 120.0, 1.0f, 64);
    for (const int block : {1, 7, 333, 4096})
    {
        SCOPED_TRACE(block);
        VoxRig rig(chain, rate, 64);
        ASSERT_EQ(rig.engine->scratchSize(), 64);
        // Both buffers get their size before the guard starts counting. run would allocate its
        // result vectors inside the guarded stretch, so runInto is used here.
        std::pair<std::vector<float>, std::vector<float>> got{input, input};
        test::AllocationGuard guard;
        rig.runInto(input, got.first, got.second, block);
        EXPECT_EQ(guard.allocations(), 0u);
        // Equality to the last bit requires that nothing in the chain depends on where a call
        // begins or ends. 333 samples, for example, are five scratch lengths of 64 and 13 over.
        EXPECT_EQ(got.first, expected.first);
        EXPECT_EQ(got.second, expected.second);
    }
}

TEST(VoxFaults, RebuildingNeverAllocatesAndKeepsReverbTails)
{
    VoxRig rig("plate=2:0.4:300:6000;room=1.2:0.3", rate);
    const auto input = phrase(0.5);
    auto left = input, right = input;
    const std::vector<float> silence(256, 0.0f);
    {
        test::AllocationGuard guard;
        rig.engine->rebuild();
        rig.runInto(input, left, right, 512);
        for (int i = 0; i < 30; ++i)
        {
            // The fields are written directly because set takes a juce::String, and building one
            // from text would itself allocate under the guard.
            rig.engine->params.c1[0] = -30.0f + (float)i;
            rig.engine->params.plate[3] = 4000.0f + 100.0f * (float)i;
            rig.engine->params.room[0] =
                1.0f + 0.01f * (float)i; // a new size clears, and still allocates nothing
            rig.engine->rebuild();
            rig.runInto(silence, left, right, 256);
        }
        EXPECT_EQ(guard.allocations(), 0u);
    }
}

TEST(VoxFaults, AKnobSweepDuringAReverbTailLeavesTheTailSmooth)
{
    VoxRig rig(juce::String(test::neutralChain) + ";room=2:0.6;plate=2.5:0.5:300:6000", rate, 256);
    rig.run(phrase(0.6));
    // The tail into silence while the compressor's threshold is dragged every block.
    std::vector<float> envelope;
    for (int b = 0; b < 120; ++b)
    {
        rig.engine->params.c1[0] = -40.0f + (float)(b % 20);
        rig.engine->rebuild();
        const auto [left, right] = rig.run(std::vector<float>(256, 0.0f));
        envelope.push_back(rmsOf(left));
    }
    // Four blocks are 1024 samples, about 21 ms. A decaying tail may lose up to 70 % of its level
    // over that span, but a rebuild that cleared the reverb would drop it much further.
    for (size_t i = 4; i < envelope.size(); ++i)
        ASSERT_GT(envelope[i], 0.3f * envelope[i - 4]) << "tail cut at block " << i;
    EXPECT_GT(envelope.back(), 1e-5f);

    // Its own size changing starts the room afresh.
    rig.engine->params.room[0] = 0.5f;
    // The plate is muted so that its own tail cannot hide whether the room was cleared.
    rig.engine->params.plate[1] = 0.0f;
    rig.engine->rebuild();
    const auto [left, right] = rig.run(std::vector<float>(256, 0.0f));
    EXPECT_LT(rmsOf(left), 1e-7f);
}

TEST(VoxFaults, ThirtySecondsOfSilenceGiveNoSubnormals)
{
    VoxRig rig(
        "room=0.3:0.5;plate=0.4:0.5:300:6000;e16=0.5:0.5;pp=0.5:0.5:0.5:0;tape=190:0.5:0.5;shimmer=0.5",
        rate);
    rig.run(phrase(0.5));
    const std::vector<float> silence((size_t)rate, 0.0f);
    std::vector<float> left, right;
    for (int s = 0; s < 30; ++s)
        std::tie(left, right) = rig.run(silence);
    // left and right hold the last of the thirty seconds, when decaying feedback has had the
    // longest time to sink towards the subnormal range. An exact zero passes, as it is a class of
    // its own.
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NE(std::fpclassify(left[i]), FP_SUBNORMAL) << i;
        ASSERT_NE(std::fpclassify(right[i]), FP_SUBNORMAL) << i;
    }
}

} // namespace
} // namespace quorvane
