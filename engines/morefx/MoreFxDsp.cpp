/*
 * Converts note numbers to hertz in equal temperament: 69 gives 440, 57 gives 220.
 */
#include "MoreFxDsp.h"

namespace quorvane::morefx
{

float noteToHz(double note) noexcept
{
    return (float)(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

} // namespace quorvane::morefx
