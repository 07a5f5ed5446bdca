#pragma once

#include <cstddef>

namespace quorvane::test
{

// Counts heap allocations made on any thread while at least one guard is alive: every call of malloc,
// calloc, realloc, memalign, posix_memalign, aligned_alloc, valloc and pvalloc, so operator new and any C
// library (FFTW's scratch, for one) count alike. The counters live in AllocationGuard.cpp, linked into
// every test binary; they see a plug-in loaded into the test process too.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::size_t allocations() const noexcept;
    // Only those of the thread that made the guard (call it from that thread), for code under test
    // whose own worker threads allocate meanwhile.
    std::size_t allocationsOnThisThread() const noexcept;

    // False under ThreadSanitizer, whose allocation hook never reports memalign, posix_memalign and
    // aligned_alloc: there only those three go uncounted. The plain and AddressSanitizer builds count them.
    static bool seesAlignedCAllocations() noexcept;

private:
    std::size_t startCount;
    std::size_t threadStartCount;
};

} // namespace quorvane::test
