#pragma once

#include <atomic>
#include <complex>
#include <vector>

namespace quorvane::mix
{

// One equaliser design as partitioned spectra, ready for uniformly partitioned convolution.
// Spectra: 0 left from left, 1 right from right, 2 left from right, 3 right from left (2 and 3 only
// with MID or SIDE bands). Partition p's bins start at p * (partitionSize + 1).
struct FirKernel
{
    FirKernel() noexcept { live.fetch_add(1, std::memory_order_relaxed); }
    ~FirKernel() { live.fetch_sub(1, std::memory_order_relaxed); }
    FirKernel(const FirKernel&) = delete;
    FirKernel& operator=(const FirKernel&) = delete;

    int numPartitions = 0;
    int latency = 0;
    bool hasCross = false;
    std::vector<std::complex<float>> spectra[4];

    // Kernels alive in the process, so teardown can be shown to leave none behind.
    static inline std::atomic<int> live{0};
};

} // namespace quorvane::mix
