/*
 * Convolves the input with a FIR kernel split into partitions, by overlap-save on periods of 256
 * samples. processFir collects a period in curInput while it plays the block computed from earlier
 * periods; finishBlock then transforms the collected samples into the history ring and produces
 * the next block. The sums over older partitions are spread over the period by runPartitionTask,
 * so that the period's end adds just the newest one. A new kernel moves from pending to staged to
 * active, and the one it replaces stays as previous until the crossfade has run out. slotPos and
 * blockPos tie these steps together and must advance only after the sums that use them.
 */
#include "BandEq.h"

#include "RackTables.h"
#include "SpectrumMultiply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane::mix
{

namespace
{
constexpr int subBlock = 16;
// Runs of this length go to runBands, which takes at most cascadeMaxBlock samples. It also has to
// divide partitionSize, so that a period splits into whole tasks: 256 / 16 = 16.
static_assert(subBlock == cascadeMaxBlock);
// Indices into partial and partsDone; kernelFor maps them to the kernel pointers.
constexpr int roleActive = 0, rolePrevious = 1, roleStaged = 2;

float finiteOrZero(float x) noexcept
{
    return std::isfinite(x) ? x : 0.0f;
}

// The terms of one channel's sum, gathered in order and handed over a batch at a time.
class TermBatch
{
public:
    // The sum is added to, not cleared, so the caller zeroes it first or carries on from an
    // earlier share.
    explicit TermBatch(float* sum) noexcept : acc(sum) {}
    // The last, partly filled batch is handed over here, so the sum is complete only once the
    // object has left its scope.
    ~TermBatch() { flush(); }
    // A copy would hand over the same waiting terms a second time.
    TermBatch(const TermBatch&) = delete;
    TermBatch& operator=(const TermBatch&) = delete;

    // Only the pointers are kept: both spectra must stay in place and unchanged until the flush.
    void add(const float* x, const float* y) noexcept
    {
        a[(size_t)count] = x;
        b[(size_t)count] = y;
        if (++count == capacity)
            flush();
    }
    // The count can be 0 here: after exactly 32 terms add has flushed already, and the destructor
    // flushes again.
    void flush() noexcept
    {
        multiplyAddSpectra(acc, a.data(), b.data(), count, BandEq::numBins);
        count = 0;
    }

private:
    static constexpr int capacity = 32;
    float* acc;
    std::array<const float*, capacity> a{}, b{};
    int count = 0;
};
} // namespace

// Kernels and fade counters are left alone. With the output blocks zeroed, an active kernel plays
// silence until the first new period is complete.
void BandEq::clearFirHistory() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill(history[c].begin(), history[c].end(), std::complex<float>{});
        std::fill(prevInput[c].begin(), prevInput[c].end(), 0.0f);
        std::fill(curInput[c].begin(), curInput[c].end(), 0.0f);
        std::fill(activeOut[c].begin(), activeOut[c].end(), 0.0f);
        std::fill(previousOut[c].begin(), previousOut[c].end(), 0.0f);
        std::fill(stagedOut[c].begin(), stagedOut[c].end(), 0.0f);
    }
    std::fill(accumulator.begin(), accumulator.end(), std::complex<float>{});
    slotPos = 0;
    blockPos = 0;
    clearPartials();
}

void BandEq::clearPartials() noexcept
{
    for (auto& role : partial)
        for (auto& spectrum : role)
            std::fill(spectrum.begin(), spectrum.end(), std::complex<float>{});
    partsDone.fill(1); // partition 0 needs the block still being filled
}

FirKernel* BandEq::kernelFor(int role) const noexcept
{
    return role == roleActive ? active : (role == rolePrevious ? previous : staged);
}

// Adds partitions from partsDone up to, but not including, upTo to the role's partial sums and
// remembers where it stopped. Calls may therefore come in steps of any size, and a repeated or
// smaller upTo does nothing.
void BandEq::accumulateOlder(int role, int numChannels, int upTo) noexcept
{
    const FirKernel* kernel = kernelFor(role);
    if (kernel == nullptr)
        return;
    // A kernel longer than the ring is cut to numSlots partitions, since a larger j would wrap
    // round to a slot already used.
    const int parts = std::min(kernel->numPartitions, numSlots);
    upTo = std::min(upTo, parts);
    const int from = partsDone[(size_t)role];
    if (from >= upTo)
        return;
    // spectra[0] and spectra[1] filter each channel by itself; spectra[2 + c] is what channel c
    // receives from the other one, which mono input doesn't have.
    const bool cross = kernel->hasCross && numChannels == 2;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* acc = reinterpret_cast<float*>(partial[(size_t)role][(size_t)c].data());
        const auto* own = reinterpret_cast<const float*>(history[c].data());
        const auto* other = reinterpret_cast<const float*>(history[1 - c].data());
        const auto* spectrum = reinterpret_cast<const float*>(kernel->spectra[c].data());
        const auto* crossSpectrum =
            cross ? reinterpret_cast<const float*>(kernel->spectra[2 + c].data()) : nullptr;
        TermBatch terms(acc);
        // With 8 slots and slotPos 2, partition 1 reads slot 1, the newest finished block, and
        // partition 3 reads slot (2 + 8 - 3) % 8 = 7.
        for (int j = from; j < upTo; ++j)
        {
            // Partition j meets the block j periods older than the one being filled.
            const int slot = (slotPos + numSlots - j) % numSlots;
            // Offsets count floats: a spectrum is 257 complex bins, so 514 floats.
            terms.add(own + 2 * slot * numBins, spectrum + 2 * j * numBins);
            if (cross)
                terms.add(other + 2 * slot * numBins, crossSpectrum + 2 * j * numBins);
        }
    }
    partsDone[(size_t)role] = upTo;
}

// Runs at each 16th sample of the period and brings the sums to a target that grows with blockPos.
// A design staged late in the period catches up in its first task, because the target doesn't
// depend on when it arrived.
void BandEq::runPartitionTask(int numChannels) noexcept
{
    constexpr int tasks = partitionSize / subBlock;
    const int done = blockPos / subBlock + 1;
    // A staged design waits out a running fade; its sums are only worth gathering once the fade ends
    // within this period.
    const int roles = staged != nullptr && fadeLeft <= partitionSize - blockPos ? 3 : 2;
    for (int role = 0; role < roles; ++role)
        if (const FirKernel* kernel = kernelFor(role))
        {
            const int parts = std::min(kernel->numPartitions, numSlots);
            // Rounded up so that the last task reaches all parts. With 33 partitions the first
            // task goes up to 1 + (32 + 15) / 16 = 3, so partitions 1 and 2, and the sixteenth up
            // to 1 + (512 + 15) / 16 = 33.
            accumulateOlder(role, numChannels, 1 + ((parts - 1) * done + tasks - 1) / tasks);
        }
}

// Completes a role's next output block. It must run after the finished block's spectrum is stored
// at slotPos and before slotPos moves on, as partition 0 and the older ones are both counted from
// there.
void BandEq::finishOutput(int role, int numChannels, std::vector<float>* out) noexcept
{
    const FirKernel* kernel = kernelFor(role);
    if (kernel == nullptr)
        return;
    accumulateOlder(role, numChannels, numSlots); // whatever the tasks left undone
    const bool cross = kernel->hasCross && numChannels == 2;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* acc = reinterpret_cast<float*>(partial[(size_t)role][(size_t)c].data());
        {
            // The inner scope ends before acc is copied, which forces the waiting terms into it.
            TermBatch terms(acc);
            terms.add(reinterpret_cast<const float*>(history[c].data()) + 2 * slotPos * numBins,
                      reinterpret_cast<const float*>(kernel->spectra[c].data()));
            if (cross)
                terms.add(reinterpret_cast<const float*>(history[1 - c].data()) + 2 * slotPos * numBins,
                          reinterpret_cast<const float*>(kernel->spectra[2 + c].data()));
        }
        std::fill(work.begin(), work.end(), 0.0f);
        std::memcpy(work.data(), acc, sizeof(float) * 2 * numBins);
        fft.inverse(work.data());
        // In overlap-save the first half of the inverse transform holds wrapped-round samples;
        // only the second half is valid output.
        std::copy(work.begin() + partitionSize, work.begin() + fftSize, out[c].begin());
    }
}

FirKernel* BandEq::takePending() noexcept
{
    // The exchange leaves null behind, so the kernel has a single owner from here on.
    FirKernel* k = pending.exchange(nullptr, std::memory_order_acq_rel);
    if (k != nullptr && k->latency != latencySamples.load(std::memory_order_relaxed))
    {
        retire(k); // designed for another phase mode or resolution
        return nullptr;
    }
    return k;
}

void BandEq::stagePending() noexcept
{
    FirKernel* k = takePending();
    if (k == nullptr)
        return;
    retire(staged); // the newest design wins
    staged = k;
    // The sums belonged to the design just replaced; the new one starts again at partition 1.
    partsDone[(size_t)roleStaged] = 1;
    for (auto& spectrum : partial[(size_t)roleStaged])
        std::fill(spectrum.begin(), spectrum.end(), std::complex<float>{});
}

void BandEq::adoptStaged(bool filtering) noexcept
{
    // The same condition under which finishBlock fills stagedOut, apart from the kernel itself.
    // Were they to differ, a kernel could start with a stale block.
    if (staged == nullptr || previous != nullptr || fadeLeft > 0)
        return;
    const bool first = active == nullptr;
    previous = active;
    active = staged;
    staged = nullptr;
    // 30 ms, but at least one period: 1323 samples at 44100 Hz, and 256 at 8000 Hz, where 30 ms
    // would be 240.
    fadeLength = std::max(partitionSize, (int)std::lround(0.03 * sampleRate));
    // The first kernel has no predecessor, so its fade starts from the delayed input; offline it
    // plays in full at once.
    fadeLeft = first && offlineDesign ? 0 : fadeLength;
    // The old kernel's block becomes the fade's old side; the new one's was convolved alongside.
    std::swap(activeOut, previousOut);
    if (filtering)
        std::swap(activeOut, stagedOut);
}

void BandEq::requestKernel(const EqSettings& s) noexcept
{
    if (offlineDesign)
    {
        // Rendering offline: the host waits for us, so the design happens here and now.
        auto kernel = designFir(s, sampleRate, partitionSize);
        // A design that nobody took yet comes back from the exchange and is freed here.
        delete pending.exchange(kernel.release(), std::memory_order_acq_rel);
        return;
    }
    if (!requestLock.tryEnter())
    {
        designPending = true; // the worker is copying; try again next chunk
        return;
    }
    request = s;
    requestLock.exit();
    // Raised after the settings are stored, so a worker that sees the new number finds the request
    // that goes with it.
    requestedGeneration.fetch_add(1, std::memory_order_release);
}

// Takes over ownership, so callers must drop or overwrite their pointer. Null is accepted, which
// lets them pass empty roles.
void BandEq::retire(FirKernel* kernel) noexcept
{
    if (kernel == nullptr)
        return;
    if (!offlineDesign && worker != nullptr)
        for (auto& slot : retired)
        {
            // Set afresh for each slot, because a failed exchange overwrites it with the slot's
            // content.
            FirKernel* expected = nullptr;
            if (slot.compare_exchange_strong(expected, kernel, std::memory_order_acq_rel))
                return;
        }
    delete kernel; // offline, no worker, or every slot full: never wait for the worker
}

void BandEq::retireAllKernels() noexcept
{
    retire(active);
    retire(previous);
    retire(staged);
    active = previous = staged = nullptr;
    fadeLeft = 0;
}

// Adopts at a period boundary without staging: the whole sum is computed in this one call. During
// a fade the design is left in pending.
void BandEq::tryAdopt(int numChannels, bool filtering) noexcept
{
    if (previous != nullptr || fadeLeft > 0)
        return;
    FirKernel* k = takePending();
    if (k == nullptr)
        return;
    retire(staged); // older than this one
    staged = nullptr;
    const bool first = active == nullptr;
    previous = active;
    active = k;
    fadeLength = std::max(partitionSize, (int)std::lround(0.03 * sampleRate));
    fadeLeft = first && offlineDesign ? 0 : fadeLength;
    // The block now playing was convolved with the old kernel: it becomes the fade's old side and
    // the new kernel convolves the same history at once.
    std::swap(activeOut, previousOut);
    // slotPos already names the slot to be filled next, so the newest finished block lies one
    // before it.
    if (filtering)
        accumulate(*active, numChannels, (slotPos + numSlots - 1) % numSlots, activeOut);
}

// Ends a fade at once and rebuilds the block now playing from finished periods. blockPos stays
// valid, since those are the periods the replaced block was made from.
void BandEq::regenerateOutputs(int numChannels) noexcept
{
    if (previous != nullptr)
    {
        retire(previous);
        previous = nullptr;
    }
    fadeLeft = 0;
    if (active != nullptr)
        accumulate(*active, numChannels, (slotPos + numSlots - 1) % numSlots, activeOut);
}

// The full sum in one go, partition 0 included, independent of the partial sums and of partsDone.
void BandEq::accumulate(const FirKernel& kernel, int numChannels, int newestSlot,
                        std::vector<float>* out) noexcept
{
    const int parts = std::min(kernel.numPartitions, numSlots);
    const bool cross = kernel.hasCross && numChannels == 2;
    auto* acc = reinterpret_cast<float*>(accumulator.data());
    for (int c = 0; c < numChannels; ++c)
    {
        std::fill(accumulator.begin(), accumulator.end(), std::complex<float>{});
        const auto* own = reinterpret_cast<const float*>(history[c].data());
        const auto* other = reinterpret_cast<const float*>(history[1 - c].data());
        const auto* spectrum = reinterpret_cast<const float*>(kernel.spectra[c].data());
        const auto* crossSpectrum =
            cross ? reinterpret_cast<const float*>(kernel.spectra[2 + c].data()) : nullptr;
        {
            TermBatch terms(acc);
            for (int j = 0; j < parts; ++j)
            {
                const int slot = (newestSlot + numSlots - j) % numSlots;
                terms.add(own + 2 * slot * numBins, spectrum + 2 * j * numBins);
                if (cross)
                    terms.add(other + 2 * slot * numBins, crossSpectrum + 2 * j * numBins);
            }
        }
        std::fill(work.begin(), work.end(), 0.0f);
        std::memcpy(work.data(), acc, sizeof(float) * 2 * numBins);
        fft.inverse(work.data());
        std::copy(work.begin() + partitionSize, work.begin() + fftSize, out[c].begin());
    }
}

void BandEq::finishBlock(int numChannels, bool filtering) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        std::copy(prevInput[c].begin(), prevInput[c].end(), work.begin());
        std::copy(curInput[c].begin(), curInput[c].end(), work.begin() + partitionSize);
        // The spectrum takes 514 floats, more than the 512 samples, so the buffer is longer than
        // the transform and its tail is cleared.
        std::fill(work.begin() + fftSize, work.end(), 0.0f);
        // The finished block becomes the next period's first half; the old one is overwritten
        // sample by sample.
        prevInput[c].swap(curInput[c]);
        fft.forward(work.data());
        std::memcpy(reinterpret_cast<float*>(history[c].data() + slotPos * numBins), work.data(),
                    sizeof(float) * 2 * numBins);
    }
    if (filtering)
    {
        finishOutput(roleActive, numChannels, activeOut);
        finishOutput(rolePrevious, numChannels, previousOut);
        if (previous == nullptr && fadeLeft == 0)
            finishOutput(roleStaged, numChannels, stagedOut); // adopted right below
    }
    slotPos = (slotPos + 1) % numSlots;
    blockPos = 0;
    // The sums were relative to the old slotPos. A staged design still waiting for a fade starts
    // over as well.
    clearPartials();
    adoptStaged(filtering);
    if (offlineDesign)
        tryAdopt(numChannels, filtering);
}

void BandEq::processFir(float* const* channels, int numChannels, int numSamples, bool filtering) noexcept
{
    if (offlineDesign)
    {
        // Rendering offline nothing waits on a deadline: a design made for this chunk is taken at once.
        if (blockPos == 0)
            tryAdopt(numChannels, filtering);
        // Picks up what tryAdopt left: a design arriving in mid-period or during a fade.
        stagePending();
    }
    if (!filtering && previous != nullptr)
        regenerateOutputs(numChannels); // nothing is heard of a fade while the model is off

    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    // Masking works as a modulo only while delayRingSize is a power of two.
    const uint32_t mask = (uint32_t)delayRingSize - 1;
    const uint32_t latency = (uint32_t)latencySamples.load(std::memory_order_relaxed);

    // Each run of subBlock samples first takes the kernel's output, then passes the dynamic bands band by
    // band.
    std::array<float, subBlock> inL, inR, preL, preR, outL, outR;
    for (int start = 0; start < numSamples; start += subBlock)
    {
        const int len = std::min(subBlock, numSamples - start);
        if (filtering)
            updateDynamicCascades();
        for (int k = 0; k < len; ++k)
        {
            const int i = start + k;
            // Tasks follow the position in the period, not in the chunk, so odd chunk lengths
            // don't shift them and a run may cross a period's end.
            if (blockPos % subBlock == 0)
            {
                if (blockPos == 0)
                    stagePending(); // a design that arrived meanwhile is convolved over this period
                if (filtering)
                    runPartitionTask(numChannels);
            }

            // Non-finite input would poison every partition of the history; it enters as silence.
            const float xL = finiteOrZero(left[i]);
            const float xR = right != nullptr ? finiteOrZero(right[i]) : xL;
            feedDelay(xL, xR);
            // Unsigned wrap-around is harmless under the mask: with a ring of 1024, counter 5 and
            // latency 20 give -16, which reads index 1008.
            const uint32_t readAt = (delayCounter - 1 - latency) & mask;
            const float dL = delayRing[0][readAt];
            const float dR = delayRing[1][readAt];
            curInput[0][(size_t)blockPos] = xL;
            curInput[1][(size_t)blockPos] = xR;

            float yL = dL, yR = dR;
            if (filtering)
            {
                if (active != nullptr)
                {
                    yL = activeOut[0][(size_t)blockPos];
                    yR = right != nullptr ? activeOut[1][(size_t)blockPos] : yL;
                }
                if (fadeLeft > 0)
                {
                    const float oldL = previous != nullptr ? previousOut[0][(size_t)blockPos] : dL;
                    const float oldR = previous != nullptr
                                           ? (right != nullptr ? previousOut[1][(size_t)blockPos] : oldL)
                                           : dR;
                    // The old side's share: 1 on the fade's first sample, 1 / fadeLength on its
                    // last.
                    const float v = (float)fadeLeft / (float)fadeLength;
                    yL = (1.0f - v) * yL + v * oldL;
                    yR = (1.0f - v) * yR + v * oldR;
                    // Happens before finishBlock, so a fade ending on the period's last sample
                    // lets the staged kernel take over right there.
                    if (--fadeLeft == 0 && previous != nullptr)
                    {
                        retire(previous);
                        previous = nullptr;
                    }
                }
                if (right == nullptr)
                    yR = yL;
            }
            // The detectors get the delayed input, which lines up in time with the kernel's
            // output.
            inL[(size_t)k] = dL;
            inR[(size_t)k] = dR;
            preL[(size_t)k] = yL;
            preR[(size_t)k] = yR;

            if (++blockPos == partitionSize)
                finishBlock(numChannels, filtering);
        }

        // runBands works in place; the untouched copies in preL and preR are needed if part of the
        // run has to be repeated.
        outL = preL;
        outR = preR;
        if (filtering)
        {
            runBands(inL.data(), inR.data(), outL.data(), outR.data(), len, true);
            if (!finishTameRun(outL.data(), outR.data(), len))
                for (int k = 0; k < len; ++k)
                    if (finishSample(outL[(size_t)k], outR[(size_t)k], inL[(size_t)k], inR[(size_t)k]) &&
                        k + 1 < len)
                    {
                        // The filters start cleared after a runaway sample: the rest of the run goes again.
                        const int from = k + 1;
                        std::copy(preL.begin() + from, preL.begin() + len, outL.begin() + from);
                        std::copy(preR.begin() + from, preR.begin() + len, outR.begin() + from);
                        runBands(inL.data() + from, inR.data() + from, outL.data() + from, outR.data() + from,
                                 len - from, true);
                    }
        }
        for (int k = 0; k < len; ++k)
        {
            left[start + k] = outL[(size_t)k];
            if (right != nullptr)
                right[start + k] = outR[(size_t)k];
        }
    }
}

} // namespace quorvane::mix
