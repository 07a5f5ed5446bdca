/*
 * Synthesises a sung line from a list of timed notes and measures the pitch of a signal, so tests
 * can compare a result with a pitch they know. Rendering asks pitchAt for the pitch at each
 * sample, turns it into phase steps and shapes the harmonics with the note's envelope. The noise
 * comes from a seeded generator, so the same voice renders the same samples each time.
 */
#include "SungVoice.h"

#include "vox/dsp/KeyHistogram.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quorvane::test
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int harmonics = 12;
constexpr double edgeSeconds = 0.015;
constexpr double sibilantSeconds = 0.06;
} // namespace

double midiToHz(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

double SungVoice::pitchAt(double t) const
{
    // The first note that covers t wins. Ends are exclusive, so at a shared boundary the later
    // note sounds.
    for (const auto& n : notes)
        if (t >= n.start && t < n.end)
        {
            double m = n.midi;
            const double into = t - n.start;
            // The glide is linear in semitones: from 60 to 62 over 100 ms, the pitch 50 ms in is
            // 61. With glideMs at 0 this test fails, which also avoids a division by zero.
            if (n.glideFrom >= 0.0 && into < n.glideMs * 0.001)
                m = n.glideFrom + (n.midi - n.glideFrom) * into / (n.glideMs * 0.001);
            if (n.vibratoHz > 0.0)
                m += n.vibratoCents * 0.01 * std::sin(twoPi * n.vibratoHz * into);
            return m;
        }
    return -1.0;
}

std::vector<float> SungVoice::render(double sampleRate, double seconds) const
{
    const auto length = (size_t)(seconds * sampleRate);
    std::vector<float> out(length, 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    double phase = 0.0;
    float previousNoise = 0.0f;
    // Noise of unit uniform amplitude has RMS 0.577; the voice's RMS is about level * 0.9.
    const double breathGain = breath ? 0.1 * level * 0.9 / 0.577 : 0.0;

    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double)i / sampleRate;
        // Noise is drawn before the check for silence, so the value at a sample depends only on
        // the seed and its index, not on where the notes lie.
        const float noise = uniform(random);
        const double m = pitchAt(t);
        if (m < 0.0)
        {
            phase = 0.0;
            previousNoise = noise;
            continue;
        }
        const SungNote* note = nullptr;
        // This keeps the last match while pitchAt takes the first, so the two agree only when
        // notes do not overlap.
        for (const auto& n : notes)
            if (t >= n.start && t < n.end)
                note = &n;
        bool nextIsLegato = false;
        // The comparison is exact: a legato note must start at the very same double as this note's
        // end, or this one fades out.
        for (const auto& n : notes)
            nextIsLegato = nextIsLegato || (n.legato && n.start == note->end);
        const double attack = note->legato ? 1.0 : (t - note->start) / edgeSeconds;
        const double release = nextIsLegato ? 1.0 : (note->end - t) / edgeSeconds;
        const double envelope = std::min({1.0, attack, release});
        // Adding up phase steps keeps the wave continuous while the pitch glides or wavers.
        phase += midiToHz(m) / sampleRate;
        phase -= std::floor(phase);
        const double f0 = midiToHz(m);
        double v = 0.0;
        // Harmonics near the Nyquist limit are left out to avoid aliasing: at 48 kHz the bound is
        // 21600 Hz, so a 2000 Hz note keeps ten.
        for (int k = 1; k <= harmonics; ++k)
            if (f0 * k < 0.45 * sampleRate)
                v += std::sin(twoPi * k * phase) / k;
        double sample = level * envelope * (v + breathGain / level * noise);
        if (note->sibilant && t - note->start < sibilantSeconds)
            sample += 0.5 * level * (noise - previousNoise); // a first difference: energy high up
        previousNoise = noise;
        out[i] = (float)sample;
    }
    return out;
}

double measurePitch(const float* signal, int start, int length, double sampleRate, double nearMidi,
                    double rangeCents)
{
    std::vector<double> window((size_t)length);
    for (int i = 0; i < length; ++i)
        window[(size_t)i] = 0.5 - 0.5 * std::cos(twoPi * (i + 0.5) / length);
    double best = -1.0, bestMidi = nearMidi;
    for (double cents = -rangeCents; cents <= rangeCents; cents += 1.0)
    {
        const double midi = nearMidi + cents * 0.01;
        const double w = twoPi * midiToHz(midi) / sampleRate;
        const double coeff = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double s0 = signal[start + i] * window[(size_t)i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Goertzel power of this candidate, found without computing the complex bin; only its rank
        // among the candidates matters.
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > best)
        {
            best = power;
            bestMidi = midi;
        }
    }
    return bestMidi;
}

SungVoice minorKeyVoice(double rootMidi, double seconds, double& endSeconds)
{
    SungVoice voice;
    double total = 0.0;
    for (const double w : vox::minorKeyProfile)
        total += w;
    double t = 0.05;
    for (int j = 0; j < 12; ++j)
    {
        // Each slot takes its weight's share of the total, and its note stops 30 ms early to leave
        // a gap before the next.
        const double length = seconds * vox::minorKeyProfile[j] / total;
        voice.notes.push_back({t, t + length - 0.03, rootMidi + j});
        t += length;
    }
    endSeconds = t;
    return voice;
}

} // namespace quorvane::test
