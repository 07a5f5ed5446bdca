/*
 * Builds the equaliser's FIR kernels on a background thread. The bands' analog response is sampled
 * at each FFT bin, turned into an impulse response, windowed, cut into partitions and transformed
 * again for convolution. The worker polls for a new request generation, copies the settings under
 * the lock, designs from that copy and publishes the result through an atomic pointer, which owns
 * the kernel until it is taken. Kernels put in the retired slots are deleted on the worker.
 */
#include "BandEq.h"

#include "RackTables.h"

#include <cmath>

namespace quorvane::mix
{

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846264338327950;

// Rows are inputs and columns outputs, so multiplying on the right appends a later band, and m10
// is the right input's share of the left output.
struct Matrix
{
    Complex m00{1.0}, m01{0.0}, m10{0.0}, m11{1.0};

    // this = this * b
    void multiply(const Matrix& b) noexcept
    {
        const Matrix a = *this;
        m00 = a.m00 * b.m00 + a.m01 * b.m10;
        m01 = a.m00 * b.m01 + a.m01 * b.m11;
        m10 = a.m10 * b.m00 + a.m11 * b.m10;
        m11 = a.m10 * b.m01 + a.m11 * b.m11;
    }
};

Matrix bandMatrix(Complex h, int stereo) noexcept
{
    Matrix b;
    switch (stereo)
    {
    case stereoLeft:
        b.m00 = h;
        break;
    case stereoRight:
        b.m11 = h;
        break;
    // With mid (L + R) / 2 and side (L - R) / 2, scaling mid alone by h gives left = (h + 1) / 2 *
    // L + (h - 1) / 2 * R. At h = 1 this is the identity.
    case stereoMid:
        b.m00 = b.m11 = (h + 1.0) / 2.0;
        b.m01 = b.m10 = (h - 1.0) / 2.0;
        break;
    case stereoSide:
        b.m00 = b.m11 = (h + 1.0) / 2.0;
        b.m01 = b.m10 = (1.0 - h) / 2.0;
        break;
    default:
        b.m00 = b.m11 = h;
        break;
    }
    return b;
}

// Sums the power series until a term no longer matters in double precision; x = 2 gives 1 + 1 +
// 0.25 + 0.028 and so on, about 2.28.
double besselI0(double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double y = x * x / 4.0;
    for (int k = 1; k < 64; ++k)
    {
        term *= y / ((double)k * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

bool cancelled(const juce::Thread* thread) noexcept
{
    return thread != nullptr && thread->threadShouldExit();
}

struct CollectedBand
{
    SectionList sections;
    int stereo = 0;
};
} // namespace

std::unique_ptr<FirKernel> BandEq::designFir(const EqSettings& s, double sampleRate, int partition,
                                             const juce::Thread* cancel)
{
    const bool linear = s.phaseMode == linearPhase;
    const int n = firLength(s.phaseMode, s.resolution, sampleRate);
    const int preDelay = linear ? n / 2 : naturalPreDelay(sampleRate);

    auto kernel = std::make_unique<FirKernel>();
    kernel->latency = eqLatency(s.phaseMode, s.resolution, sampleRate);
    kernel->numPartitions = (n + partition - 1) / partition;

    std::vector<CollectedBand> collected;
    collected.reserve(numEqBands);
    for (const auto& b : s.bands)
    {
        if (!b.on || (linear && b.type == allPass))
            continue;
        collected.push_back(
            {bandSections(b, s.model, sampleRate, b.freqHz, b.q, scaledBandGain(b, s.gainScale)), b.stereo});
        kernel->hasCross = kernel->hasCross || b.stereo == stereoMid || b.stereo == stereoSide;
    }
    const int numSpectra = kernel->hasCross ? 4 : 2;

    // Frequency sampling of the bands' analog response, as interleaved bins for the inverse FFT.
    std::vector<float> spectra[4];
    for (int k = 0; k < numSpectra; ++k)
        spectra[k].assign((size_t)(2 * n), 0.0f);
    for (int bin = 0; bin <= n / 2; ++bin)
    {
        if ((bin & 255) == 0 && cancelled(cancel))
            return nullptr;
        const double w = std::max(2.0 * pi * bin / n, 1e-9);
        Matrix m;
        for (const auto& band : collected)
        {
            Complex h(1.0);
            for (int i = 0; i < band.sections.count; ++i)
                h *= sectionResponse(band.sections.sections[(size_t)i], w);
            // Linear phase keeps the magnitude alone; the n / 2 delay below then moves the impulse
            // to the middle.
            if (linear)
                h = std::abs(h);
            m.multiply(bandMatrix(h, band.stereo));
        }
        // The inverse transform is circular, so without this delay the part of the response before
        // time zero would wrap round to the end of the block.
        const Complex delay = std::polar(1.0, -w * preDelay);
        const Complex values[4] = {m.m00 * delay, m.m11 * delay, m.m10 * delay, m.m01 * delay};
        for (int k = 0; k < numSpectra; ++k)
        {
            spectra[k][(size_t)(2 * bin)] = (float)values[k].real();
            spectra[k][(size_t)(2 * bin + 1)] = (float)values[k].imag();
        }
    }

    std::vector<float> window((size_t)n);
    if (linear)
    {
        const double norm = besselI0(5.0);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * i / (n - 1) - 1.0;
            window[(size_t)i] = (float)(besselI0(5.0 * std::sqrt(std::max(0.0, 1.0 - t * t))) / norm);
        }
    }
    else
    {
        const int fadeOutStart = 3 * n / 4;
        for (int i = 0; i < n; ++i)
        {
            // Fades in over the pre-delay and out over the last quarter: with n = 4096 the fall
            // starts at 3072 and passes one half at 3584.
            const double in = i < preDelay ? 0.5 - 0.5 * std::cos(pi * i / preDelay) : 1.0;
            const double out =
                i >= fadeOutStart ? 0.5 + 0.5 * std::cos(pi * (i - fadeOutStart) / (double)(n - fadeOutStart))
                                  : 1.0;
            window[(size_t)i] = (float)(in * out);
        }
    }

    int order = 0;
    while ((1 << order) < n)
        ++order;
    juce::dsp::FFT designFft(order);
    int partitionOrder = 0;
    while ((1 << partitionOrder) < 2 * partition)
        ++partitionOrder;
    juce::dsp::FFT partitionFft(partitionOrder);
    const int bins = partition + 1;
    std::vector<float> block((size_t)(4 * partition));

    for (int k = 0; k < numSpectra; ++k)
    {
        if (cancelled(cancel))
            return nullptr;
        auto& h = spectra[k];
        designFft.performRealOnlyInverseTransform(h.data());
        for (int i = 0; i < n; ++i)
            h[(size_t)i] *= window[(size_t)i];

        auto& out = kernel->spectra[k];
        out.assign((size_t)(kernel->numPartitions * bins), {});
        for (int p = 0; p < kernel->numPartitions; ++p)
        {
            if ((p & 31) == 0 && cancelled(cancel))
                return nullptr;
            // The transform leaves its spectrum in block, so it is cleared for each partition; the
            // zero second half is the padding that keeps the convolution from wrapping.
            std::fill(block.begin(), block.end(), 0.0f);
            for (int i = 0; i < partition && p * partition + i < n; ++i)
                block[(size_t)i] = h[(size_t)(p * partition + i)];
            partitionFft.performRealOnlyForwardTransform(block.data(), true);
            for (int b = 0; b < bins; ++b)
                out[(size_t)(p * bins + b)] = {block[(size_t)(2 * b)], block[(size_t)(2 * b + 1)]};
        }
    }
    return kernel;
}

BandEq::Worker::Worker(BandEq& owner) : juce::Thread("QUORVANE EQ FIR"), eq(owner) {}

void BandEq::Worker::freeRetired() noexcept
{
    for (auto& slot : eq.retired)
        delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

void BandEq::Worker::run()
{
    while (!threadShouldExit())
    {
        freeRetired();
        // doneGeneration takes this value rather than a fresh read, so a generation raised during
        // the copy or the design still differs and gets its own pass.
        const int generation = eq.requestedGeneration.load(std::memory_order_acquire);
        if (generation == eq.doneGeneration)
        {
            wait(10);
            continue;
        }

        bool locked = false;
        // Trying instead of blocking lets a stop request end the wait. The first 20 failures retry
        // at once and later ones yield.
        for (int tries = 0; !(locked = eq.requestLock.tryEnter()) && !threadShouldExit(); ++tries)
            if (tries >= 20)
                juce::Thread::yield();
        if (!locked)
            break;
        const EqSettings copy = eq.request;
        eq.requestLock.exit();
        eq.doneGeneration = generation;

        if (copy.phaseMode == zeroLatency)
            continue;
        auto kernel = designFir(copy, eq.sampleRate, partitionSize, this);
        if (kernel == nullptr)
            break; // asked to stop mid-design
        // A kernel returned by the exchange was not picked up, so the worker still has to delete
        // it; deleting null does nothing.
        delete eq.pending.exchange(kernel.release(), std::memory_order_acq_rel);
    }
    freeRetired();
}

} // namespace quorvane::mix
