#pragma once

namespace quorvane::test
{

// True in the sanitizer builds (address or thread), where code runs several times slower. Tests whose
// property holds for any length of input (an export's frame count, a resampled tone) run a short one
// there; the plain build runs them at full length.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

// A recording length for such a test: the whole one in the plain build, two seconds under a sanitizer.
inline constexpr double recordingSeconds(double whole)
{
    return sanitizedBuild ? 2.0 : whole;
}

} // namespace quorvane::test
