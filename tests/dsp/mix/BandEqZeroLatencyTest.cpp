/*
 * Measures the equaliser with sine tones and compares the gain with two calculated curves: the
 * product of the digital section responses, and the analog response from bandResponseDb. Rows from
 * bandRows become EqBand values through makeBand; designedResponse evaluates their sections
 * directly, while renderedGainDb sends audio through an EqRig. The remaining tests check section
 * lists against fixed numbers, then fading, solo, auto gain, NaN input and the dynamic gain law. A
 * rig processes its buffer in place, so tests that compare with the input keep a copy from before
 * the render.
 */
#include "EqRig.h"
#include "mix/dsp/AnalogSection.h"
#include "mix/dsp/RackTables.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace quorvane::mix
{
namespace
{

using test::EqRig;
using test::gainDb;
constexpr double pi = juce::MathConstants<double>::pi;

// Rows are filled by position, so the order label, type, frequency, gain, Q, slope, model must
// stay as it is; swapping two numeric members would still compile and change the meaning of the
// rows.
struct BandCase
{
    const char* label;
    int type;
    float hz, gain, q;
    int slope, model;
};

std::vector<BandCase> bandRows()
{
    std::vector<BandCase> rows = {
        {"bell clean", bell, 1000, 6, 1, 1, eqClean},
        {"bell tube", bell, 1000, 6, 1, 1, eqTube},
        {"bell console", bell, 1000, 6, 1, 1, eqConsole},
        {"bell punch", bell, 1000, 6, 1, 1, eqPunch},
        {"bell deep narrow", bell, 3000, -12, 4, 1, eqClean},
        {"bell wide punch", bell, 300, 18, 0.5f, 1, eqPunch},
        {"low shelf", lowShelf, 200, 6, 1, 1, eqClean},
        {"low shelf tube", lowShelf, 200, 6, 1, 1, eqTube},
        {"low shelf console cut", lowShelf, 200, -9, 1, 1, eqConsole},
        {"high shelf", highShelf, 5000, 6, 1, 1, eqClean},
        {"high shelf tube", highShelf, 5000, 6, 1, 1, eqTube},
        {"high shelf punch cut", highShelf, 5000, -6, 1, 1, eqPunch},
        {"notch", notch, 1000, 0, 1, 1, eqClean},
        {"band pass", bandPass, 2000, 0, 2, 1, eqClean},
        {"tilt", tilt, 1000, 6, 1, 1, eqClean},
        {"all pass", allPass, 1000, 0, 1, 1, eqClean},
        {"flat tilt", flatTilt, 1000, 10, 1, 1, eqClean},
        {"high cut above 0.3 pi", highCut, 18000, 0, 1, 1, eqClean},
    };
    // Slope is an index here, not decibels per octave. Running to numSlopes means that a slope
    // added to the table is covered without a new row.
    for (int slope = 0; slope < numSlopes; ++slope)
    {
        rows.push_back({"low cut", lowCut, 300, 0, 1, slope, eqClean});
        rows.push_back({"high cut", highCut, 3000, 0, 1, slope, eqClean});
    }
    return rows;
}

// The model is not part of a band, so row.model is not carried over: callers set it in EqSettings
// or pass it to the response functions. Fields not assigned here, such as stereo and dynamic, keep
// the defaults of EqBand.
EqBand makeBand(const BandCase& c)
{
    EqBand b;
    b.on = true;
    b.type = c.type;
    b.freqHz = c.hz;
    b.gainDb = c.gain;
    b.q = c.q;
    b.slope = c.slope;
    return b;
}

// The digital response of the band as the equaliser designs it, with the TUBE stage's DC blocker.
std::complex<double> designedResponse(const EqBand& band, int model, double rate, double hz)
{
    // The 100.0 matches the one analogDb passes to bandResponseDb, so both curves scale the band's
    // gain alike. Change them together.
    const auto list = bandSections(band, model, rate, band.freqHz, band.q, scaledBandGain(band, 100.0));
    // Angle per sample: 1000 Hz at 48000 gives 2 pi / 48, about 0.131, and half the rate gives pi.
    const double w = 2.0 * pi * hz / rate;
    std::complex<double> h = 1.0;
    for (int i = 0; i < list.count; ++i)
    {
        // Sections run in series, so their complex responses multiply. The ratio starts at 1 for
        // each of them and is not read afterwards.
        float ratio = 1.0f;
        h *= sectionBiquad(list.sections[(size_t)i], ratio).response(w);
    }
    if (model == eqTube)
    {
        // A zero at DC with a pole at 0.9995. At 96 kHz this takes about 0.023 dB off the 100 Hz
        // point of the tube low shelf, more than the 0.02 dB tolerance, so the product has to
        // include it.
        const auto z1 = std::polar(1.0, -w);
        h *= (1.0 - z1) / (1.0 - 0.9995 * z1);
    }
    return h;
}

double analogDb(const EqBand& band, int model, double rate, double hz)
{
    return bandResponseDb(band, model, 100.0, rate, hz);
}

// Skips the first 0.4 s so that the filters' start-up has died away, then measures 0.2 s: 19200
// and 9600 samples at 48 kHz. The result is relative to the left input whatever channel is read,
// because with leftOnly the right input is silent and could not serve as a reference.
double renderedGainDb(double rate, const EqSettings& settings, double hz, int channel, bool leftOnly)
{
    EqRig rig(rate);
    rig.settings = settings;
    const int settle = (int)(0.4 * rate), measure = (int)(0.2 * rate);
    juce::AudioBuffer<float> in(2, settle + measure), out;
    test::fillSine(in, hz, rate, 0.01f);
    if (leftOnly)
        in.clear(1, 0, in.getNumSamples());
    // The channel is cleared before this copy, so the rig hears the same left-only signal that the
    // reference is taken from. The copy also gives out its size.
    out.makeCopyOf(in);
    rig.render(out);
    const double reference = test::toneAmplitude(in, 0, hz, rate, settle, measure);
    return gainDb(test::toneAmplitude(out, channel, hz, rate, settle, measure), reference);
}

// The parameter is the sample rate in hertz.
class ZeroLatencyBands : public testing::TestWithParam<double>
{
};

// Every band type, slope and model: the rendered gain is the designed biquads' response.
TEST_P(ZeroLatencyBands, RenderedGainIsTheDesignedBiquadsResponse)
{
    const double rate = GetParam();
    for (const auto& row : bandRows())
    {
        const EqBand band = makeBand(row);
        EqSettings s;
        s.model = row.model;
        s.bands[5] = band;
        for (double factor : {0.5, 0.8, 1.0, 1.25, 2.0})
        {
            const double hz = row.hz * factor;
            // Drops points too near half the rate, such as 18000 * 2 = 36000 Hz at 44.1 kHz. No
            // present row reaches the 30 Hz floor: the lowest point is 200 * 0.5 = 100 Hz.
            if (hz > 0.45 * rate || hz < 30.0)
                continue;
            const double expected = 20.0 * std::log10(std::abs(designedResponse(band, row.model, rate, hz)));
            // At a notch's centre or far down a cut the expected value heads for minus infinity,
            // where a tolerance of 0.02 dB on a measured tone means nothing.
            if (expected < -40.0)
                continue;
            SCOPED_TRACE(testing::Message() << row.label << " slope " << row.slope << " at " << hz << " Hz");
            EXPECT_NEAR(renderedGainDb(rate, s, hz, 0, false), expected, 0.02);
        }
    }
}

// The matched designs follow the analog prototype within 1 dB up to 0.4 of the rate.
TEST_P(ZeroLatencyBands, DesignsStayWithinOneDecibelOfTheAnalogPrototype)
{
    const double rate = GetParam();
    for (const auto& row : bandRows())
    {
        // The second condition matters at 96 kHz: 18000 Hz is below a quarter of the rate, yet its
        // angle is 0.375 pi, past the 0.3 pi limit for high cuts here. At the two lower rates the
        // first condition already drops that row.
        if (row.hz > rate / 4.0 || (row.type == highCut && 2.0 * pi * row.hz / rate > 0.3 * pi))
            continue;
        const EqBand band = makeBand(row);
        for (int j = 0; j <= 60; ++j)
        {
            // 61 points evenly spaced in log frequency, from 20 Hz at j = 0 to 0.4 of the rate at
            // j = 60, which is 19200 Hz at 48 kHz.
            const double hz = 20.0 * std::pow(0.4 * rate / 20.0, j / 60.0);
            // Both curves are floored at -40 dB, so two values below that compare as equal and the
            // exact depth of a null does not count. The model is eqClean whatever the row says; a
            // row adds its type, slope, gain and Q.
            const double designed =
                std::max(20.0 * std::log10(std::abs(designedResponse(band, eqClean, rate, hz))), -40.0);
            const double analog = std::max(analogDb(band, eqClean, rate, hz), -40.0);
            // Deep in a cut's stop band near the top the matched low-pass drifts a little further.
            const double tolerance = analog > -30.0 ? 1.0 : 1.5;
            EXPECT_NEAR(designed, analog, tolerance)
                << row.label << " slope " << row.slope << " at " << hz << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ZeroLatencyBands, testing::Values(44100.0, 48000.0, 96000.0));

// Stereo modes on a left-only and a centred input: each channel gets its share of the band.
TEST(ZeroLatencyStereo, EachModeFiltersItsViewOfTheSignal)
{
    // The tone sits on the bell's centre, where 9 dB makes h about 2.82. Left only through the mid
    // band then gives (2.82 + 1) / 2 = 1.91 on the left, 5.6 dB, and 0.91 on the right, -0.8 dB.
    const double rate = 48000.0, hz = 1000.0;
    EqBand band = makeBand({"bell", bell, 1000, 9, 2, 1, eqClean});
    const auto h = designedResponse(band, eqClean, rate, hz);
    const std::complex<double> one = 1.0;
    struct ModeCase
    {
        int stereo;
        bool leftOnly;
        std::complex<double> left, right; // output per unit of left input
    };
    // With left = 1 and right = 0, mid and side are both one half. Filtering mid gives left h/2 +
    // 1/2 and right h/2 - 1/2; filtering side changes the sign on the right. A centred input has
    // no side, so the side band leaves it alone.
    const ModeCase cases[] = {
        {stereoBoth, true, h, 0.0},
        {stereoLeft, true, h, 0.0},
        {stereoRight, true, one, 0.0},
        {stereoMid, true, (h + one) / 2.0, (h - one) / 2.0},
        {stereoSide, true, (h + one) / 2.0, (one - h) / 2.0},
        {stereoBoth, false, h, h},
        {stereoLeft, false, h, one},
        {stereoRight, false, one, h},
        {stereoMid, false, h, h},
        {stereoSide, false, one, one},
    };
    for (const auto& c : cases)
    {
        EqSettings s;
        s.model = eqClean;
        band.stereo = c.stereo;
        s.bands[0] = band;
        SCOPED_TRACE(testing::Message()
                     << stereoModeName(c.stereo) << (c.leftOnly ? " left only" : " centred"));
        EXPECT_NEAR(renderedGainDb(rate, s, hz, 0, c.leftOnly), 20.0 * std::log10(std::abs(c.left)), 0.02);
        // An expected output of zero has no decibel value, so those cases compare the left channel
        // alone.
        if (std::abs(c.right) > 1e-3)
        {
            EXPECT_NEAR(renderedGainDb(rate, s, hz, 1, c.leftOnly), 20.0 * std::log10(std::abs(c.right)),
                        0.02);
        }
    }
}

TEST(BandSections, ModelsShapeBellsAndShelves)
{
    EqBand bellBand = makeBand({"bell", bell, 1000, 6, 1, 1, eqClean});
    EXPECT_NEAR(analogDb(bellBand, eqClean, 48000, 1000), 6.0, 1e-9);
    // From a Q of 1 at 6 dB the punch model makes a narrower bell, 1.14, and the tube model a
    // broader one, 0.6.
    EXPECT_NEAR(bandSections(bellBand, eqPunch, 48000, 1000, 1, 6).sections[0].q, 1.14, 1e-12);
    EXPECT_NEAR(bandSections(bellBand, eqTube, 48000, 1000, 1, 6).sections[0].q, 0.6, 1e-12);

    EqBand shelf = makeBand({"shelf", lowShelf, 200, 6, 1, 1, eqClean});
    // A tube low shelf that boosts gets a second section, here a 2.52 dB dip at 580 Hz: 0.42 of
    // the 6 dB boost, at 2.9 times the shelf frequency. The same shelf cutting by 6 dB keeps one
    // section.
    const auto tubeBoost = bandSections(shelf, eqTube, 48000, 200, 1, 6);
    // Has to stop the test on failure, since the next lines index the second section.
    ASSERT_EQ(tubeBoost.count, 2);
    EXPECT_EQ(tubeBoost.sections[1].kind, 2);
    EXPECT_NEAR(tubeBoost.sections[1].w0, 2.0 * pi * 580.0 / 48000, 1e-12);
    // The field a holds the square root of the linear gain, hence 40 rather than 20 in front of
    // the logarithm; -2.52 dB is a = 0.865.
    EXPECT_NEAR(40.0 * std::log10(tubeBoost.sections[1].a), -2.52, 1e-9);
    EXPECT_EQ(bandSections(shelf, eqTube, 48000, 200, 1, -6).count, 1);

    EqBand brick = makeBand({"brick", lowCut, 100, 0, 2, 8, eqClean});
    const auto cut = bandSections(brick, eqClean, 48000, 100, 2, 0);
    ASSERT_EQ(cut.count, 12);
    // 0.50107 is 1 / (2 cos(pi / 48)), the lowest Q in a 24th-order Butterworth filter built from
    // twelve second-order sections. The band's own Q of 2 multiplies it.
    EXPECT_NEAR(cut.sections[0].q, 0.50107 * 2.0, 1e-4);

    EqBand flat = makeBand({"flat", flatTilt, 1000, 10, 1, 1, eqClean});
    EXPECT_NEAR(analogDb(flat, eqClean, 48000, 1000), 0.0, 1e-9);
    // A gain of 10 tilts by 2 dB over the octave from 400 to 800 Hz, while the centre at 1000 Hz
    // stays at 0 dB.
    EXPECT_NEAR(analogDb(flat, eqClean, 48000, 800) - analogDb(flat, eqClean, 48000, 400), 2.0, 0.1);

    EqBand outside = bellBand;
    outside.type = 10;
    // A type with no design yields an empty list. designedResponse would multiply nothing and
    // return 1, a band that passes the signal.
    EXPECT_EQ(bandSections(outside, eqClean, 48000, 1000, 1, 6).count, 0);
}

TEST(BandSections, BilinearHighCutIsSilentAtNyquist)
{
    EqBand band = makeBand({"hc", highCut, 18000, 0, 1, 1, eqClean});
    // 18000 Hz at 44.1 kHz is about 0.82 pi. The bilinear transform maps infinite analog frequency
    // to half the rate, so a low-pass has its zeros exactly there.
    EXPECT_NEAR(std::abs(designedResponse(band, eqClean, 44100, 22050)), 0.0, 1e-9);
}

TEST(ZeroLatencyBehaviour, SwitchedOffBellFadesOutAndThenCostsNothing)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.bands[2] = makeBand({"bell", bell, 1000, 12, 1, 1, eqClean});
    juce::AudioBuffer<float> buffer(2, 48000);
    test::fillSine(buffer, 1000, 48000, 0.01f);
    rig.render(buffer, 0, 4800);
    rig.settings.bands[2].on = false;
    juce::AudioBuffer<float> copy;
    // Taken after the first 100 ms were rendered: from sample 4800 on it still holds raw input,
    // which is the reference for everything after the band is switched off.
    copy.makeCopyOf(buffer);
    rig.render(buffer, 4800, 48000 - 4800);
    // 30 ms in, about a third of the boost is left; after 0.25 s the band is gone: output = input.
    const double at30ms = gainDb(test::toneAmplitude(buffer, 0, 1000, 48000, 4800 + 1200, 480),
                                 test::toneAmplitude(copy, 0, 1000, 48000, 4800 + 1200, 480));
    // The 480-sample window starts 25 ms after the switch and is centred on 30 ms. A third of 12
    // dB is 4 dB, inside these bounds.
    EXPECT_GT(at30ms, 2.5);
    EXPECT_LT(at30ms, 6.5);
    // Exact equality asks for more than a flat response: after the fade the samples must not be
    // changed even by rounding.
    for (int i = 4800 + 12000; i < 48000; ++i)
        ASSERT_EQ(buffer.getSample(0, i), copy.getSample(0, i)) << i;
}

TEST(ZeroLatencyBehaviour, SoloPlaysTheBandPassedInputOnlyWhileThatBandIsOn)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.outputDb = -6.0f;
    rig.settings.bands[0] = makeBand({"bell", bell, 200, 12, 1, 1, eqClean});
    rig.settings.bands[2] = makeBand({"bell", bell, 4000, 0, 1, 1, eqClean});
    rig.settings.bands[2].on = false;
    rig.settings.soloBand = 2;
    const auto measure = [&rig](double hz)
    {
        // Clears what the previous tone left in the filters. The lambda holds the rig by
        // reference, so settings changed between calls take effect in the next one.
        rig.eq->reset();
        juce::AudioBuffer<float> in(2, 24000), out;
        test::fillSine(in, hz, 48000, 0.01f);
        out.makeCopyOf(in);
        rig.render(out);
        return gainDb(test::toneAmplitude(out, 0, hz, 48000, 12000, 12000),
                      test::toneAmplitude(in, 0, hz, 48000, 12000, 12000));
    };
    EXPECT_NEAR(measure(200), 12.0 - 6.0, 0.3); // no solo while band 3 is off
    rig.settings.bands[2].on = true;
    EXPECT_NEAR(measure(4000), -6.0, 0.05); // the band pass at its centre, output gain applied
    // Two decades of margin are not needed: a Q 1 band pass at 4000 Hz leaves about a twentieth at
    // 200 Hz, -26 dB, which with the output gain is near -32 dB.
    EXPECT_LT(measure(200), -6.0 - 20.0);   // band 1's boost is not heard
}

TEST(ZeroLatencyBehaviour, AutoGainNeverTakesMoreThanTwelveDecibels)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    rig.settings.autoGain = true;
    // 24 dB at a Q of 0.2 lifts a very wide range, enough to push the compensation onto its limit,
    // so the published value is compared with exactly -12.
    rig.settings.bands[0] = makeBand({"broad", bell, 1000, 24, 0.2f, 1, eqClean});
    juce::AudioBuffer<float> buffer(2, 4800);
    rig.render(buffer);
    EXPECT_FLOAT_EQ(rig.eq->autoGainDb.load(), -12.0f);
}

// With a band sounding and with none (where CLEAN passes the audio by its own short way).
TEST(ZeroLatencyBehaviour, NonFiniteInputSilencesOnlyItsSamples)
{
    for (const bool withBand : {true, false})
    {
        EqRig rig(48000);
        rig.settings.model = eqClean;
        if (withBand)
            rig.settings.bands[0] = makeBand({"bell", bell, 1000, 6, 1, 1, eqClean});
        juce::AudioBuffer<float> buffer(2, 9600), in;
        test::fillSine(buffer, 440, 48000, 0.1f);
        buffer.setSample(0, 4000, std::numeric_limits<float>::quiet_NaN());
        in.makeCopyOf(buffer);
        rig.render(buffer);
        EXPECT_EQ(buffer.getSample(0, 4000), 0.0f) << withBand;
        EXPECT_TRUE(test::allFinite(buffer)) << withBand;
        // A NaN that entered a recursive filter would stay in its state. The tail must therefore
        // be audible again: the 0.1 sine has an RMS of about 0.071.
        EXPECT_GT(test::rms(buffer, 0, 6000, 3600), 0.05f) << withBand;
        // The loop body runs only without a band. Sample 4000 is left out because a NaN never
        // equals anything.
        for (int i = 0; i < buffer.getNumSamples() && !withBand; ++i)
        {
            if (i != 4000)
            {
                ASSERT_EQ(buffer.getSample(0, i), in.getSample(0, i)) << i;
            }
        }
    }
}

// Level is the envelope in dB, expected the resulting gain in dB.
struct DynCase
{
    double level, expected;
};

// The dynamic law: nothing below the knee, a soft knee over 6 dB, three quarters of the excess above,
// limited by the range.
TEST(DynamicBands, GainFollowsTheKneeAndStopsAtTheRange)
{
    EqBandState st;
    st.band.on = true;
    st.band.dynamic = true;
    st.band.thresholdDb = -30.0f;
    st.band.rangeDb = -6.0f;
    // At -28 the level is 2 dB over the threshold, inside the knee: 0.75 * (2 + 3)^2 / 12 =
    // 1.5625. At -25 it is above the knee: 0.75 * 5 = 3.75. At -10 the law asks for 15 dB and the
    // range stops it at 6.
    const DynCase cases[] = {{-40, 0}, {-33.5, 0}, {-28, -1.5625}, {-30, -0.5625}, {-25, -3.75}, {-10, -6}};
    for (const auto& c : cases)
    {
        st.envelope = (float)std::pow(10.0, c.level / 20.0);
        EXPECT_NEAR(dynamicGainDb(st), c.expected, 1e-3) << c.level;
    }
    // A positive range turns the same amount into a boost. At an envelope of 1 the excess is 30
    // dB, so the gain rests on the limit of 4.
    st.band.rangeDb = 4.0f;
    st.envelope = (float)std::pow(10.0, -28.0 / 20.0);
    EXPECT_NEAR(dynamicGainDb(st), 1.5625, 1e-3);
    st.envelope = 1.0f;
    EXPECT_NEAR(dynamicGainDb(st), 4.0, 1e-6);
    // A notch has no gain to move, so the result is 0 even at full level.
    st.band.type = notch;
    EXPECT_EQ(dynamicGainDb(st), 0.0f);
}

// The shortcut past the range's saturation point gives the law's bits at every envelope, the steps next to
// that point included, and follows a threshold or range that changes.
TEST(DynamicBands, GainWithoutTheLogarithmKeepsTheLawsBits)
{
    // One state serves all twelve pairs of threshold and range, so a value remembered from the
    // previous pair would show up as a mismatch.
    EqBandState st;
    st.band.on = true;
    st.band.dynamic = true;
    for (const float threshold : {-60.0f, -30.0f, -6.0f})
        for (const float range : {-12.0f, -1.0f, 0.5f, 6.0f})
        {
            st.band.thresholdDb = threshold;
            st.band.rangeDb = range;
            // Where the law reaches the range: 8 dB above the threshold for a range of 6. For a
            // range of 1 the quotient is 1.33, inside the knee, and the maximum moves the point to
            // the knee's top at 3 dB.
            const double edge = threshold + std::max(3.0, std::abs((double)range) / 0.75);
            for (double db = edge - 1.0; db < edge + 1.0; db += 0.00137)
            {
                st.envelope = (float)std::pow(10.0, db / 20.0);
                // Each level is tried with its next two larger floats as well, so a comparison
                // that is off by one representable value is caught.
                for (int step = 0; step < 3; ++step, st.envelope = std::nextafter(st.envelope, 2.0f))
                    ASSERT_EQ(currentDynamicGainDb(st), dynamicGainDb(st))
                        << threshold << " " << range << " " << db;
            }
        }
}

TEST(DynamicBands, ALoudBandIsCutByItsRange)
{
    EqRig rig(48000);
    rig.settings.model = eqClean;
    // The static gain is 0, so the whole measured cut is dynamic. A 0.5 sine peaks at -6 dB, 24 dB
    // over the threshold; three quarters of that is 18, held to 6 by the range.
    EqBand b = makeBand({"dyn", bell, 1000, 0, 1, 1, eqClean});
    b.dynamic = true;
    b.thresholdDb = -30.0f;
    b.rangeDb = -6.0f;
    rig.settings.bands[4] = b;
    juce::AudioBuffer<float> loud(2, 48000), in;
    test::fillSine(loud, 1000, 48000, 0.5f);
    in.makeCopyOf(loud);
    rig.render(loud);
    EXPECT_NEAR(rig.eq->dynGainDb[4].load(), -6.0f, 1e-4);
    EXPECT_NEAR(gainDb(test::toneAmplitude(loud, 0, 1000, 48000, 24000, 24000),
                       test::toneAmplitude(in, 0, 1000, 48000, 24000, 24000)),
                -6.0, 0.05);
}

} // namespace
} // namespace quorvane::mix
