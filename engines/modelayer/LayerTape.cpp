/*
 * Each stereo sample goes into a ring and is read back at a wavering delay around 4 ms, then
 * saturated, filtered, given hiss and crossfaded over the input by the stage level. prepare comes
 * first: it sizes the ring and creates the design that setTone later overwrites. setBlock only
 * sets targets, and runChunk glides towards them sample by sample. runChunk works in two passes
 * that share steps and driven, so the tanh can run over a whole span between them.
 */
#include "LayerTape.h"

#include "processor/dsp/TanhFloat.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
constexpr double twoPi = 2.0 * 3.141592653589793;
constexpr float q = 0.7071f;
} // namespace

void LayerTape::prepare(double sampleRate)
{
    rate = sampleRate;
    wowStep = 0.55 / rate;
    flutterStep = 6.3 / rate;
    driftStep = 1.7 / rate;
    ring.prepare(2, ringSize);
    index = 0;
    const float nyquistLimit = (float)(0.45 * rate);
    for (int ch = 0; ch < 2; ++ch)
    {
        tone[(size_t)ch].setDesign(*Coefficients::makeLowPass(rate, std::min(nyquistLimit, 9000.0f), q));
        lowBand[(size_t)ch].setDesign(*Coefficients::makeLowPass(rate, std::min(nyquistLimit, 180.0f), q));
        lowCut[(size_t)ch].setDesign(*Coefficients::makeHighPass(rate, 40.0f, q));
        hissFilter[(size_t)ch].setDesign(*Coefficients::makeHighPass(rate, 3000.0f, q));
    }
    toneDesign = Coefficients::makeLowPass(rate, std::min(nyquistLimit, 9000.0f), q);
    // No real frequency equals -1, so the first setTone after prepare does redesign the filters.
    toneHz = -1.0f;
    // One-pole coefficients for 5 ms, 300 ms and 150 ms. After that time a value has covered about
    // 63 % of the way to its target; at 44.1 kHz the attack comes to about 0.0045 per sample.
    attack = (float)(1.0 - std::exp(-1.0 / (0.005 * rate)));
    release = (float)(1.0 - std::exp(-1.0 / (0.3 * rate)));
    smoothing = (float)(1.0 - std::exp(-1.0 / (0.15 * rate)));
    amount = depth = 0.0f;
    envelope = 0.0f;
    reset();
}

// Clears the filter states only. The ring, the phases, the envelope and the glides carry on from
// where they are.
void LayerTape::reset() noexcept
{
    for (auto* bank : {&tone, &lowBand, &lowCut, &hissFilter})
        for (auto& filter : *bank)
            filter.reset();
}

void LayerTape::setTone(float frequency) noexcept
{
    // The comparison uses the frequency as requested, before the Nyquist limit, so a request above
    // the limit is not redesigned on each call.
    if (frequency == toneHz)
        return;
    toneHz = frequency;
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
        rate, std::min((float)(0.45 * rate), frequency));
    *toneDesign = design;
    for (auto& filter : tone)
        filter.setDesign(*toneDesign);
}

void LayerTape::setBlock(const ModeLayerConfig& config, float lvl, float hiss, bool conditioning) noexcept
{
    // The level scales the effect's depth here and the crossfade in runChunk, so a half-open stage
    // also wavers and saturates less.
    amountTarget = config.tapeAmount * lvl;
    drive = config.colourOn ? config.colourDrive : 1.0f;
    if (conditioning)
        drive = std::min(drive, 1.2f);
    flutterDepth = conditioning ? 0.00025f : 0.0007f;
    hissAmount = hiss;
}

std::uint64_t LayerTape::keep(float left, float right) noexcept
{
    const auto advance = [](double& phase, double step)
    {
        // Phases count in turns. A step is far below 1, so one subtraction is enough to bring the
        // phase back.
        phase += step;
        if (phase > 1.0)
            phase -= 1.0;
    };
    advance(phaseWow, wowStep);
    advance(phaseFlutter, flutterStep);
    advance(phaseDrift, driftStep);

    // The position returned is that of the sample just written, so the delay in runChunk is
    // measured back from the current input.
    const std::uint64_t w = index++;
    ring.at(0, w) = left;
    ring.at(1, w) = right;

    // The louder channel drives one envelope for both sides, so the hiss opens equally left and
    // right.
    const float e = std::max(std::abs(left), std::abs(right));
    envelope += (e - envelope) * (e > envelope ? attack : release);
    return w;
}

void LayerTape::process(float* left, float* right, juce::LinearSmoothedValue<float>& level, int n) noexcept
{
    if (!level.isSmoothing() && level.getTargetValue() <= 1.0e-4f)
    {
        // Resting: the ring, the phases and the envelope still run.
        for (int k = 0; k < n; ++k)
            keep(left[k], right[k]);
        // The smoother must move on by n here too, so that it stays in step with the samples that
        // pass.
        level.skip(n);
        return;
    }
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min(chunk, n - start);
        runChunk(left + start, right + start, level, m);
    }
}

// Each sample's delay read first, then the saturation of the whole chunk at once, then its filters: every
// step in the order the per-sample form took it.
void LayerTape::runChunk(float* left, float* right, juce::LinearSmoothedValue<float>& level, int m) noexcept
{
    // An empty range to begin with: if no sample is heard, endActive stays 0 and the second pass
    // is left out.
    int firstActive = m, endActive = 0;
    for (int j = 0; j < m; ++j)
    {
        const std::uint64_t w = keep(left[j], right[j]);

        auto& s = steps[(size_t)j];
        s.level = level.getNextValue();
        if (s.level <= 1.0e-4f)
        {
            // An unheard sample may lie between two heard ones and then goes through the tanh with
            // them; zero keeps an old chunk's value out of it.
            driven[0][(size_t)j] = driven[1][(size_t)j] = 0.0f;
            continue;
        }
        firstActive = std::min(firstActive, j);
        endActive = j + 1;

        // These glides move only on heard samples, so after a rest they resume from their last
        // values.
        amount += (amountTarget - amount) * smoothing;
        depth += (amountTarget * drive - depth) * smoothing;

        // The three swings add up to at most 3.7 ms at a flutterDepth of 0.0007. With depth 1 the
        // delay thus stays between 0.3 and 7.7 ms; from a depth of about 1.08 it could reach zero.
        const double seconds =
            (std::sin(twoPi * phaseFlutter + 1.3) * flutterDepth + std::sin(twoPi * phaseWow) * 0.0026 +
             std::sin(twoPi * phaseDrift + 0.4) * 0.0004) *
                depth +
            0.004;
        // A deep modulation without conditioning could swing the delay below zero, so that the read would
        // pass the write: the delay never drops below one sample.
        const double delaySamples = std::max(seconds * rate, 1.0);

        // An amount from 0 to 1 gives g from 0.6 to 1.2 and k from 0.96 to 1.92. Dividing by
        // tanh(k) maps an input of 1 back to 1, while quiet samples are raised, by about 2 at k =
        // 1.92.
        s.g = amount * 0.6f + 0.6f;
        const float k = 1.6f * s.g;
        if (k != normK) // the drive settles after a glide; its normalisation is then reused
        {
            normK = k;
            norm = 1.0f / std::tanh(k);
        }
        s.norm = norm;
        s.amount = amount;
        // The hiss is fully open once the envelope reaches 1/30 and fades with the signal below
        // that.
        s.envGate = std::min(30.0f * envelope, 1.0f);
        for (int ch = 0; ch < 2; ++ch)
            driven[(size_t)ch][(size_t)j] = ring.readBack(ch, w, delaySamples) * k;
    }

    if (endActive == 0)
        return; // a resting stage only keeps its ring, phases and envelope running
    tanhInPlace(driven[0].data() + firstActive, endActive - firstActive);
    tanhInPlace(driven[1].data() + firstActive, endActive - firstActive);

    float* io[2] = {left, right};
    for (int j = firstActive; j < endActive; ++j)
    {
        const auto& s = steps[(size_t)j];
        // The same threshold as in the first pass, because the other fields of this step were not
        // filled in for such a sample. The filter states wait unchanged.
        if (s.level <= 1.0e-4f)
            continue;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto c = (size_t)ch;
            const float y = driven[c][(size_t)j] * s.norm;
            const float t = tone[c].processSample(y);
            // The band between 40 and 180 Hz is taken from the toned signal and added back on top
            // of it, at 0.15 to 0.3 of its level for amounts from 0 to 1.
            const float b = lowCut[c].processSample(lowBand[c].processSample(t));
            const float wet = t + b * 0.25f * s.g;

            // Both channels draw from one generator in turn, so their hiss differs, and the loop
            // order decides which channel gets which draw.
            const auto n = (float)(2.0 * noise.nextDouble() - 1.0);
            const float h = hissFilter[c].processSample(n);
            const float hissSample = h * 0.0045f * s.amount * hissAmount * s.envGate;

            float& sample = io[ch][j];
            sample = sample + (wet + hissSample - sample) * s.level;
        }
    }
}

} // namespace quorvane
