/*
 * Measures the average spectrum of a song and of a track, and turns the difference into EQ bands.
 * Frames go through addFramePower into one power sum per FFT bin, bandLevelsDb reduces the sums to
 * levels on a logarithmic grid, and fitMatchBands fits bands to two such sets of levels.
 * EqMatcher's thread does the first step for the song file and writes state last, so a reader that
 * sees 2 also sees the finished songPower and songRate.
 */
#include "EqMatcher.h"

#include "mix/dsp/AnalogSection.h"
#include "mix/dsp/RackTables.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace quorvane::mix
{

// Neighbouring points are a constant ratio apart, 720^(1/119) or about 1.057, which gives roughly
// 12.5 points per octave.
double matchGridHz(int point) noexcept
{
    return 25.0 * std::pow(720.0, point / 119.0);
}

bool addFramePower(float* frame, std::vector<double>& power)
{
    double energy = 0.0;
    for (int k = 0; k < matchFrameSize; ++k)
        energy += (double)frame[k] * frame[k];
    // The gate is a mean square of 1e-6, an RMS of 0.001 or -60 dB. It is tested before the
    // window, which would lower the energy.
    if (energy / matchFrameSize < 1e-6)
        return false;
    for (int j = 0; j < matchFrameSize; ++j)
        frame[j] *= (float)(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * j / matchFrameSize));
    // Order 13 is 2^13 = 8192 points, so it must change together with matchFrameSize. The
    // transform works in place and needs the array twice that long.
    juce::dsp::FFT fft(13);
    fft.performFrequencyOnlyForwardTransform(frame);
    // A vector of the wrong size, such as an empty one on the first frame, starts again from
    // zeros.
    if (power.size() != (size_t)matchHop)
        power.assign((size_t)matchHop, 0.0);
    for (int k = 0; k < matchHop; ++k)
        power[(size_t)k] += (double)frame[k] * (double)frame[k];
    return true;
}

void bandLevelsDb(const std::vector<double>& power, double sampleRate, double out[matchGridPoints])
{
    for (int i = 0; i < matchGridPoints; ++i)
    {
        const double f = matchGridHz(i);
        // Bins are sampleRate / 8192 wide. At 48 kHz the 25 Hz point runs from 22.3 to 28.1 Hz,
        // which gives bins 3 to 5. Bin 0, the DC offset, is kept out.
        const int lo = std::max((int)(f / 1.122 / sampleRate * 8192.0), 1);
        const int hi = std::min((int)std::ceil(f * 1.122 / sampleRate * 8192.0), (int)power.size() - 1);
        double mean = 1e-20;
        // The range is empty when power is empty or the point lies past the last bin; the level
        // then stays at the -200 dB floor.
        if (hi >= lo)
        {
            double sum = 0.0;
            for (int k = lo; k <= hi; ++k)
                sum += power[(size_t)k];
            mean = sum / (hi - lo + 1);
        }
        out[i] = 10.0 * std::log10(std::max(mean, 1e-20));
    }
}

namespace
{
// The band's CLEAN response in dB at every grid point, as the equaliser would run it at 48 kHz.
void subtractBand(const EqBand& band, double gainDb, double r[matchGridPoints])
{
    // Only types with a gain are subtracted; the others leave r as it was.
    if (!isGainType(band.type))
        return;
    const auto list = bandSections(band, eqClean, 48000.0, band.freqHz, band.q, gainDb);
    for (int g = 0; g < matchGridPoints; ++g)
    {
        const double w = juce::MathConstants<double>::twoPi * matchGridHz(g) / 48000.0;
        double mag = 1.0;
        for (int k = 0; k < list.count; ++k)
            mag *= std::abs(sectionResponse(list.sections[(size_t)k], w));
        r[g] -= (double)(float)(20.0 * std::log10(std::max(mag, 1e-9)));
    }
}

// Averages the grid points from 100 Hz to 5 kHz. Subtracting this from each curve cancels overall
// loudness and also the number of frames summed, so the power sums need no division by a frame
// count.
double midMean(const double v[matchGridPoints])
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < matchGridPoints; ++i)
        if (matchGridHz(i) >= 100.0 && matchGridHz(i) <= 5000.0)
        {
            sum += v[i];
            ++n;
        }
    return sum / std::max(n, 1);
}

bool sameSign(double a, double b) noexcept
{
    return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0);
}
} // namespace

// Works greedily: it places a band on the largest remaining difference, subtracts that band's
// curve from r, and repeats until no band is worth adding. Two passes then trim the gains.
std::vector<EqBand> fitMatchBands(const double songDb[matchGridPoints], const double trackDb[matchGridPoints])
{
    const double mS = midMean(songDb), mT = midMean(trackDb);
    double d[matchGridPoints], r[matchGridPoints];
    for (int i = 0; i < matchGridPoints; ++i)
        d[i] = juce::jlimit(-12.0, 12.0, (songDb[i] - mS) - (trackDb[i] - mT));
    r[0] = d[0];
    r[matchGridPoints - 1] = d[matchGridPoints - 1];
    // A 1-2-1 average softens single-point spikes; the two end points have one neighbour each and
    // are copied as they are.
    for (int i = 1; i < matchGridPoints - 1; ++i)
        r[i] = (d[i - 1] + 2.0 * d[i] + d[i + 1]) / 4.0;

    std::vector<EqBand> bands;
    while ((int)bands.size() < matchMaxBands)
    {
        int p = 0;
        double best = -1.0;
        for (int i = 0; i < matchGridPoints; ++i)
        {
            const double f = matchGridHz(i);
            // The extremes count 0.6, so 1.5 dB at 25 Hz scores 0.9 and loses to 1 dB at 1 kHz.
            const double score = (f < 35.0 || f > 15000.0 ? 0.6 : 1.0) * std::abs(r[i]);
            if (score > best)
            {
                best = score;
                p = i;
            }
        }
        const double k = r[p];
        if (std::abs(k) < 1.0)
            break;
        // Walks out from the peak while the difference keeps its sign and stays above half the
        // peak's size; j and i end as the edges of that region.
        int j = p, i = p;
        while (j > 0 && sameSign(r[j - 1], k) && std::abs(r[j - 1]) > std::abs(k) / 2.0)
            --j;
        while (i < matchGridPoints - 1 && sameSign(r[i + 1], k) && std::abs(r[i + 1]) > std::abs(k) / 2.0)
            ++i;
        const double fLo = matchGridHz(j), fHi = matchGridHz(i);
        const double b = juce::jlimit(0.35, 4.0, std::log2(fHi / fLo) + 0.1);
        const double a = std::pow(2.0, b);
        EqBand band;
        band.on = true;
        band.type = bell;
        band.freqHz = (float)matchGridHz(p);
        band.gainDb = (float)juce::jlimit(-12.0, 12.0, k);
        // Bandwidth b in octaves becomes Q as sqrt(2^b) / (2^b - 1): one octave gives 1.41, and
        // four octaves give 0.27, raised to 0.3.
        band.q = (float)juce::jlimit(0.3, 6.0, std::sqrt(a) / (a - 1.0));
        band.slope = 1;
        band.stereo = 0;
        band.dynamic = false;
        band.rangeDb = -6.0f;
        band.thresholdDb = -30.0f;
        // A peak near either end of the grid becomes a shelf, with its corner at the region's
        // inner edge.
        if (matchGridHz(p) < 55.0)
        {
            band.type = lowShelf;
            band.freqHz = (float)std::max(fHi, 30.0);
            band.q = 1.0f;
        }
        else if (matchGridHz(p) > 11000.0)
        {
            band.type = highShelf;
            band.freqHz = (float)std::min(fLo, 16000.0);
            band.q = 1.0f;
        }
        subtractBand(band, band.gainDb, r);
        bands.push_back(band);
    }

    for (int pass = 0; pass < 2; ++pass)
        for (auto& band : bands)
        {
            double sum = 0.0;
            int n = 0;
            for (int g = 0; g < matchGridPoints; ++g)
                if (std::abs(std::log2(matchGridHz(g) / band.freqHz)) < 0.4)
                {
                    sum += r[g];
                    ++n;
                }
            if (n == 0)
                continue;
            // Moves the gain by 0.8 of the mean residual within 0.4 octave of the band: 6 dB with
            // 1 dB left over becomes 6.8 dB.
            const float gain = (float)juce::jlimit(-12.0, 12.0, band.gainDb + 0.8 * sum / n);
            // Taken after the limit, so a band already held at 12 dB subtracts nothing more from
            // r.
            const float delta = gain - band.gainDb;
            band.gainDb = gain;
            subtractBand(band, delta, r);
        }
    return bands;
}

EqMatcher::EqMatcher() : juce::Thread("QUORVANE EQ MATCH") {}

EqMatcher::~EqMatcher()
{
    // Asks run to stop and waits up to 4 s. run tests for this once per frame, and it uses members
    // that must still exist.
    stopThread(4000);
}

bool EqMatcher::captureDue(uint32_t c) noexcept
{
    // After a capture at 10000 the next is due at 14096. A count that has dropped back gives a
    // huge unsigned difference and is normally due at once.
    if (captured && c - lastCapture < (uint32_t)matchHop)
        return false;
    captured = true;
    lastCapture = c;
    return true;
}

void EqMatcher::run()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(songFile));
    if (reader == nullptr || !(reader->sampleRate > 0.0))
    {
        state = -1;
        return;
    }
    songRate = reader->sampleRate;
    songPower.assign((size_t)matchHop, 0.0);
    const int64_t total = std::min((int64_t)reader->lengthInSamples, (int64_t)(songRate * maxSongSeconds));
    const int channels = std::max(1, std::min((int)reader->numChannels, 2));
    juce::AudioBuffer<float> buffer(channels, matchFrameSize);
    // The 8 spare floats are 32 bytes, enough to move the start up to the next 32-byte boundary.
    juce::HeapBlock<float> frame(matchFrameSize * 2 + 8, true);
    // 32-byte aligned for the transform.
    auto* aligned =
        reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(frame.get()) + 31) & ~(uintptr_t)31);
    if (total < matchFrameSize)
    {
        state = -1;
        return;
    }
    int64_t position = 0;
    int counted = 0;
    do
    {
        if (threadShouldExit())
            break;
        buffer.clear();
        reader->read(&buffer, 0, matchFrameSize, position, true, channels > 1);
        const float* left = buffer.getReadPointer(0);
        // For a mono file this is channel 0 again, so the pointer is valid even though only left
        // is used.
        const float* right = buffer.getReadPointer(channels - 1);
        for (int k = 0; k < matchFrameSize; ++k)
            aligned[k] = channels == 2 ? (left[k] + right[k]) * 0.5f : left[k];
        // The transform fills the whole array, so the upper half is cleared again before each
        // frame.
        std::fill(aligned + matchFrameSize, aligned + 2 * matchFrameSize, 0.0f);
        if (addFramePower(aligned, songPower))
            ++counted;
        // Frames overlap by half, and a last stretch shorter than a frame is not read.
        position += matchHop;
    } while (position + matchFrameSize <= total);
    // At least five frames must pass the silence gate; a stop request also ends as -1.
    state = counted >= 5 && !threadShouldExit() ? 2 : -1;
}

} // namespace quorvane::mix
