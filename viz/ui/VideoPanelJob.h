#pragma once

#include "VideoPanel.h"
#include "platform/video/VideoWriter.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/VideoStyles.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quorvane
{

// One finished recording becomes an MP4 on the "QUORVANE video" thread: the sound is analysed, resampled
// to 48 kHz and faded, and for every 1/30 s a frame is rendered and written after its sound (each frame is
// drawn on a second thread while the writer encodes the one before). The panel polls `progress`, `done`
// and `ok`, and reads `error` and `outputFile` once `done` is true.
//
// Whatever ends the job, no file is left under `outputFile` unless the video was finished and no exit
// was requested before `done`.
class VideoPanel::Job : public juce::Thread
{
public:
    using WriterFactory = std::function<std::unique_ptr<viz::VideoWriter>(const juce::File&, juce::String&)>;

    // Message thread (the job's typefaces are made here). Does not start the thread.
    Job(juce::File outputFile, std::vector<float> left, std::vector<float> right, double sampleRate,
        double bpm, double beatOrigin, int style, viz::Captions captions, juce::String makerWebsite = {},
        WriterFactory makeWriter = defaultWriterFactory());

    // Message thread. Asks the thread to exit and waits for it: the job stops before its next frame or
    // between the encoder's last packets, so it is never killed with the encoder running.
    ~Job() override;

    void run() override;

    static WriterFactory defaultWriterFactory();

    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    juce::String error;

    const juce::File outputFile;
    const std::vector<float> left, right;
    const double sampleRate;
    const double bpm;
    const double beatOrigin;
    const int style;
    const viz::Captions captions;

    static constexpr int outputRate = 48000;
    static constexpr int samplesPerFrame = outputRate / viz::framesPerSecond;
    static constexpr int fadeInSamples = 480;
    static constexpr int fadeOutSamples = 14400;

private:
    // The sound as written: resampled to 48 kHz, four samples short of the recording's length, faded.
    void makeOutputSound(std::vector<float>& outLeft, std::vector<float>& outRight) const;
    void encode(viz::VideoWriter& writer, const std::vector<float>& outLeft,
                const std::vector<float>& outRight, bool& finished);

    const juce::String makerWebsite;
    const WriterFactory makeWriter;
    juce::Typeface::Ptr dotGothicFace, chakraPetchFace;
    // Used by the thread only; made and released with the job on the message thread, so the transform's
    // plans (FFTW's planner is process-wide and locked) are never set up or torn down by the job thread.
    std::unique_ptr<viz::AudioAnalysis> analysis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Job)
};

} // namespace quorvane
