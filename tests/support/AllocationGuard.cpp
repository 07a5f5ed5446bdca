#include "AllocationGuard.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int> activeGuards{0};
std::atomic<std::size_t> allocationCount{0};
thread_local std::size_t threadAllocationCount = 0;

void* countedAlloc(std::size_t size)
{
    if (activeGuards.load(std::memory_order_relaxed) > 0)
    {
        allocationCount.fetch_add(1, std::memory_order_relaxed);
        ++threadAllocationCount;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    if (activeGuards.load(std::memory_order_relaxed) > 0)
    {
        allocationCount.fetch_add(1, std::memory_order_relaxed);
        ++threadAllocationCount;
    }
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return countedAlignedAlloc(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace quorvane::test
{

AllocationGuard::AllocationGuard()
    : startCount(allocationCount.load()), threadStartCount(threadAllocationCount)
{
    activeGuards.fetch_add(1);
}

AllocationGuard::~AllocationGuard()
{
    activeGuards.fetch_sub(1);
}

std::size_t AllocationGuard::allocations() const noexcept
{
    return allocationCount.load() - startCount;
}

std::size_t AllocationGuard::allocationsOnThisThread() const noexcept
{
    return threadAllocationCount - threadStartCount;
}

} // namespace quorvane::test
