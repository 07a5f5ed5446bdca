/*
 * Checks key detection on synthesised music that runs through the whole processor, not on chroma
 * made by hand. addNote and addSequence mix decaying tones into a mono buffer, and listen plays
 * that buffer in blocks, drains the processor's key feed one hop at a time and records what the
 * detector shows after each hop. The tests then look up the hop at which a decision is due and
 * compare the shown key before, at and after it. Keys are numbered 0 to 11 for major and 12 to 23
 * for minor, counted from C, so C major is 0 and A minor is 12 + 9 = 21.
 */
#include "processor/dsp/KeyDetector.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;
using Chord = std::vector<int>; // MIDI notes struck together

// Notes of four harmonics (1, 1/2, 1/3, 1/4 at 0.1), each decaying as e^(-1.5 t) from its onset.
void addNote(std::vector<float>& out, double rate, double onset, int midi)
{
    // Equal temperament from A = 440 Hz at note 69: note 57 gives 220 Hz and note 60 about 261.6
    // Hz.
    const double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    const size_t start = (size_t)std::llround(onset * rate);
    // Rotating phasors instead of a sine per sample and partial: same tone, a fraction of the time.
    std::complex<double> phase[4], step[4];
    for (int h = 0; h < 4; ++h)
    {
        // A partial at or above half the sample rate would fold back as a wrong pitch, so it gets
        // no amplitude. The phasor starts on the real axis, so its imaginary part, the sine,
        // starts at zero and the onset does not click.
        phase[h] = f * (h + 1) < rate / 2 ? 0.1 / (h + 1) : 0.0;
        step[h] = std::polar(1.0, juce::MathConstants<double>::twoPi * f * (h + 1) / rate);
    }
    // The factor for one sample: after a second of multiplying, the envelope is e^-1.5, about
    // 0.22.
    const double decay = std::exp(-1.5 / rate);
    double envelope = 1.0;
    // A note rings to the end of the buffer and is added to what is there, so notes overlap, and a
    // later passage still carries the tail of the one before it.
    for (size_t i = start; i < out.size(); ++i)
    {
        double v = 0.0;
        for (int h = 0; h < 4; ++h)
        {
            v += phase[h].imag();
            phase[h] *= step[h];
        }
        out[i] += (float)(v * envelope);
        envelope *= decay;
    }
}

// The sequence repeated from `from` to `to` seconds, one element every `step` seconds.
void addSequence(std::vector<float>& out, double rate, const std::vector<Chord>& sequence, double step,
                 double from, double to, int shift = 0)
{
    int index = 0;
    // The small margin keeps a rounding error in the summed steps from adding an extra onset at
    // the end time.
    for (double t = from; t < to - 1e-9; t += step, ++index)
        for (int midi : sequence[(size_t)index % sequence.size()])
            addNote(out, rate, t, midi + shift);
}

// The chords C, F, G and C, each over a low root.
const std::vector<Chord> cMajorCadence{
    {48, 60, 64, 67}, {41, 65, 69, 72}, {43, 67, 71, 74}, {48, 60, 64, 67}};
// A minor, D minor, E major and A minor. The E chord brings in G sharp (68), which C major does
// not have.
const std::vector<Chord> aMinorCadence{
    {45, 69, 72, 76}, {50, 62, 65, 69}, {40, 64, 68, 71}, {45, 69, 72, 76}};
// Up and down without striking the top or bottom note twice, so the repeats join evenly: 14 notes,
// or 3.5 s at a quarter second each.
const std::vector<Chord> cMajorScale{{60}, {62}, {64}, {65}, {67}, {69}, {71},
                                     {72}, {71}, {69}, {67}, {65}, {64}, {62}};
const std::vector<Chord> aHarmonicMinor{{57}, {59}, {60}, {62}, {64}, {65}, {68},
                                        {69}, {68}, {65}, {64}, {62}, {60}, {59}};

struct HopRecord
{
    // -1 until the detector has decided for the first time.
    int key;
    double analysedSeconds;
    // One value for each pitch class, kept so that a test can score rival keys on the data the
    // detector had at that hop.
    std::array<double, 12> chroma;
};

// Plays the mono music through the processor in 512-sample blocks; the editor's key detection runs
// after every block (at most 11.6 ms of audio), as the 16-ms timer does. One record per hop.
std::vector<HopRecord> listen(double rate, const std::vector<float>& music)
{
    ProcessorHarness h(rate, 512);
    auto& p = *h.processor;
    std::vector<HopRecord> hops;
    juce::AudioBuffer<float> block(2, 512);
    for (size_t at = 0; at < music.size(); at += 512)
    {
        // The last block may be shorter than 512 samples.
        const int n = (int)std::min<size_t>(512, music.size() - at);
        block.setSize(2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n(music.data() + at, n, block.getWritePointer(ch));
        h.process(block);
        while (p.getKeyFeed().getNumReady() >= KeyDetectorState::hopSize)
        {
            // One hop at a time, so every decision is seen.
            auto& feed = p.getKeyFeed();
            // The feed is a ring buffer, so a hop may come in two pieces, one at its end and one
            // at its start. Both must be pushed in this order, before finishedRead gives the space
            // back to the writer.
            int s1, n1, s2, n2;
            feed.prepareToRead(KeyDetectorState::hopSize, s1, n1, s2, n2);
            pushKeySamples(p.getKeyDetectorOnMessageThread(), feed.getSamples(), s1, n1);
            pushKeySamples(p.getKeyDetectorOnMessageThread(), feed.getSamples(), s2, n2);
            analyseKeyHop(p.getKeyDetectorOnMessageThread(), feed.getFeedRate());
            feed.finishedRead(n1 + n2);
            hops.push_back({p.getDetectedKey(), p.getKeyDetectorOnMessageThread().analysedSeconds,
                            p.getKeyDetectorOnMessageThread().chroma});
        }
    }
    return hops;
}

// The hop that completes 3.0 s of feed: 17 at 44.1 kHz (11,025 Hz feed), 18 at 48 (12,000), 16 at 96.
int decisionHop(double rate)
{
    // Any rate other than the first two gets 16, so a new rate in the tests needs its own count
    // here.
    return rate == 44100.0 ? 17 : rate == 48000.0 ? 18 : 16;
}

TEST(KeyDetection, MusicGivesItsKeyAtEveryRate)
{
    const struct
    {
        const char* name;
        const std::vector<Chord>* sequence;
        double step;
        int shift;
        int key;
    } cases[] = {
        {"C cadence", &cMajorCadence, 1.0, 0, 0},
        {"A minor cadence", &aMinorCadence, 1.0, 0, 21},
        {"C cadence up a minor third", &cMajorCadence, 1.0, 3, 3},
        {"A minor cadence down three", &aMinorCadence, 1.0, -3, 18},
        {"C major scale", &cMajorScale, 0.25, 0, 0},
        {"A harmonic minor scale", &aHarmonicMinor, 0.25, 0, 21},
        {"C chord struck every second", nullptr, 1.0, 0, 0},
    };
    const std::vector<Chord> heldC{{48, 60, 64, 67}};
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& c : cases)
        {
            std::vector<float> music((size_t)(8.0 * rate));
            addSequence(music, rate, c.sequence != nullptr ? *c.sequence : heldC, c.step, 0.0, 8.0, c.shift);
            const auto hops = listen(rate, music);
            const int first = decisionHop(rate);
            ASSERT_GT((int)hops.size(), first) << c.name;
            // Hops are counted from 1 and stored from 0. At 44.1 kHz the decision is due at hop
            // 17, so indices 0 to 15 must show no key and index 16 the right one.
            for (int i = 0; i < first - 1; ++i)
                ASSERT_EQ(hops[(size_t)i].key, -1) << c.name << " at " << rate << " hop " << i + 1;
            EXPECT_GE(hops[(size_t)first - 1].analysedSeconds, 3.0);
            EXPECT_LT(hops[(size_t)first - 2].analysedSeconds, 3.0);
            EXPECT_EQ(hops[(size_t)first - 1].key, c.key) << c.name << " at " << rate;
            EXPECT_EQ(hops.back().key, c.key) << c.name << " at " << rate;
        }
}

double score(const HopRecord& hop, int key)
{
    // Key 21 is scored on the minor profile with tonic 21 % 12 = 9.
    return keyProfileScore(hop.chroma, key < 12 ? majorKeyProfile : minorKeyProfile, key % 12);
}

TEST(KeyDetection, ANewKeyTakesOverOnlyWhenItClearlyBeatsTheShownOne)
{
    const double rate = 44100.0;
    std::vector<float> music((size_t)(32.0 * rate));
    addSequence(music, rate, cMajorCadence, 1.0, 0.0, 8.0);
    // The last C chords still ring under the first A minor ones, so the lead passes from one key
    // to the other by degrees.
    addSequence(music, rate, aMinorCadence, 1.0, 8.0, 32.0);
    const auto hops = listen(rate, music);
    ASSERT_EQ(hops[(size_t)decisionHop(rate) - 1].key, 0);

    bool aMinorLedWhileCStayed = false;
    int previous = 0;
    bool switched = false;
    for (size_t i = (size_t)decisionHop(rate); i < hops.size(); ++i)
    {
        // How far A minor is ahead of C major. The shown key must give way in the same hop in
        // which this passes 0.04, and must stay for a smaller lead.
        const double lead = score(hops[i], 21) - score(hops[i], 0);
        if (previous == 0)
        {
            if (lead > 0.04)
            {
                EXPECT_EQ(hops[i].key, 21) << "hop " << i + 1;
                switched = true;
            }
            else
            {
                EXPECT_EQ(hops[i].key, 0) << "hop " << i + 1;
                aMinorLedWhileCStayed |= lead > 0.0;
            }
        }
        previous = hops[i].key;
    }
    // Without a hop where A minor leads by too little, the margin would not have been put to the
    // test.
    EXPECT_TRUE(aMinorLedWhileCStayed);
    EXPECT_TRUE(switched);
    EXPECT_EQ(hops.back().key, 21);
}

TEST(KeyDetection, AfterSilenceANewKeyIsDecidedFromFreshFeed)
{
    const double rate = 44100.0;
    std::vector<float> music((size_t)(26.0 * rate));
    addSequence(music, rate, cMajorCadence, 1.0, 0.0, 8.0);
    // Notes ring on into the silence; cut them so 14..26 s holds only the new material.
    std::fill(music.begin() + (ptrdiff_t)(8.0 * rate), music.begin() + (ptrdiff_t)(14.0 * rate), 0.0f);
    // Built in its own buffer and copied over, because adding it to the first would leave the
    // ringing C notes underneath.
    std::vector<float> minor((size_t)(26.0 * rate));
    addSequence(minor, rate, aMinorCadence, 1.0, 14.0, 26.0);
    for (size_t i = (size_t)(14.0 * rate); i < music.size(); ++i)
        music[i] = minor[i];

    const auto hops = listen(rate, music);
    // Find where the new accumulation starts and where it reaches 3 s.
    size_t reset = 0;
    // The analysed time falls when the detector starts over. The loop keeps the last such fall.
    for (size_t i = 1; i < hops.size(); ++i)
        if (hops[i].analysedSeconds < hops[i - 1].analysedSeconds)
            reset = i;
    ASSERT_GT(reset, 0u);
    size_t decision = reset;
    while (decision < hops.size() && hops[decision].analysedSeconds < 3.0)
        ++decision;
    ASSERT_LT(decision, hops.size());
    // The old key stays on show through the silence and while the new 3 s build up.
    for (size_t i = (size_t)decisionHop(rate) - 1; i < decision; ++i)
        ASSERT_EQ(hops[i].key, 0) << "hop " << i + 1;
    EXPECT_EQ(hops[decision].key, 21);
    EXPECT_EQ(hops.back().key, 21);
}

} // namespace
} // namespace quorvane
