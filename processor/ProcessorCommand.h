#pragma once

#include <cstdint>
#include <type_traits>

namespace quorvane
{

// Fixed 24-byte record that the editor pushes to the audio thread.
struct ProcessorCommand
{
    enum Type : int32_t
    {
        twist = 0,
        undo = 1,
        solve = 2,
        shuffle = 3,
        setLevel = 4,
        daily = 5
    };

    int32_t type = twist;
    int32_t axis = 0;
    int32_t layer = 1;
    int32_t dir = 1;
    int32_t arg1 = 0;
    int32_t arg2 = 0;
};

static_assert(sizeof(ProcessorCommand) == 24 && std::is_trivially_copyable_v<ProcessorCommand>);

// What the processor announces for each applied twist.
struct TwistEvent
{
    int32_t axis = 0;
    int32_t layer = 1;
    int32_t dir = 1;
    int32_t serial = 0;
    bool fast = false;
};

static_assert(std::is_trivially_copyable_v<TwistEvent>);

} // namespace quorvane
