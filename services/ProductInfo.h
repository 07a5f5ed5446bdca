#pragma once

namespace quorvane
{

// The product version as the web service and the update check see it.
inline constexpr const char* productVersion = "0.7.256";

} // namespace quorvane
