#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace quorvane::test
{

// What FFmpeg reads back from an .mp4: its streams, every decoded picture's time and mean luma, the
// centre pixel of each picture, the pictures asked for as RGB images, and the decoded sound with the
// time of its first sample.
struct Mp4Contents
{
    bool opened = false;
    int streams = 0;
    double containerSeconds = 0.0;

    struct Video
    {
        bool present = false;
        bool isH264 = false;
        bool isYuv420p = false;
        int width = 0, height = 0;
        int sarNum = 0, sarDen = 0;
        int rateNum = 0, rateDen = 0;
        bool bt709Limited = false;
        double streamSeconds = 0.0;
        int packets = 0;
        int decodeErrors = 0;
        std::vector<double> frameTimes;
        std::vector<double> meanLuma;
        struct Yuv
        {
            int y, u, v;
        };
        std::vector<Yuv> centre;
        std::map<int, juce::Image> pictures; // by decoded picture index, opaque RGB
    } video;

    struct Audio
    {
        bool present = false;
        bool isAacLc = false;
        int sampleRate = 0, channels = 0;
        double streamSeconds = 0.0;
        int decodeErrors = 0;
        double firstSampleTime = 0.0;
        std::vector<float> left, right;
    } audio;
};

// keepPictures: indices (in decoding output order, which is display order) of the pictures to convert.
Mp4Contents readMp4(const juce::File& file, const std::vector<int>& keepPictures = {});

// BT.709 limited-range Y'CbCr to 8-bit RGB.
juce::Colour yuvToRgb709(int y, int u, int v);

} // namespace quorvane::test
