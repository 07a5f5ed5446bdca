/*
 * Asks an x86 processor for AVX once, during static initialisation, and answers false on other
 * architectures.
 */
#include "CpuFeatures.h"

namespace quorvane::mix
{

namespace
{
bool detectAvx() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

const bool hasAvx = detectAvx();
} // namespace

bool cpuHasAvx() noexcept
{
    return hasAvx;
}

} // namespace quorvane::mix
