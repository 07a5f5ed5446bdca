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

private:
    std::size_t startCount;
};

} // namespace quorvane::test
