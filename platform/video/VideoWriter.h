#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace quorvane::viz
{

// Turns rendered frames and 48 kHz stereo sound into an .mp4 (H.264 and AAC). One thread uses a writer
// from construction to destruction. Failures are reported as false plus a text for the user.
//
// The file appears only when finish succeeds: until then everything goes to a hidden temporary file
// beside it, which abort, a failed finish and the destructor remove. finish never replaces a file that
// already has the name.
class VideoWriter
{
public:
    virtual ~VideoWriter() = default;

    virtual bool addFrame(const juce::Image& image) = 0;
    // A null right channel sends the left one to both sides; numSamples <= 0 writes nothing.
    virtual bool addAudio(const float* left, const float* right, int numSamples) = 0;
    // Drains the encoders and closes the file. The drain stops, abandoning the file, when the calling
    // juce::Thread is asked to exit.
    virtual bool finish() = 0;
    // Abandons the file.
    virtual void abort() = 0;
    virtual juce::String getError() const = 0;
};

struct WriterOptions
{
    int width = 1080;
    int height = 1920;
    int fps = 30;
    // H.264 encoders tried in turn until one opens.
    juce::StringArray videoEncoders{"libx264"};
    juce::String audioEncoder{"aac"};
};

// A writer for the file, or null with the reason in errorText.
std::unique_ptr<VideoWriter> createWriter(const juce::File& file, juce::String& errorText);
std::unique_ptr<VideoWriter> createWriter(const juce::File& file, juce::String& errorText,
                                          const WriterOptions& options);

// The 16-bit value a sound sample is written as: nearest to x × 32767 (halves away from zero), limited to
// the 16-bit range; a sample that is not finite or whose scaled value lies beyond 32 bits becomes 0.
std::int16_t toPcm16(float x) noexcept;

} // namespace quorvane::viz
