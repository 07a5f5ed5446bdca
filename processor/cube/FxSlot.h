#pragma once

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// One effect switch of an FX configuration: on/off and strength in percent.
struct FxSlot
{
    bool on = false;
    int32_t amount = 50;
};

static_assert(std::is_trivially_copyable_v<FxSlot>);

} // namespace quorvane
