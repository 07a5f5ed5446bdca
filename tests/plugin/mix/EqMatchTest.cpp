/*
 * Tests the EQ match from end to end: a song is read on the matcher's thread, the track is
 * captured tick by tick, and the difference between their spectra becomes EQ bands. Songs are made
 * from seeded noise in a temporary folder, so each outcome can be worked out beforehand. The plain
 * tests drive a matcher or the fit alone, while the fixture tests go through the panel and its
 * rack. The matcher's state links thread and test: 1 while a song is being read, 2 once it is
 * read, -1 when reading failed and 0 when idle.
 */
#include "MixPanelFixture.h"

#include "mix/dsp/RackTables.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

using namespace quorvane;
using namespace quorvane::test;

namespace
{
// Compared word for word with the panel's status text, so a change of wording there has to be made
// here too.
constexpr const char* failureText = "EQ MATCH couldn't read that file (try a WAV, AIFF, FLAC or MP3)";

// A folder of test songs, removed afterwards.
struct SongFolder
{
    SongFolder()
    {
        // The random 64-bit suffix gives each instance its own folder, so tests running side by
        // side don't delete each other's songs.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("qv-songs-" +
                                   juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
    }
    ~SongFolder() { folder.deleteRecursively(); }

    // Returns an empty File when the format can't make a writer for this rate, channel count or
    // bit depth. The writer is destroyed on return, which completes the file before the caller
    // opens it.
    juce::File write(const juce::String& name, juce::AudioFormat& format,
                     const juce::AudioBuffer<float>& audio, double rate, int bits = 16) const
    {
        auto file = folder.getChildFile(name);
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(out.get(), rate, (unsigned)audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            return {};
        // The writer owns the stream once it has been created, so the unique_ptr must let go or
        // the stream would be deleted twice. This has to come after the null check: without a
        // writer, the stream still belongs to out.
        out.release();
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return file;
    }
    juce::File wav(const juce::String& name, const juce::AudioBuffer<float>& audio,
                   double rate = 48000.0) const
    {
        juce::WavAudioFormat f;
        return write(name, f, audio, rate, 24);
    }
    // MP3 through Debian's lame, from a WAV of the same audio.
    juce::File mp3(const juce::String& name, const juce::AudioBuffer<float>& audio,
                   double rate = 48000.0) const
    {
        // The WAV stays beside the MP3 under its own name and goes away with the folder.
        const auto source = wav(name + ".source.wav", audio, rate);
        const auto file = folder.getChildFile(name);
        juce::ChildProcess lame;
        if (!lame.start(juce::StringArray{"lame", "--quiet", "-b", "192", source.getFullPathName(),
                                          file.getFullPathName()}))
            return {};
        // Waits up to a minute for the encoder to end, as the file may be incomplete before that.
        // The exit code isn't looked at, so callers check that the file exists.
        lame.waitForProcessToFinish(60000);
        return file;
    }
    juce::File folder;
};

// Uniform noise between -level and +level, the same on every run for a given seed. One value is
// drawn per sample and copied to each channel, so a stereo buffer holds identical sides and the
// channel count doesn't change the sequence. A level of 0 gives silence.
juce::AudioBuffer<float> noise(int samples, float level = 0.3f, int channels = 2, int64_t seed = 5)
{
    juce::Random r(seed);
    juce::AudioBuffer<float> b(channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        const float v = level * (r.nextFloat() * 2.0f - 1.0f);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample(ch, i, v);
    }
    return b;
}

// Reads a song on the match thread as the panel starts it, and waits for its result.
int readSong(const juce::File& file)
{
    mix::EqMatcher matcher;
    matcher.songFile = file;
    // Set before the thread starts, because the wait below ends as soon as the state is no longer
    // 1. Setting it afterwards could overwrite a result the thread had already stored. A return
    // value of 1 means that the minute ran out.
    matcher.state = 1;
    matcher.startThread();
    pumpMessagesUntil([&] { return matcher.state.load() != 1; }, 60000);
    return matcher.state.load();
}

// Fits bands to a curve given in dB per grid index, not per frequency. The track is flat at 0 dB,
// so the song's curve is itself the difference to be matched.
std::vector<mix::EqBand> fit(const std::function<double(int)>& songDb)
{
    double song[mix::matchGridPoints], track[mix::matchGridPoints];
    for (int i = 0; i < mix::matchGridPoints; ++i)
    {
        song[i] = songDb(i);
        track[i] = 0.0;
    }
    return mix::fitMatchBands(song, track);
}

// Holds a panel with its rack and a song folder for each test. The rig is declared before p
// because p refers to the panel inside it.
struct EqMatchTest : ::testing::Test
{
    PanelRig rig;
    mix::MixPanel& p = *rig.panel;
    SongFolder songs;

    void waitForSong()
    {
        // Also returns when the minute is up, so a test that depends on the outcome checks the
        // state or what the next tick makes of it.
        pumpMessagesUntil([&] { return p.matcher.state.load() != 1; }, 60000);
    }
    // Plays the track into the rack until the match fits (or the tick limit).
    void playUntilFitted(int maxTicks = 400, float level = 0.25f)
    {
        // Each round feeds audio and then ticks the panel. While the song is still being read, the
        // short message pump gives the reading thread time, so the ticks aren't used up before it
        // finishes. Reaching the limit leaves the matcher active, which is why callers check that
        // flag afterwards.
        for (int t = 0; t < maxTicks && p.matcher.active; ++t)
        {
            rig.feed(8, level);
            rig.tick();
            if (p.matcher.state.load() == 1)
                pumpMessagesFor(1);
        }
    }
};
} // namespace

// Reading needs enough audible material, not just a long enough file. The lengths fit frames of
// 8192 samples that start every 4096: 8191 samples hold no frame, 20480 hold (20480 - 8192) / 4096
// + 1 = 4 and are refused, while 24576 hold 5 and are accepted.
TEST(EqMatchSongTest, SongLengthsAndSilenceDecideWhetherASongReads)
{
    SongFolder songs;
    // The buffer is long enough to be accepted, but only its first 16384 samples carry noise.
    // Frames starting at 0, 4096, 8192 and 12288 touch that part, so four count and the song must
    // be refused.
    auto fourFrames = noise(65536);
    for (int i = 16384; i < 65536; ++i)
        for (int ch = 0; ch < 2; ++ch)
            fourFrames.setSample(ch, i, 0.0f);
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        int state;
    };
    const Case cases[] = {{"8191.wav", noise(8191), -1},       {"20480.wav", noise(20480), -1},
                          {"24576.wav", noise(24576), 2},      {"silent.wav", noise(48000, 0.0f), -1},
                          {"four-frames.wav", fourFrames, -1}, {"mono.wav", noise(30000, 0.3f, 1), 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readSong(songs.wav(c.name, c.audio)), c.state);
    }
}

// Puts the audible part on either side of the 300 s mark: ten seconds of noise after it must not
// count, and 290 s before it must. The 8 kHz rate keeps a 310 s song down to 2,480,000 samples per
// channel.
TEST(EqMatchSongTest, OnlyTheFirstFiveMinutesCount)
{
    SongFolder songs;
    const double rate = 8000.0;
    auto late = noise((int)(rate * 310.0));
    // With two arguments, clear takes a start and a length and covers all channels. The
    // three-argument calls below take the channel first.
    late.clear(0, (int)(rate * 300.0)); // silent for 300 s, then noise
    if (late.getNumChannels() > 1)
        late.clear(1, 0, (int)(rate * 300.0));
    EXPECT_EQ(readSong(songs.wav("late.wav", late, rate)), -1);
    auto early = noise((int)(rate * 310.0));
    early.clear(0, (int)(rate * 290.0), (int)(rate * 20.0));
    early.clear(1, (int)(rate * 290.0), (int)(rate * 20.0));
    EXPECT_EQ(readSong(songs.wav("early.wav", early, rate)), 2);
}

TEST(EqMatchSongTest, EveryDecodableFormatReadsAndBrokenFilesFail)
{
    SongFolder songs;
    const auto audio = noise(48000 * 2);
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto flacFile = songs.write("song.flac", flac, audio, 48000.0, 16);
    const auto mp3File = songs.mp3("song.mp3", audio);
    // Stops here when no MP3 was made, because a missing encoder would otherwise look like a
    // decoder that can't read MP3.
    ASSERT_TRUE(mp3File.existsAsFile()) << "lame is needed (tools/install-deps.sh)";
    struct Case
    {
        juce::File file;
        int state;
    };
    // Copies at most the first 600 bytes, so the file begins like a real FLAC or MP3 but breaks
    // off almost at once.
    auto truncated = [&](const juce::File& f, const juce::String& name)
    {
        juce::MemoryBlock data;
        f.loadFileAsData(data);
        const auto out = songs.folder.getChildFile(name);
        out.replaceWithData(data.getData(), std::min<size_t>(data.getSize(), 600));
        return out;
    };
    // The extension promises a WAV while the content is plain text, so the name alone must not
    // make a file count as readable.
    const auto text = songs.folder.getChildFile("notes.wav");
    text.replaceWithText("this is not audio at all, only words\n");
    const auto empty = songs.folder.getChildFile("empty.flac");
    empty.create();
    const auto m4a = songs.folder.getChildFile("song.m4a");
    // Writes 4096 bytes of raw sample memory, that is 1024 floats, which form no M4A container.
    m4a.replaceWithData(audio.getReadPointer(0), 4096);
    const Case cases[] = {{songs.wav("song.wav", audio), 2},
                          {songs.write("song.aiff", aiff, audio, 48000.0, 16), 2},
                          {flacFile, 2},
                          {songs.write("song.ogg", ogg, audio, 48000.0, 16), 2},
                          {mp3File, 2},
                          {text, -1},
                          {truncated(flacFile, "cut.flac"), -1},
                          {truncated(mp3File, "cut.mp3"), -1},
                          {empty, -1},
                          {m4a, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName());
        // Without this check, a file that was never written could pass as one of the cases
        // expected to give -1.
        ASSERT_TRUE(c.file.existsAsFile());
        EXPECT_EQ(readSong(c.file), c.state);
    }
}

// The thread only stores the failure; the panel acts on it at its next tick. That tick shows the
// text, ends the match, returns the state to 0 and clears the progress line.
TEST_F(EqMatchTest, AnUnreadableSongEndsInTheFailureTextAtTheNextTick)
{
    const auto text = songs.folder.getChildFile("notes.wav");
    text.replaceWithText("not audio");
    p.songChosen(text);
    EXPECT_TRUE(p.matcher.active);
    EXPECT_EQ(p.matchProgress, "MATCH: reading notes.wav... play your track now");
    waitForSong();
    rig.tick();
    EXPECT_EQ(p.statusText, failureText);
    EXPECT_FALSE(p.matcher.active);
    EXPECT_EQ(p.matcher.state.load(), 0);
    EXPECT_TRUE(p.matchProgress.isEmpty());

    // A folder or a missing path changes nothing.
    p.songChosen(songs.folder);
    p.songChosen(songs.folder.getChildFile("missing.wav"));
    EXPECT_FALSE(p.matcher.active);
}

TEST_F(EqMatchTest, TheMenuOffersCancelAndUndoOnlyWhenTheyApply)
{
    // Returns false for an id that isn't in the menu as well as for a disabled item, so the
    // negative checks accept either.
    auto enabled = [](const juce::PopupMenu& m, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    };
    auto menu = p.buildMatchMenu();
    EXPECT_TRUE(enabled(menu, 1));
    EXPECT_FALSE(enabled(menu, 2));
    EXPECT_FALSE(enabled(menu, 3));

    p.songChosen(songs.wav("song.wav", noise(48000 * 4)));
    EXPECT_TRUE(enabled(p.buildMatchMenu(), 2));
    // Item 2 cancels. The checks follow without a pump or a tick, so the call itself must stop the
    // thread and reset the state before it returns.
    p.matchMenuResult(2);
    EXPECT_EQ(p.statusText, "EQ MATCH cancelled");
    EXPECT_FALSE(p.matcher.active);
    EXPECT_EQ(p.matcher.state.load(), 0);
    EXPECT_FALSE(p.matcher.isThreadRunning());
    EXPECT_FALSE(enabled(p.buildMatchMenu(), 2));
}

TEST_F(EqMatchTest, ASongThroughABellGivesThatBellBackAndUndoRestoresTheRack)
{
    // The song: the track's kind of noise through +6 dB at 1 kHz, narrow enough that the mid-range
    // loudness both spectra are normalised to hardly moves.
    auto song = noise(48000 * 20, 0.25f, 2, 77);
    // The last argument is a linear gain: a factor of 2 is 20 * log10(2), about 6.02 dB. The 3.0
    // before it is the Q.
    auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter(48000.0, 1000.0f, 3.0f, 2.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        // A filter remembers earlier samples, so each channel gets its own; sharing one would
        // carry the end of the left channel into the start of the right.
        juce::dsp::IIR::Filter<float> filter(coefficients);
        auto* d = song.getWritePointer(ch);
        for (int i = 0; i < song.getNumSamples(); ++i)
            d[i] = filter.processSample(d[i]);
    }
    // The rack is off with the EQ model OFF; the match switches both on to hear the track.
    rig.putBand(7, mix::highShelf, 9000.0f, -4.0f);
    rig.tick();
    p.songChosen(songs.wav("Reference Song.wav", song));
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), (int)mix::eqClean);
    EXPECT_EQ(rig.get("rackOn"), 1.0f);

    rig.tick();
    EXPECT_TRUE(p.matchProgress.startsWith("MATCH to Reference Song: ")) << p.matchProgress;
    EXPECT_TRUE(p.matchProgress.endsWith("s)")) << p.matchProgress;
    waitForSong();
    rig.feed(16);
    rig.tick();
    EXPECT_TRUE(p.matchProgress.startsWith("MATCH to Reference Song: song read. Play your track ("))
        << p.matchProgress;

    // Silence does not count toward the eight seconds.
    const double before = p.matcher.trackSeconds;
    rig.feed(16, 0.0f);
    rig.tick();
    rig.feed(16, 0.0f);
    rig.tick();
    EXPECT_EQ(p.matcher.trackSeconds, before);

    playUntilFitted();
    // The checks below read the fitted bands, which mean nothing if the tick limit ended the loop
    // first.
    ASSERT_FALSE(p.matcher.active);
    ASSERT_GE(rig.get("b1On"), 0.5f);
    EXPECT_EQ(juce::roundToInt(rig.band(1, "Type")), (int)mix::bell);
    // Allows a sixth of an octave either way, which is about 891 to 1122 Hz around the 1 kHz bell.
    EXPECT_LT(std::abs(std::log2(rig.band(1, "Hz") / 1000.0f)), 1.0f / 6.0f) << rig.band(1, "Hz");
    // Both spectra are normalised to their 100 Hz - 5 kHz mean, which the bell itself lifts: the +6 dB
    // come back less that lift.
    double lift = 0.0;
    int mid = 0;
    for (int i = 0; i < mix::matchGridPoints; ++i)
        if (mix::matchGridHz(i) >= 100.0 && mix::matchGridHz(i) <= 5000.0)
        {
            // Averages the filter's own response in dB over the grid points in that range. With a
            // lift of 0.5 dB, for example, the fitted gain would be expected at 5.5 dB, give or
            // take 1 dB.
            lift += juce::Decibels::gainToDecibels(
                coefficients->getMagnitudeForFrequency(mix::matchGridHz(i), 48000.0));
            ++mid;
        }
    lift /= mid;
    EXPECT_GT(lift, 0.3);
    EXPECT_NEAR(rig.band(1, "Gain"), 6.0 - lift, 1.0) << rig.processor().makeRackString();
    // The match replaces the whole rack, so the high shelf set up earlier must be off until undo
    // brings it back.
    EXPECT_EQ(rig.band(7, "On"), 0.0f);
    EXPECT_TRUE(p.statusText.startsWith("EQ MATCH: ")) << p.statusText;
    EXPECT_TRUE(
        p.statusText.endsWith(" bands move your track toward Reference Song. Use SCALE to go halfway"));
    EXPECT_TRUE(p.matchProgress.isEmpty());

    // Item 3 is undo. It must restore the switches the match changed on its own, rack and EQ
    // model, as well as the bands, and the stored rack is used up afterwards.
    p.matchMenuResult(3);
    EXPECT_EQ(p.statusText, "EQ MATCH undone");
    EXPECT_TRUE(p.undoRack.isEmpty());
    EXPECT_EQ(rig.get("rackOn"), 0.0f);
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), (int)mix::eqOff);
    EXPECT_EQ(rig.band(7, "On"), 1.0f);
    EXPECT_NEAR(rig.band(7, "Gain"), -4.0f, 0.01f);
    EXPECT_EQ(rig.band(1, "On"), 0.0f);
}

TEST_F(EqMatchTest, ASecondSongRestartsTheMatch)
{
    // A minute of noise makes it likely that the first song is still being read when the second is
    // chosen. Track audio is fed in between, so the zero counts below show that what was captured
    // for the first song is dropped.
    p.songChosen(songs.wav("first.wav", noise(48000 * 60)));
    rig.feed(16);
    rig.tick();
    p.songChosen(songs.wav("second.wav", noise(48000 * 3, 0.25f, 2, 9)));
    EXPECT_EQ(p.matcher.trackFrames, 0);
    EXPECT_EQ(p.matcher.trackSeconds, 0.0);
    EXPECT_EQ(p.matcher.songName, "second");
    waitForSong();
    EXPECT_EQ(p.matcher.state.load(), 2);
    playUntilFitted();
    EXPECT_FALSE(p.matcher.active);
    EXPECT_TRUE(p.statusText.contains("second")) << p.statusText;
}

TEST(EqMatchCaptureTest, TheCaptureCountSurvivesTheRingCountWrapping)
{
    mix::EqMatcher matcher;
    // A ring whose 32-bit count passes 2^31 while the track plays, 1024 samples a tick.
    uint32_t count = 0x7FFFF000u - 3u * 1024u;
    // The count starts 7168 below 2^31 and reaches it after seven steps of 1024, where a signed
    // 32-bit value would turn negative. Captures are due at ticks 0, 4, 8 and so on up to 36, so a
    // gap that breaks at the crossing changes the total.
    int captures = 0;
    for (int tick = 0; tick < 40; ++tick, count += 1024u)
        captures += matcher.captureDue(count) ? 1 : 0;
    EXPECT_EQ(captures, 10); // the first tick, then every fourth
    EXPECT_TRUE(matcher.captured);
}

TEST(EqMatchFitTest, FittedBandsFollowTheDifference)
{
    struct Case
    {
        const char* what;
        std::function<double(int)> song;
        int type;
        double hz, q, gain; // of the first band; a negative Hz or Q is not checked
    };
    // Each row bends the curve so that one rule decides the first band. In the last row, 5 dB at
    // points 1 to 3 loses to 4 dB around point 60, because differences near the edges are weighted
    // down when the peak is picked.
    const Case cases[] = {
        {"one point: the narrowest bell", [](int i) { return i == 60 ? 8.0 : 0.0; }, mix::bell,
         mix::matchGridHz(60), 4.11, -1},
        {"a region past four octaves", [](int i) { return i < 15    ? 6.0
                                                          : i <= 75 ? 12.0
                                                                    : -30.0; }, mix::bell,
         mix::matchGridHz(16), 0.3, -1},
        {"a low peak: a shelf at 30 Hz at the least", [](int i) { return i == 0 ? 8.0 : 0.0; }, mix::lowShelf,
         30.0, 1.0, -1},
        {"a high peak: a shelf at 16 kHz at the most", [](int i) { return i == 119 ? 8.0 : 0.0; },
         mix::highShelf, 16000.0, 1.0, -1},
        {"too much: held at 12 dB", [](int i) { return i <= 20 ? 30.0 : 0.0; }, mix::lowShelf, -1, 1.0, 12.0},
        {"edges weigh less", [](int i) { return i >= 1 && i <= 3 ? 5.0 : (i >= 59 && i <= 61 ? 4.0 : 0.0); },
         mix::bell, mix::matchGridHz(60), -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto bands = fit(c.song);
        ASSERT_FALSE(bands.empty());
        EXPECT_LE(bands.size(), 8u);
        const auto& b = bands[0];
        EXPECT_EQ(b.type, c.type);
        if (c.hz > 0)
        {
            EXPECT_NEAR(b.freqHz, c.hz, c.hz * 1e-4);
        }
        if (c.q > 0)
        {
            EXPECT_NEAR(b.q, c.q, 0.01);
        }
        // A gain of -1 means not checked, just like a negative Hz or Q, so this table can't
        // express an expected cut.
        if (c.gain > 0)
        {
            EXPECT_NEAR(b.gainDb, c.gain, 1e-4);
        }
        // These limits hold for the later bands too: at most 12 dB either way, switched on, not
        // dynamic and with slope index 1.
        for (const auto& band : bands)
        {
            EXPECT_LE(std::abs(band.gainDb), 12.0f);
            EXPECT_TRUE(band.on);
            EXPECT_FALSE(band.dynamic);
            EXPECT_EQ(band.slope, 1);
        }
    }
    // Brackets the level below which a difference is left alone: 0.9 dB gives no band, 1.3 dB
    // gives at least one.
    EXPECT_TRUE(fit([](int i) { return i >= 40 && i <= 50 ? 0.9 : 0.0; }).empty());
    EXPECT_FALSE(fit([](int i) { return i >= 40 && i <= 50 ? 1.3 : 0.0; }).empty());
    // The stop test reads the unweighted difference: 1.5 dB at the edge still counts.
    EXPECT_FALSE(fit([](int i) { return i <= 3 ? 1.5 : 0.0; }).empty());
}

TEST_F(EqMatchTest, AMatchWithNothingToMoveSaysSo)
{
    // Fills in the matcher's results by hand and calls the fit directly, so neither a thread nor
    // audio is involved. Equal powers at equal rates leave a difference of 0 dB, and hence no
    // bands. The old band is still switched off, so the undo rack must be kept.
    p.matcher.songName = "Twin";
    p.matcher.songPower.assign(4096, 1.0);
    p.matcher.trackPower.assign(4096, 1.0);
    p.matcher.songRate = p.matcher.trackRate = 48000.0;
    rig.putBand(3, mix::bell, 500.0f, 2.0f);
    p.fitMatch();
    EXPECT_EQ(p.statusText, "EQ MATCH: your track already sits close to Twin");
    EXPECT_EQ(rig.band(3, "On"), 0.0f);
    EXPECT_FALSE(p.undoRack.isEmpty());
}
