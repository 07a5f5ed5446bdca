#pragma once

#include <cstddef>

namespace quorvane::test
{

// Counts heap allocations made on any thread while at least one guard is alive.
// The counting operator new lives in AllocationGuard.cpp, linked into every test binary.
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

private:
    std::size_t startCount;
    std::size_t threadStartCount;
};

} // namespace quorvane::test
