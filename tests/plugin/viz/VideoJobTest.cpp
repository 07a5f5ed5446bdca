/*
 * Runs the video export job on its own thread and checks what it leaves behind: frames, sound,
 * fades, style, progress, error text and file. JobRun builds a job over a fresh folder and, unless
 * given another factory, a recording writer whose WriterRecord notes the calls as letters and can
 * be told to hold, fail or finish slowly. A typical test sets up the record before the start,
 * pumps messages until the atomic done flag is seen, and reads the error and the record's plain
 * vectors after that. The last two tests use real writers, one to read the MP4 back and one to
 * make its creation fail.
 */
#include "Mp4ReadBack.h"
#include "RecordingWriter.h"
#include "VideoFixtures.h"
#include "support/Goertzel.h"
#include "support/MessagePump.h"
#include "support/SanitizedBuild.h"
#include "viz/ui/VideoPanelJob.h"
#include "viz/ui/VideoStyles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::WriterRecord;

std::vector<float> constant(int n, float value)
{
    return std::vector<float>((size_t)n, value);
}

// The phase comes from the index in double precision and is narrowed to float last, so no rounding
// error builds up over the 661500 samples of 15 s at 44.1 kHz.
std::vector<float> sine(int n, double frequency, double rate, float amplitude)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] =
            amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
    return x;
}

// One job with its record and target file. The job is the last member and so is destroyed first,
// while the record is still there. Resetting it by hand ends the job early and leaves the record
// readable.
struct JobRun
{
    std::shared_ptr<WriterRecord> record = std::make_shared<WriterRecord>();
    juce::File file;
    std::unique_ptr<VideoPanel::Job> job;

    // A null factory selects the recording writer. The folder is emptied here, so a loop can reuse
    // one folder name and still find no file from the case before.
    JobRun(const juce::String& folderName, std::vector<float> l, double rate, int style = 0,
           VideoPanel::Job::WriterFactory factory = nullptr)
    {
        file = test::freshVideoFolder(folderName).getChildFile("video.mp4");
        // Copied before the vector is moved from. Both channels carry the same signal, so a test
        // can expect the same numbers left and right.
        auto r = l;
        job = std::make_unique<VideoPanel::Job>(
            file, std::move(l), std::move(r), rate, 120.0, 0.0, style, viz::Captions{}, juce::String{},
            factory != nullptr ? factory : test::recordingFactory(record));
    }

    void start() { job->startThread(); }

    // Keeps dispatching messages on the calling thread while it waits. The result must be asserted
    // before the record is read: on false the job may still be writing to it.
    bool runToEnd()
    {
        start();
        return test::pumpMessagesUntil([this] { return job->done.load(); }, 120000);
    }
};

TEST(VideoJob, ThreadName)
{
    JobRun run("name", constant(100, 0.0f), 48000.0);
    EXPECT_EQ(run.job->getThreadName(), "QUORVANE video");
    // The thread has not been started, so these are the values a polling caller finds before any
    // work is done.
    EXPECT_FALSE(run.job->done.load());
    EXPECT_FALSE(run.job->ok.load());
    EXPECT_EQ(run.job->progress.load(), 0.0f);
}

TEST(VideoJob, FramesFollowTheRecordingLength)
{
    struct Case
    {
        int samples;
        double rate;
        int frames;
    };
    for (const auto& c :
         {Case{1603, 48000.0, 0}, Case{1604, 48000.0, 1}, Case{16004, 48000.0, 10}, Case{48000, 48000.0, 29},
          Case{3, 48000.0, 0}, Case{1473, 44100.0, 0}, Case{1474, 44100.0, 1}, Case{1475, 44100.0, 1}})
    {
        JobRun run("lengths", constant(c.samples, 0.25f), c.rate);
        ASSERT_TRUE(run.runToEnd());
        const auto& rec = *run.record;
        EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), 'f'), c.frames)
            << c.samples << " at " << c.rate;
        // Sound is written in whole frames and the rest is dropped: 48000 samples in give 29 *
        // 1600 = 46400 out.
        EXPECT_EQ((int)rec.left.size(), c.frames * 1600) << c.samples;
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.back(), 'F'); // too short for a frame: straight to finish
        EXPECT_TRUE(run.job->ok.load());
        EXPECT_TRUE(run.job->error.isEmpty());
        // Progress moves with the frames, so a run without a frame succeeds but still reads 0.
        // Whoever waits for the end has to go by done.
        EXPECT_EQ(run.job->progress.load(), c.frames > 0 ? 1.0f : 0.0f);
        EXPECT_TRUE(run.file.existsAsFile());
    }
}

// (The sanitizer builds resample 2 s into 59 frames and measure the tone's second half second on.)
TEST(VideoJob, FifteenSecondsAt44100Make449FramesOfTheSameTone)
{
    // 15 s are 720000 samples at 48 kHz, and 719996 / 1600 = 449.99 gives 449 frames.
    const double seconds = test::recordingSeconds(15.0);
    const int frames = (int)((seconds * 48000.0 - 4.0) / 1600.0);
    JobRun run("resample", sine((int)(seconds * 44100.0), 1000.0, 44100.0, 0.5f), 44100.0);
    ASSERT_TRUE(run.runToEnd());
    const auto& rec = *run.record;
    EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), 'f'), frames);
    ASSERT_EQ(rec.left.size(), (size_t)frames * 1600u);

    juce::AudioBuffer<float> out(2, (int)rec.left.size());
    std::copy(rec.left.begin(), rec.left.end(), out.getWritePointer(0));
    std::copy(rec.right.begin(), rec.right.end(), out.getWritePointer(1));
    // One second clear of both fades: 240000 to 288000 out of 718400 samples, or 24000 to 72000
    // out of 94400, where the fade-out begins at 80000.
    const int start = test::sanitizedBuild ? 24000 : 48000 * 5, length = 48000;
    EXPECT_NEAR(test::toneAmplitude(out, 0, 1000.0, 48000.0, start, length), 0.5, 0.02);
    EXPECT_NEAR(test::toneAmplitude(out, 1, 1000.0, 48000.0, start, length), 0.5, 0.02);
    EXPECT_LT(test::toneAmplitude(out, 0, 1088.4, 48000.0, start, length), 0.01); // not 1 kHz × 48/44.1
}

TEST(VideoJob, SoundPrecedesEachFrameAndIsFaded)
{
    const int frames = 20, m = frames * 1600;
    // The four extra samples make this the shortest input that still gives 20 frames.
    JobRun run("order", constant(m + 4, 0.5f), 48000.0);
    ASSERT_TRUE(run.runToEnd());
    const auto& rec = *run.record;

    std::vector<char> expected;
    for (int j = 0; j < frames; ++j)
        expected.insert(expected.end(), {'a', 'f'});
    expected.push_back('F');
    EXPECT_EQ(rec.calls, expected);
    for (int n : rec.audioBlockSizes)
        EXPECT_EQ(n, 1600);

    // The fade-in rises as k / 480 over 10 ms, and the fade-out falls as (m - k) / 14400 over 0.3
    // s. With m = 32000, sample 24800 is m - 7200 and gets 7200 / 14400 = 0.5. The fade-out is
    // measured from m, the end of the written sound, not from the end of the input.
    struct Case
    {
        int k;
        float gain;
    };
    for (const auto& c : {Case{0, 0.0f}, Case{240, 0.5f}, Case{479, 479.0f / 480.0f}, Case{480, 1.0f},
                          Case{10000, 1.0f}, Case{m - 14400, 1.0f}, Case{m - 14399, 14399.0f / 14400.0f},
                          Case{m - 7200, 0.5f}, Case{m - 1, 1.0f / 14400.0f}})
    {
        EXPECT_NEAR(rec.left[(size_t)c.k], 0.5f * c.gain, 2e-4f) << c.k;
        EXPECT_NEAR(rec.right[(size_t)c.k], 0.5f * c.gain, 2e-4f) << c.k;
    }
    // Exactly zero, not just near it: the first sample is multiplied by 0 / 480.
    EXPECT_EQ(rec.left[0], 0.0f);
}

// An index outside the table is clamped: -1 takes row 0 and 99 takes row 7. 1604 samples give a
// single frame, hence a single corner pixel, which shows the background of the palette in use.
TEST(VideoJob, StyleIndexIsKeptWithinTheTable)
{
    struct Case
    {
        int style, row;
    };
    for (const auto& c : {Case{-1, 0}, Case{99, 7}, Case{3, 3}})
    {
        JobRun run("styles", constant(1604, 0.1f), 48000.0, c.style);
        ASSERT_TRUE(run.runToEnd());
        ASSERT_EQ(run.record->cornerPixel.size(), 1u);
        EXPECT_EQ(run.record->cornerPixel[0], viz::paletteOfStyle(c.row).background) << c.style;
    }
}

TEST(VideoJob, ProgressBarShowsHowFarTheVideoHasPlayed)
{
    const int frames = 20;
    JobRun run("bar", constant(frames * 1600 + 4, 0.1f), 48000.0);
    // Has to be set before the job starts, because the writer works from the record on the job's
    // thread.
    run.record->keepProgressRows = true;
    ASSERT_TRUE(run.runToEnd());
    const auto& rows = run.record->progressRows;
    ASSERT_EQ((int)rows.size(), frames);
    for (int j = 4; j < 18; ++j)
    {
        if (j % 7 == 3)
            continue; // the flash frames are darker all over
        // The filled part starts at x = 60 and would reach 1020 after the last frame. Frame 5
        // fills it to 60 + 960 * 5 / 20 = 300, so pixel 297 must differ from frame 0, whose bar is
        // empty, while pixel 303 must still match it.
        const int end = 60 + 960 * j / frames;
        EXPECT_NE(rows[(size_t)j][(size_t)(end - 3)], rows[0][(size_t)(end - 3)]) << j;
        EXPECT_EQ(rows[(size_t)j][(size_t)(end + 3)], rows[0][(size_t)(end + 3)]) << j;
    }
}

// 8004 samples make five frames. A rejected call is recorded too, followed by x: with failAudioAt
// = 1, counted from 0, the letters are afax. A failed finish ends in F with no x after it, yet the
// file is gone all the same.
TEST(VideoJob, EveryOutcomeLeavesItsFileState)
{
    struct Case
    {
        const char* what;
        std::function<void(WriterRecord&)> setUp;
        bool ok;
        const char* error;
        bool file;
        const char* calls; // the writer calls from the end
    };
    const Case cases[] = {
        {"finished", [](WriterRecord&) {}, true, "", true, "afF"},
        {"frame rejected", [](WriterRecord& r) { r.failFrameAt = 2; }, false, "Couldn't add a video frame.",
         false, "afx"},
        {"sound rejected",
         [](WriterRecord& r)
         {
             r.failAudioAt = 1;
             r.failureText = "Couldn't add audio.";
         },
         false, "Couldn't add audio.", false, "fax"},
        {"finish failed",
         [](WriterRecord& r)
         {
             r.finishResult = false;
             r.failureText = "The video didn't finish writing.";
         },
         false, "The video didn't finish writing.", false, "afF"},
    };
    for (const auto& c : cases)
    {
        JobRun run("outcomes", constant(8004, 0.1f), 48000.0);
        c.setUp(*run.record);
        ASSERT_TRUE(run.runToEnd()) << c.what;
        EXPECT_EQ(run.job->ok.load(), c.ok) << c.what;
        EXPECT_EQ(run.job->error, c.error) << c.what;
        EXPECT_EQ(run.file.existsAsFile(), c.file) << c.what;
        const auto& calls = run.record->calls;
        // Relies on at least three recorded calls; with fewer, the pointer would start before the
        // vector's data.
        const juce::String tail(calls.data() + calls.size() - 3, 3);
        EXPECT_EQ(tail, c.calls) << c.what;
        // The job has let go of its writer by the time done is seen, after a failure as well as
        // after success.
        EXPECT_TRUE(run.record->destroyed.load()) << c.what;
    }
}

// When the factory gives no writer, the job has made no file of its own. The clean-up that follows
// other failures must then leave a file already at that path alone.
TEST(VideoJob, NoWriterMeansNoFrameAndNothingDeleted)
{
    JobRun run("no-writer", constant(8004, 0.1f), 48000.0, 0,
               test::failingFactory("H.264 encoder not available."));
    ASSERT_TRUE(run.file.replaceWithText("an earlier video"));
    ASSERT_TRUE(run.runToEnd());
    EXPECT_FALSE(run.job->ok.load());
    EXPECT_EQ(run.job->error, "H.264 encoder not available.");
    EXPECT_EQ(run.job->progress.load(), 0.0f);
    EXPECT_EQ(run.file.loadFileAsString(), "an earlier video");
}

TEST(VideoJob, CancelBeforeAFrameStopsThere)
{
    JobRun run("cancel", constant(20 * 1600 + 4, 0.1f), 48000.0);
    // Holds the writer inside frame 5, so the cancel arrives at a known point. That frame is still
    // recorded, which makes six frames from 0 to 5, and the job gives up before a seventh.
    run.record->holdFrameAt = 5;
    run.start();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return run.record->holding.load(); }, 60000));
    run.job->signalThreadShouldExit();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return run.job->done.load(); }, 60000));
    EXPECT_FALSE(run.job->ok.load());
    EXPECT_EQ(run.job->error, "Cancelled.");
    EXPECT_EQ(std::count(run.record->calls.begin(), run.record->calls.end(), 'f'), 6);
    EXPECT_EQ(run.record->calls.back(), 'x');
    EXPECT_FALSE(run.file.exists());
}

TEST(VideoJob, CancelDuringTheLastFrameLeavesNoFile)
{
    const int frames = 6;
    JobRun run("cancel-last", constant(frames * 1600 + 4, 0.1f), 48000.0);
    // The request comes while the last frame is being added, so there is no later frame to stop
    // before. The job has to look at the request again after finish, or a cancelled video would
    // count as a success.
    run.record->holdFrameAt = frames - 1;
    run.start();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return run.record->holding.load(); }, 60000));
    run.job->signalThreadShouldExit();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return run.job->done.load(); }, 60000));
    EXPECT_EQ(run.record->calls.back(), 'F'); // the file was finished ...
    EXPECT_FALSE(run.job->ok.load());         // ... and then removed
    EXPECT_EQ(run.job->error, "Cancelled.");
    EXPECT_FALSE(run.file.exists());
}

// The destructor has to wait for the thread however long finish takes: a killed thread would leave
// the writer undestroyed and the file in place. The 6000 ms finish notices the exit request and
// can return early, the 4500 ms one does not look. Both end without a file.
TEST(VideoJob, DestroyingTheJobStopsALongFinishWithoutKillingIt)
{
    struct Case
    {
        const char* what;
        int finishMs;
        bool stopsOnExit;
    };
    // The second finish ignores the request for longer than a stopThread time-out would wait.
    for (const auto& c :
         {Case{"finish that stops on request", 6000, true}, Case{"finish that cannot stop", 4500, false}})
    {
        JobRun run("long-finish", constant(3 * 1600 + 4, 0.1f), 48000.0);
        run.record->finishMilliseconds = c.finishMs;
        run.record->finishStopsOnExit = c.stopsOnExit;
        run.start();
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return run.record->finishStarted.load(); }, 60000));
        run.job.reset();
        EXPECT_TRUE(run.record->destroyed.load()) << c.what; // the thread ran to its end
        EXPECT_EQ(run.record->finishSawExit.load(), c.stopsOnExit) << c.what;
        EXPECT_FALSE(run.file.exists()) << c.what;
    }
}

TEST(VideoJob, MessageLoopKeepsRunningAndSeesProgressRise)
{
    JobRun run("progress", constant(40 * 1600 + 4, 0.1f), 48000.0);
    // While the job runs, each turn of the loop posts a message that samples the progress: the message
    // loop must keep dispatching them.
    std::vector<float> seen;
    // The predicate and the callback both run on the message thread, so these flags need no lock.
    // One message is outstanding at a time, and the wait succeeds after the last has run, because
    // its lambda refers to locals of this test.
    bool pending = false, lastPosted = false;
    run.start();
    ASSERT_TRUE(test::pumpMessagesUntil(
        [&]
        {
            if (!pending && !lastPosted)
            {
                // Read before the message is posted, so the final sample is taken after the job
                // has ended and must be 1.
                lastPosted = run.job->done.load(); // one more sample once the job is done
                pending = true;
                juce::MessageManager::callAsync(
                    [&]
                    {
                        seen.push_back(run.job->progress.load());
                        pending = false;
                    });
            }
            return lastPosted && !pending;
        },
        120000));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0f);
    // A value strictly between 0 and 1 shows that progress was seen moving, not just at its start
    // and end.
    EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](float p) { return p > 0.0f && p < 1.0f; }), 0);
}

TEST(VideoJob, ARealExportReadsBack)
{
    const auto folder = test::freshVideoFolder("real");
    const auto file = folder.getChildFile("video.mp4");
    auto sound = sine(30 * 1600 + 4, 440.0, 48000.0, 0.4f);
    // No factory is passed, so the job uses its default writer. 30 * 1600 + 4 samples give 30
    // frames, which last 1 s at 30 frames a second.
    VideoPanel::Job job(file, sound, sound, 48000.0, 128.0, 0.0, 4,
                        viz::Captions{"me", "a title", "a caption"}, "maker.example");
    job.startThread();
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return job.done.load(); }, 120000));
    ASSERT_TRUE(job.ok.load()) << job.error;
    // The listing includes hidden entries, so a temporary file left beside the video would show up
    // here.
    EXPECT_EQ(test::folderEntries(folder), juce::StringArray("video.mp4"));
    const auto mp4 = test::readMp4(file);
    EXPECT_EQ(mp4.streams, 2);
    EXPECT_EQ(mp4.video.frameTimes.size(), 30u);
    EXPECT_NEAR(mp4.containerSeconds, 1.0, 1.0 / 30.0);
}

TEST(VideoJob, ARealExportIntoAMissingEncoderOrABadFolderLeavesNothing)
{
    const auto folder = test::freshVideoFolder("real-failures");
    const auto blocker = folder.getChildFile("file");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    viz::WriterOptions noEncoder;
    noEncoder.videoEncoders = {"missing-one", "missing-two"};
    struct Case
    {
        const char* what;
        juce::File file;
        VideoPanel::Job::WriterFactory factory;
        const char* error;
    };
    // The first case has a usable folder but no encoder under the listed names. The second has a
    // plain file where the parent folder should be, so the video can't be created at all.
    const Case cases[] = {
        {"missing encoder twice", folder.getChildFile("v.mp4"),
         [noEncoder](const juce::File& f, juce::String& e) { return viz::createWriter(f, e, noEncoder); },
         "H.264 encoder not available."},
        {"parent is a file", blocker.getChildFile("v.mp4"), VideoPanel::Job::defaultWriterFactory(),
         "Couldn't create the video file."},
    };
    for (const auto& c : cases)
    {
        auto sound = constant(5 * 1600 + 4, 0.1f);
        VideoPanel::Job job(c.file, sound, sound, 48000.0, 120.0, 0.0, 0, {}, {}, c.factory);
        job.startThread();
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return job.done.load(); }, 60000));
        EXPECT_FALSE(job.ok.load()) << c.what;
        EXPECT_EQ(job.error, c.error) << c.what;
        // The blocking file is the one entry left: no partial video and no temporary file.
        EXPECT_EQ(test::folderEntries(folder), juce::StringArray("file")) << c.what;
    }
}

} // namespace
} // namespace quorvane
