/*
 * Runs the video writer through real encodes into fresh folders and judges it by what ends up on
 * disk and by its error text. A test opens a writer with createWriter, normally pushes one frame's
 * worth of sound and then one picture, and ends with finish, abort or plain destruction. Finished
 * videos whose content matters are decoded again through test::readMp4, so timing, colour and
 * channels are compared with what went in. The failure tests then list the folder to show that no
 * partial file is left and that files belonging to others are untouched.
 */
#include "platform/video/VideoWriter.h"
#include "Mp4ReadBack.h"
#include "VideoFixtures.h"
#include "core/services/FileSizeLimit.h"
#include "viz/ui/VideoStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane::viz
{
namespace
{

using test::folderEntries;
using test::freshVideoFolder;
using test::solidFrame;

// One picture's worth of sound: 48000 samples a second / 30 frames a second = 1600. Adding one
// such block per frame keeps both tracks equally long.
constexpr int blockSamples = 1600;

// Writes the job's pattern: 1600 samples of sound, then a frame, `frames` times.
bool writeVideo(VideoWriter& writer, int frames, const std::function<juce::Image(int)>& frameAt,
                const std::function<float(int)>& sampleAt)
{
    std::vector<float> left(blockSamples), right(blockSamples);
    for (int j = 0; j < frames; ++j)
    {
        for (int i = 0; i < blockSamples; ++i)
        {
            // sampleAt gets an index that runs over the whole video, not one per block. The first
            // sample of frame 20 is 20 * 1600 = 32000, so a caller can place a click exactly where
            // a picture begins.
            left[(size_t)i] = sampleAt(j * blockSamples + i);
            // The right side is the inverted left, so a file that carried one side twice would
            // show up when its samples are compared.
            right[(size_t)i] = -left[(size_t)i];
        }
        // Sound goes in before its picture, and a refused block skips the picture too. The caller
        // only learns that something failed; the reason stays in the writer's getError.
        if (!writer.addAudio(left.data(), right.data(), blockSamples) || !writer.addFrame(frameAt(j)))
            return false;
    }
    return true;
}

// Pins the conversion of float samples to 16 bits. The scale is 32767 with halves rounded away
// from zero: 0.5 * 32767 = 16383.5 gives 16384. Values past full scale clamp, so -1.5 reaches
// -32768 while -1.0 stops at -32767. NaN, infinities and huge values such as 1e10 become silence
// instead of a full-scale click, yet 60000 still clamps to 32767.
TEST(VideoWriter, SixteenBitRule)
{
    struct Case
    {
        float x;
        int expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& c :
         {Case{0.0f, 0}, Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{-1.5f, -32768}, Case{2.0f, 32767},
          Case{0.5f, 16384}, Case{-0.5f, -16384}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
          Case{inf, 0}, Case{-inf, 0}, Case{1e10f, 0}, Case{-1e10f, 0}, Case{60000.0f, 32767}})
        EXPECT_EQ(toPcm16(c.x), c.expected) << c.x;
}

TEST(VideoWriter, FileReadsBackAsSpecifiedAndInSync)
{
    const auto folder = freshVideoFolder("readback");
    const auto file = folder.getChildFile("clip.mp4");
    juce::String error;
    auto writer = createWriter(file, error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_TRUE(error.isEmpty());

    // 45 frames last 1.5 s. The marker frame 20 starts at 20 / 30 = 0.667 s, well away from both
    // ends, so a shift in either direction can be seen.
    const int frames = 45, marker = 20;
    const auto black = solidFrame(juce::Colours::black), white = solidFrame(juce::Colours::white);
    ASSERT_TRUE(writeVideo(
        *writer, frames, [&](int j) { return j == marker ? white : black; },
        [&](int s) { return s == marker * blockSamples ? 0.9f : 0.0f; }));
    EXPECT_FALSE(file.exists()); // nothing under the name until it is finished
    ASSERT_TRUE(writer->finish()) << writer->getError();
    // The writer is destroyed before the folder is listed, so the listing also proves that its
    // cleanup leaves the finished clip alone.
    writer.reset();
    EXPECT_EQ(folderEntries(folder), juce::StringArray("clip.mp4"));

    const auto mp4 = test::readMp4(file);
    ASSERT_TRUE(mp4.opened);
    EXPECT_EQ(mp4.streams, 2);
    const double expectedSeconds = frames / 30.0;
    // One frame of slack is needed because AAC is coded in packets of 1024 samples: 45 * 1600 =
    // 72000 samples do not fill a whole number of them. A frame is 1600 samples, so a partly
    // filled packet still fits the tolerance.
    EXPECT_NEAR(mp4.containerSeconds, expectedSeconds, 1.0 / 30.0);

    const auto& v = mp4.video;
    EXPECT_TRUE(v.isH264);
    EXPECT_TRUE(v.isYuv420p);
    EXPECT_TRUE(v.bt709Limited);
    EXPECT_EQ(v.width, 1080);
    EXPECT_EQ(v.height, 1920);
    EXPECT_EQ(v.sarNum, 1);
    EXPECT_EQ(v.sarDen, 1);
    EXPECT_EQ(v.rateNum, 30);
    EXPECT_EQ(v.rateDen, 1);
    EXPECT_NEAR(v.streamSeconds, expectedSeconds, 1.0 / 30.0);
    EXPECT_EQ(v.decodeErrors, 0);
    ASSERT_EQ((int)v.frameTimes.size(), frames);
    // Each frame is checked against its own ideal time, so rounding errors that add up over the
    // clip would fail here even if the total length were right.
    for (int k = 0; k < frames; ++k)
        EXPECT_NEAR(v.frameTimes[(size_t)k], k / 30.0, 0.001) << k;

    const auto& a = mp4.audio;
    EXPECT_TRUE(a.isAacLc);
    EXPECT_EQ(a.sampleRate, 48000);
    EXPECT_EQ(a.channels, 2);
    EXPECT_NEAR(a.streamSeconds, expectedSeconds, 1.0 / 30.0);
    EXPECT_EQ(a.decodeErrors, 0);

    // The marker picture and the click decode at the same time.
    const auto brightest = std::max_element(v.meanLuma.begin(), v.meanLuma.end()) - v.meanLuma.begin();
    EXPECT_EQ(brightest, marker);
    // The loudest sample is searched by absolute value, since the click's sign is not what matters
    // for finding it.
    size_t loudest = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        if (std::abs(a.left[i]) > std::abs(a.left[loudest]))
            loudest = i;
    // Lossy coding spreads a click of one sample and lowers its 0.9 peak, so the test asks only
    // for a level that silence or faint coding noise would not reach.
    ASSERT_GT(std::abs(a.left[loudest]), 0.3f);
    EXPECT_LT(a.right[loudest] * a.left[loudest], 0.0f); // right carries the inverted click
    // The first decoded sample need not lie at time zero, so its own timestamp is added to the
    // offset. The tolerance of 1 ms below equals 48 samples, far less than one frame, so sound
    // that is a whole frame late fails.
    const double clickTime = a.firstSampleTime + (double)loudest / 48000.0;
    EXPECT_NEAR(clickTime, v.frameTimes[(size_t)brightest], 0.001);
}

// Encodes each palette's accent as a full picture and converts the decoded centre back to RGB. A
// wrong colour matrix or range would shift saturated colours by more than the tolerance.
TEST(VideoWriter, PaletteAccentsSurviveEncoding)
{
    const auto folder = freshVideoFolder("accents");
    const auto file = folder.getChildFile("accents.mp4");
    juce::String error;
    auto writer = createWriter(file, error);
    ASSERT_NE(writer, nullptr) << error;
    const int perPalette = 4;
    // Integer division holds each accent for four frames: frames 0 to 3 show palette 0, frames 4
    // to 7 palette 1, and so on.
    ASSERT_TRUE(writeVideo(
        *writer, numPalettes * perPalette, [&](int j) { return solidFrame(palette(j / perPalette).accent); },
        [](int) { return 0.0f; }));
    ASSERT_TRUE(writer->finish());
    const auto mp4 = test::readMp4(file);
    ASSERT_EQ((int)mp4.video.centre.size(), numPalettes * perPalette);
    for (int p = 0; p < numPalettes; ++p)
    {
        // The last of the four frames is read, which gives the encoder time to settle after the
        // hard colour change. For palette 2 that is frame 2 * 4 + 3 = 11.
        const auto& yuv = mp4.video.centre[(size_t)(p * perPalette + perPalette - 1)];
        const auto decoded = test::yuvToRgb709(yuv.y, yuv.u, yuv.v);
        const auto accent = palette(p).accent;
        // Eight steps out of 255 leave room for 8-bit YUV rounding and lossy coding.
        EXPECT_NEAR(decoded.getRed(), accent.getRed(), 8) << "palette " << p;
        EXPECT_NEAR(decoded.getGreen(), accent.getGreen(), 8) << "palette " << p;
        EXPECT_NEAR(decoded.getBlue(), accent.getBlue(), 8) << "palette " << p;
    }
}

TEST(VideoWriter, SoundAndPictureEdgeCases)
{
    const auto folder = freshVideoFolder("edges");
    const auto file = folder.getChildFile("edges.mp4");
    juce::String error;
    auto writer = createWriter(file, error);
    ASSERT_NE(writer, nullptr) << error;

    // A count of zero or below is accepted as nothing to do and the null pointers do no harm. The
    // writer must stay usable, as the rest of this test goes on with it.
    EXPECT_TRUE(writer->addAudio(nullptr, nullptr, 0));
    EXPECT_TRUE(writer->addAudio(nullptr, nullptr, -5));

    // Left only: both sides carry it.
    std::vector<float> tone(blockSamples * 10);
    // The tone is computed over all ten blocks at once. A 1 kHz period is 48 samples and 1600 is
    // no multiple of 48, so restarting the phase in each block would put a jump at every boundary.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            0.5f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (double)i / 48000.0);

    // A shorter image repeats its last row downwards: only row 899 of 900 is white.
    auto shortImage = solidFrame(juce::Colours::black, 1080, 900);
    shortImage.clear({0, 899, 1080, 1}, juce::Colours::white);
    for (int j = 0; j < 10; ++j)
    {
        ASSERT_TRUE(writer->addAudio(tone.data() + j * blockSamples, nullptr, blockSamples));
        ASSERT_TRUE(writer->addFrame(shortImage));
    }
    ASSERT_TRUE(writer->finish());
    EXPECT_TRUE(writer->getError().isEmpty());

    const auto mp4 = test::readMp4(file);
    ASSERT_EQ(mp4.video.centre.size(), 10u);
    // White has a luma of 235 in limited range, so anything above 220 here is the white row and
    // not the black above it.
    EXPECT_GT(mp4.video.centre.back().y, 220); // row 960 shows the repeated white row
    // Rows 899 to 1919 should be white, 1021 of 1920 or about 53 percent. With black at 16 the
    // mean is near 132, inside the bounds of 94 and 141. Padding with black or stretching the
    // image would leave it close to 16.
    EXPECT_LT(mp4.video.meanLuma.back(), 235.0 * 0.6);
    EXPECT_GT(mp4.video.meanLuma.back(), 235.0 * 0.4);
    ASSERT_EQ(mp4.audio.left.size(), mp4.audio.right.size());
    ASSERT_GT(mp4.audio.left.size(), 8000u);
    double leftEnergy = 0.0, difference = 0.0;
    // The first 2000 samples are skipped so that the codec's start does not disturb the
    // comparison.
    for (size_t i = 2000; i < 8000; ++i)
    {
        leftEnergy += mp4.audio.left[i] * mp4.audio.left[i];
        difference += std::pow(mp4.audio.left[i] - mp4.audio.right[i], 2.0);
    }
    // A sine of amplitude 0.5 has a mean square of 0.125, so 6000 samples give about 750 against
    // the required 600. A silent right side would make the difference as large as leftEnergy and
    // fail the next check.
    EXPECT_GT(leftEnergy, 6000.0 * 0.1);
    EXPECT_LT(difference, leftEnergy * 1e-3);
}

// A writer is used up after finish or abort: later calls are refused, and they change neither the
// error text nor the folder.
TEST(VideoWriter, AfterFinishOrAbortNothingIsAccepted)
{
    const auto black = solidFrame(juce::Colours::black);
    std::vector<float> sound(blockSamples, 0.1f);
    for (const bool finishFirst : {true, false})
    {
        const auto folder = freshVideoFolder(finishFirst ? "after-finish" : "after-abort");
        const auto file = folder.getChildFile("v.mp4");
        juce::String error;
        auto writer = createWriter(file, error);
        ASSERT_NE(writer, nullptr) << error;
        ASSERT_TRUE(writer->addAudio(sound.data(), sound.data(), blockSamples));
        ASSERT_TRUE(writer->addFrame(black));
        if (finishFirst)
            ASSERT_TRUE(writer->finish());
        else
            writer->abort();
        const auto before = writer->getError();
        EXPECT_FALSE(writer->addFrame(black));
        EXPECT_FALSE(writer->addAudio(sound.data(), sound.data(), blockSamples));
        // An empty block is accepted while the writer is open, but the closed state is checked
        // first, so even this one is refused.
        EXPECT_FALSE(writer->addAudio(sound.data(), sound.data(), 0));
        EXPECT_FALSE(writer->finish());
        // A late abort must not delete a video that finish has already completed; the folder
        // listing below shows this for the first round.
        writer->abort();
        EXPECT_EQ(writer->getError(), before);
        writer.reset();
        EXPECT_EQ(folderEntries(folder), finishFirst ? juce::StringArray("v.mp4") : juce::StringArray());
    }
}

// The first failure owns the error text. finish fails as well, but its more general message must
// not hide the cause.
TEST(VideoWriter, AWritingFailureKeepsItsFirstText)
{
    const auto folder = freshVideoFolder("first-text");
    juce::String error;
    auto writer = createWriter(folder.getChildFile("v.mp4"), error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_FALSE(writer->addFrame(juce::Image()));
    EXPECT_EQ(writer->getError(), "Couldn't add a video frame.");
    EXPECT_FALSE(writer->finish()); // no frame written: would say "The video didn't finish writing."
    EXPECT_EQ(writer->getError(), "Couldn't add a video frame.");
    writer.reset();
    EXPECT_TRUE(folderEntries(folder).isEmpty());
}

// Video encoders are tried in list order until the writer opens. When all attempts fail, the
// caller gets the text of the last one, and no attempt may leave a file behind.
TEST(VideoWriter, EncoderAttempts)
{
    struct Case
    {
        const char* what;
        juce::StringArray video;
        const char* audio;
        const char* error; // empty: the writer opens
    };
    // The third case tells the first text from the last: libx264 is found, so that attempt fails
    // on the audio encoder, and then the missing video encoder replaces the text. The mpeg4 case
    // shows that an encoder that exists is still refused if it does not produce H.264.
    const Case cases[] = {
        {"first fails, second works", {"no-such-h264", "libx264"}, "aac", ""},
        {"missing encoder twice", {"no-such-h264", "another-missing"}, "aac", "H.264 encoder not available."},
        {"both fail, the second's text stays",
         {"libx264", "no-such-h264"},
         "no-such-aac",
         "H.264 encoder not available."},
        {"audio encoder missing", {"libx264"}, "no-such-aac", "AAC encoder not available."},
        {"not an H.264 encoder", {"mpeg4"}, "aac", "H.264 encoder not available."},
        {"no attempt at all", {}, "aac", "Couldn't start the video encoder."},
    };
    for (const auto& c : cases)
    {
        const auto folder = freshVideoFolder("attempts");
        WriterOptions options;
        options.videoEncoders = c.video;
        options.audioEncoder = c.audio;
        // Starting with old text proves that a failed createWriter overwrites it.
        juce::String error = "stale";
        auto writer = createWriter(folder.getChildFile("a.mp4"), error, options);
        if (juce::String(c.error).isEmpty())
        {
            ASSERT_NE(writer, nullptr) << c.what << ": " << error;
            EXPECT_TRUE(writer->getError().isEmpty()) << c.what;
            writer.reset();
        }
        else
        {
            EXPECT_EQ(writer, nullptr) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
        }
        EXPECT_TRUE(folderEntries(folder).isEmpty())
            << c.what << ": " << folderEntries(folder).joinIntoString(",");
    }
}

// The target's parent is a plain file, so no folder can be made there. The writer must give up
// without replacing or changing that file.
TEST(VideoWriter, AParentThatIsAFileMakesNoWriter)
{
    const auto folder = freshVideoFolder("parent-file");
    const auto notAFolder = folder.getChildFile("plain");
    ASSERT_TRUE(notAFolder.replaceWithText("keep me"));
    juce::String error;
    EXPECT_EQ(createWriter(notAFolder.getChildFile("v.mp4"), error), nullptr);
    EXPECT_EQ(error, "Couldn't create the video file.");
    EXPECT_EQ(folderEntries(folder), juce::StringArray("plain"));
    EXPECT_EQ(notAFolder.loadFileAsString(), "keep me");
}

// Makes writing fail in the middle of a video by capping the file size, and checks that the
// failure is reported and the partial file removed.
TEST(VideoWriter, ADiskFillingPartWayLeavesNothing)
{
    const auto folder = freshVideoFolder("disk-full");
    const auto file = folder.getChildFile("v.mp4");
    juce::String error;
    auto writer = createWriter(file, error);
    ASSERT_NE(writer, nullptr) << error;

    // A fixed seed repeats the same noise in each run. Noise hardly compresses, so the 256 KB cap
    // is reached long before 90 frames are in.
    juce::Random random(7);
    auto noise = solidFrame(juce::Colours::black);
    bool ok = true;
    {
        // The cap is confined to this block, so the checks and the cleanup after it run without
        // it.
        const test::FileSizeLimit limit(256 * 1024);
        ok = writeVideo(
            *writer, 90,
            [&](int)
            {
                const juce::Image::BitmapData pixels(noise, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < pixels.height; ++y)
                {
                    auto* row = reinterpret_cast<juce::uint32*>(pixels.getLinePointer(y));
                    // nextInt gives 0 to 0xFFFFFF for the three colour bytes, and the alpha byte
                    // is set to full so that the pixel stays opaque.
                    for (int x = 0; x < pixels.width; ++x)
                        row[x] = 0xFF000000u | (juce::uint32)random.nextInt(0x1000000);
                }
                return noise;
            },
            [&](int) { return random.nextFloat() - 0.5f; });
        // finish is called only if all blocks went in, and its result counts too, because buffered
        // data may meet the cap only when it is flushed.
        ok = ok && writer->finish();
    }
    EXPECT_FALSE(ok);
    const auto text = writer->getError();
    // Buffering decides which call meets the cap first, so any of the three writing errors is
    // right.
    EXPECT_TRUE(text == "Couldn't add a video frame." || text == "Couldn't add audio." ||
                text == "The video didn't finish writing.")
        << text;
    writer->abort();
    writer.reset();
    EXPECT_TRUE(folderEntries(folder).isEmpty()) << folderEntries(folder).joinIntoString(",");
}

TEST(VideoWriter, FinishNeverReplacesAFileOfTheSameName)
{
    const auto folder = freshVideoFolder("taken");
    const auto file = folder.getChildFile("v.mp4");
    juce::String error;
    auto writer = createWriter(file, error);
    ASSERT_NE(writer, nullptr) << error;
    std::vector<float> sound(blockSamples, 0.0f);
    ASSERT_TRUE(writer->addAudio(sound.data(), nullptr, blockSamples));
    ASSERT_TRUE(writer->addFrame(solidFrame(juce::Colours::black)));
    // The name is taken after the writer has opened, so a check made only in createWriter would
    // miss it. finish has to notice the file and give up its own video.
    ASSERT_TRUE(file.replaceWithText("someone else's"));
    EXPECT_FALSE(writer->finish());
    EXPECT_EQ(writer->getError(), "Couldn't create the video file.");
    writer.reset();
    EXPECT_EQ(folderEntries(folder), juce::StringArray("v.mp4"));
    EXPECT_EQ(file.loadFileAsString(), "someone else's");
}

TEST(VideoWriter, UnfinishedFilesAreRemoved)
{
    struct Case
    {
        const char* what;
        int frames;
        bool callFinish;
        const char* error;
    };
    // A video without frames cannot be finished and reports that. Destroying a writer halfway is
    // not a failure, so its error stays empty, but the partial file goes in both cases.
    for (const auto& c : {Case{"no frame then finish", 0, true, "The video didn't finish writing."},
                          Case{"destroyed while writing", 3, false, ""}})
    {
        const auto folder = freshVideoFolder("unfinished");
        juce::String error;
        auto writer = createWriter(folder.getChildFile("v.mp4"), error);
        ASSERT_NE(writer, nullptr) << error;
        ASSERT_EQ(folderEntries(folder).size(), 1); // the hidden partial file
        EXPECT_TRUE(folderEntries(folder)[0].startsWithChar('.'));
        std::vector<float> sound(blockSamples, 0.0f);
        for (int j = 0; j < c.frames; ++j)
        {
            ASSERT_TRUE(writer->addAudio(sound.data(), nullptr, blockSamples));
            ASSERT_TRUE(writer->addFrame(solidFrame(juce::Colours::black)));
        }
        if (c.callFinish)
        {
            EXPECT_FALSE(writer->finish()) << c.what;
        }
        EXPECT_EQ(writer->getError(), c.error) << c.what;
        writer.reset();
        EXPECT_TRUE(folderEntries(folder).isEmpty()) << c.what;
    }
}

// finish watches the exit flag of the juce::Thread it runs on, so the writer has to live on such a
// thread here rather than on the test's own.
TEST(VideoWriter, FinishStopsWhenItsThreadIsAskedToExit)
{
    const auto folder = freshVideoFolder("stopped-finish");
    struct Writing : juce::Thread
    {
        explicit Writing(juce::File f) : juce::Thread("video test"), file(std::move(f)) {}
        void run() override
        {
            juce::String error;
            auto writer = createWriter(file, error);
            if (writer == nullptr)
                return;
            std::vector<float> sound(blockSamples, 0.0f);
            const auto frame = solidFrame(juce::Colours::grey);
            for (int j = 0; j < 30; ++j)
                if (!writer->addAudio(sound.data(), nullptr, blockSamples) || !writer->addFrame(frame))
                    return;
            // The flag is raised only after all 30 frames are in, which leaves finish as the call
            // that must react to it.
            signalThreadShouldExit();
            finished = writer->finish();
            made = true;
        }
        juce::File file;
        // finished starts as true so that only a real refusal by finish turns it false. made tells
        // that case apart from a run that returned early.
        bool finished = true, made = false;
    } writing(folder.getChildFile("v.mp4"));
    writing.startThread();
    // The fields are read only once the thread has ended, so they need no lock. The writer is
    // local to run and is gone by then too, which lets the folder be checked.
    ASSERT_TRUE(writing.waitForThreadToExit(60000));
    ASSERT_TRUE(writing.made);
    EXPECT_FALSE(writing.finished);
    EXPECT_TRUE(folderEntries(folder).isEmpty());
}

} // namespace
} // namespace quorvane::viz
