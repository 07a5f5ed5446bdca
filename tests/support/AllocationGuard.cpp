/*
 * Counts heap allocations while at least one guard is alive. The replaced C functions, or the
 * sanitizer's hook, call countAllocation, which raises one total for the process and one for the
 * calling thread. The totals are never reset: a guard copies both when it is made and later
 * reports the difference. The operators new and delete do no counting of their own and only pass
 * through the C heap, so one new counts once.
 */
#include "AllocationGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <new>

// A host sees every heap call its plug-in makes, whatever the language: the C allocation functions are
// counted, and operator new is counted through them. Plain builds replace the C functions and forward to
// glibc's own; under AddressSanitizer and ThreadSanitizer the sanitizer owns malloc, so its allocation
// hook counts instead (ThreadSanitizer's misses the aligned ones: seesAlignedCAllocations).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_SANITIZER_OWNS_MALLOC 1
#endif
#endif

namespace
{
// A number rather than a flag, so that guards may overlap: with two alive, destroying one leaves 1
// and counting goes on.
std::atomic<int> activeGuards{0};
std::atomic<std::size_t> allocationCount{0};
thread_local std::size_t threadAllocationCount = 0;

// Runs inside malloc itself, so it must not allocate, or it would call itself without end.
inline void countAllocation() noexcept
{
    if (activeGuards.load(std::memory_order_relaxed) > 0)
    {
        // Relaxed order is enough: the addition is still atomic, and no other data is published
        // through the counter.
        allocationCount.fetch_add(1, std::memory_order_relaxed);
        ++threadAllocationCount;
    }
}

void* newAlloc(std::size_t size)
{
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // owes its caller a non-null pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedAlloc(std::size_t size, std::align_val_t align)
{
    const auto a = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc asks: 100 bytes at
    // alignment 64 give 163 / 64 * 64 = 128, and 0 bytes give 64.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if QV_SANITIZER_OWNS_MALLOC
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace
{
void onSanitizerMalloc(const volatile void*, std::size_t) noexcept
{
    countAllocation();
}
void onSanitizerFree(const volatile void*) noexcept {}

// The constant exists for its initialiser, which installs the hooks during static initialisation;
// allocations made before that are not seen.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, onSanitizerFree);
} // namespace
#else
extern "C"
{
    // The replacements below forward to these names, because calling malloc from malloc would
    // recurse.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void* __libc_valloc(std::size_t);
    void* __libc_pvalloc(std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc(size);
    }
    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc(count, size);
    }
    // Counts as one allocation even when the block is resized in place.
    void* realloc(void* p, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc(p, size);
    }
    void* memalign(std::size_t align, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign(align, size);
    }
    void* aligned_alloc(std::size_t align, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign(align, size);
    }
    int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept
    {
        countAllocation();
        // A power of two shares no bit with its predecessor: 16 & 15 is 0, but 24 & 23 is 16 and
        // gives EINVAL. A rejected call has been counted already, and *out is written only on
        // success.
        if (align < sizeof(void*) || (align & (align - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign(align, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
    void* valloc(std::size_t size) noexcept
    {
        countAllocation();
        return __libc_valloc(size);
    }
    void* pvalloc(std::size_t size) noexcept
    {
        countAllocation();
        return __libc_pvalloc(size);
    }
    void free(void* p) noexcept
    {
        __libc_free(p);
    }
}
#endif

void* operator new(std::size_t size)
{
    return newAlloc(size);
}
void* operator new[](std::size_t size)
{
    return newAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return newAlignedAlloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return newAlignedAlloc(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return newAlloc(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// Each delete can end in free because both helpers take their blocks from the C heap, and free
// accepts aligned blocks as well.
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

// Both totals are copied before this guard switches counting on, so its own start is 0 even if
// earlier guards left the total at 40.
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

// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse the call on the #elif line.
bool AllocationGuard::seesAlignedCAllocations() noexcept
{
#if defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

} // namespace quorvane::test
