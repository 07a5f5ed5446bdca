/*
 * Keeps a log of what a video job hands to its writer, so a test can check the order of calls, the
 * samples and the pixels. recordingFactory ties each writer it makes to one shared WriterRecord,
 * which outlives the writer because both sides hold a shared_ptr. The same record steers the
 * writer: its switches make a chosen frame or audio block fail, hold a frame, or slow down finish.
 * The writer reads those switches without the lock, so set them before the job starts.
 * failingFactory covers the case where no writer can be made at all.
 */
#pragma once

#include "platform/video/VideoWriter.h"
#include "viz/ui/VideoPanelJob.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane::test
{

// What a RecordingWriter saw, kept beyond the writer's life. The job thread writes it; the test reads it
// after the job is done (or under the lock).
struct WriterRecord
{
    // Guards the vectors below while the job runs; the atomic flags can be polled without it.
    std::mutex lock;
    std::vector<char> calls; // 'a' addAudio, 'f' addFrame, 'F' finish, 'x' abort
    std::vector<int> audioBlockSizes;
    std::vector<float> left, right;
    std::vector<juce::Colour> cornerPixel;               // each frame's pixel (5, 5)
    std::vector<std::vector<juce::Colour>> progressRows; // each frame's row 1307, when asked for
    bool keepProgressRows = false;
    std::atomic<bool> destroyed{false};
    std::atomic<bool> finishStarted{false};
    std::atomic<bool> finishSawExit{false};
    std::atomic<bool> holding{false};

    // What the writer does.
    int failAudioAt = -1; // block index whose addAudio fails
    // Frame indices count from 0, so -1 matches no frame.
    int failFrameAt = -1; // frame index whose addFrame fails
    int holdFrameAt = -1; // frame index whose addFrame waits until the thread is asked to exit
    bool finishResult = true;
    bool finishMakesFile = true;
    int finishMilliseconds = 0; // how long finish takes
    // When false, finish waits out its full time even if the thread is asked to exit.
    bool finishStopsOnExit = true;
    juce::String failureText = "Couldn't add a video frame.";
};

class RecordingWriter final : public viz::VideoWriter
{
public:
    RecordingWriter(juce::File f, std::shared_ptr<WriterRecord> r) : file(std::move(f)), record(std::move(r))
    {
    }
    ~RecordingWriter() override { record->destroyed = true; }

    bool addFrame(const juce::Image& image) override
    {
        // A frame that is set to fail is still counted and logged, because the failure comes after
        // the logging.
        const int index = frames++;
        {
            const std::lock_guard<std::mutex> guard(record->lock);
            record->calls.push_back('f');
            record->cornerPixel.push_back(image.getPixelAt(5, 5));
            if (record->keepProgressRows)
            {
                std::vector<juce::Colour> row((size_t)image.getWidth());
                for (int x = 0; x < image.getWidth(); ++x)
                    row[(size_t)x] = image.getPixelAt(x, 1307);
                record->progressRows.push_back(std::move(row));
            }
        }
        // The hold sits outside the lock so the test can read the record meanwhile. Only a
        // juce::Thread can be asked to exit; on another thread this loop would not end.
        if (index == record->holdFrameAt)
        {
            record->holding = true;
            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep(1);
        }
        if (index == record->failFrameAt)
            return fail();
        return true;
    }

    bool addAudio(const float* l, const float* r, int n) override
    {
        const int index = blocks++;
        const std::lock_guard<std::mutex> guard(record->lock);
        record->calls.push_back('a');
        record->audioBlockSizes.push_back(n);
        record->left.insert(record->left.end(), l, l + n);
        record->right.insert(record->right.end(), r, r + n);
        return index == record->failAudioAt ? fail() : true;
    }

    bool finish() override
    {
        record->finishStarted = true;
        {
            const std::lock_guard<std::mutex> guard(record->lock);
            record->calls.push_back('F');
        }
        const auto start = juce::Time::getMillisecondCounter();
        // With 0 milliseconds the loop is skipped, so an exit request goes unnoticed here.
        // Unsigned subtraction keeps the difference right when the counter wraps.
        while ((int)(juce::Time::getMillisecondCounter() - start) < record->finishMilliseconds)
        {
            if (record->finishStopsOnExit && juce::Thread::currentThreadShouldExit())
            {
                // This path sets its own error text, not failureText, and makes no file.
                record->finishSawExit = true;
                error = "The video didn't finish writing.";
                return false;
            }
            juce::Thread::sleep(2);
        }
        if (!record->finishResult)
            return fail();
        if (record->finishMakesFile)
            file.replaceWithText("mp4");
        return true;
    }

    // Only logs the call; a file made by finish stays.
    void abort() override
    {
        const std::lock_guard<std::mutex> guard(record->lock);
        record->calls.push_back('x');
    }

    juce::String getError() const override { return error; }

private:
    bool fail()
    {
        error = record->failureText;
        return false;
    }

    juce::File file;
    std::shared_ptr<WriterRecord> record;
    juce::String error;
    int frames = 0, blocks = 0;
};

inline VideoPanel::Job::WriterFactory recordingFactory(std::shared_ptr<WriterRecord> record)
{
    return [record](const juce::File& file, juce::String&) -> std::unique_ptr<viz::VideoWriter>
    { return std::make_unique<RecordingWriter>(file, record); };
}

inline VideoPanel::Job::WriterFactory failingFactory(juce::String text)
{
    return [text](const juce::File&, juce::String& error) -> std::unique_ptr<viz::VideoWriter>
    {
        error = text;
        return nullptr;
    };
}

} // namespace quorvane::test
