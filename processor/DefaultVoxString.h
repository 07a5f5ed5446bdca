#pragma once

namespace quorvane
{

// The vocal chain of a new instance, and of an empty vocal-chain string.
inline const char* defaultVoxString() noexcept
{
    return "tune=1;speed=10;trans=30;vib=0.5;human=0.5;amount=1;flex=0.3;key=-1;hpf=100;c1=-20:3:10:120:3;"
           "c2=3;drive=1.8;gritmix=0.3;exc=0.5;eq=1:109.5:3,1:212.1:-7,1:424.3:1.51,1:848.5:1.66,1:1732:3.84,"
           "1:3536:3.91,1:6325:-5.5,1:9798:12,1:1.47e+04:12;slaps=25:0.3:0,60:0.12:1;room=0.3:0.1";
}

} // namespace quorvane
