#pragma once

namespace quorvane::bench
{

// The vocal chain with every stage on: 16 bands, three layers, all width effects, every echo, both
// reverbs and shimmer.
inline constexpr const char* vocalChainEveryStage =
    "tune=1;speed=10;human=0.5;key=-1;auto=1;wob=5:20:0.1;hpf=90;c1=-20:3:10:120:3;c2=4;drive=2;gritmix=0.4;"
    "exc=0.6;eq=0:80:0,1:150:2,1:250:-2,1:400:1,1:600:-1,1:800:2,1:1000:-2,1:1500:1,1:2000:2,1:3000:-1,"
    "1:4000:2,1:5000:1,1:6500:-2,1:8000:2,1:10000:1,2:12000:3;lp2=16000;hp2=60;grit=0.5;layers=12:0.3,-12:0."
    "3,7:0.2;"
    "double=0.4;flange=0.2;micro=0.3;chorus=0.3;thick=0.3;slaps=25:0.3:0,60:0.12:1;e16=0.3:0.2;"
    "pp=0.5:0.4:0.3:0.5;tape=190:0.3:0.2;room=1.2:0.3;plate=2.5:0.3:300:6000;shimmer=0.3";

} // namespace quorvane::bench
