#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace quorvane
{
namespace
{

// Called through pointers the compiler cannot see through, so no allocation is folded away.
struct CAllocators
{
    void* (*volatile mallocFn)(std::size_t) = std::malloc;
    void* (*volatile callocFn)(std::size_t, std::size_t) = std::calloc;
    void* (*volatile reallocFn)(void*, std::size_t) = std::realloc;
    void* (*volatile memalignFn)(std::size_t, std::size_t) = ::memalign;
    int (*volatile posixMemalignFn)(void**, std::size_t, std::size_t) = ::posix_memalign;
    void* (*volatile alignedAllocFn)(std::size_t, std::size_t) = std::aligned_alloc;
    void (*volatile freeFn)(void*) = std::free;
    void* volatile escape = nullptr;
};

// The guard sees what a host counting heap calls sees: each C allocation function and operator new, on
// the thread that made the guard (under ThreadSanitizer all but the aligned ones).
TEST(AllocationGuard, CountsEveryCAllocationFunctionAndOperatorNew)
{
    CAllocators c;
    test::AllocationGuard guard;
    c.freeFn(c.mallocFn(16));
    EXPECT_EQ(guard.allocationsOnThisThread(), 1u) << "malloc";
    c.freeFn(c.callocFn(4, 4));
    EXPECT_EQ(guard.allocationsOnThisThread(), 2u) << "calloc";
    c.freeFn(c.reallocFn(nullptr, 32));
    EXPECT_EQ(guard.allocationsOnThisThread(), 3u) << "realloc";
    c.freeFn(c.memalignFn(64, 2048));
    void* p = nullptr;
    ASSERT_EQ(c.posixMemalignFn(&p, 64, 2048), 0);
    c.freeFn(p);
    c.freeFn(c.alignedAllocFn(64, 2048));
    const std::size_t aligned = test::AllocationGuard::seesAlignedCAllocations() ? 3 : 0;
    EXPECT_EQ(guard.allocationsOnThisThread(), 3u + aligned) << "memalign, posix_memalign, aligned_alloc";
    auto object = std::make_unique<int>(1);
    c.escape = object.get(); // kept, so the pair of new and delete is not folded away
    EXPECT_EQ(guard.allocationsOnThisThread(), 4u + aligned) << "operator new counts once";
}

} // namespace
} // namespace quorvane
