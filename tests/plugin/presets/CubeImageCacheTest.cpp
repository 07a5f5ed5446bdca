/*
 * Tests the pictures of the store's packs from bytes to screen: which bytes decode, how an id
 * becomes a file name and a URL path, what is drawn without a picture, and how the cache fetches
 * one. Asking for a picture returns at once, with an invalid image while it is missing, and starts
 * a download; the answer arrives through the message loop, so tests pump messages and ask again.
 * Cache and callback are shared by the whole process, so the fixture releases them before and
 * after each test.
 */
#include "core/services/ServicesTestFixture.h"

#include "presets/packs/PackCatalogue.h"
#include "presets/ui/CubeImageCache.h"
#include "presets/ui/CubePicture.h"
#include "presets/ui/StoreDrawing.h"

namespace quorvane::test
{
namespace
{

juce::MemoryBlock pngOf(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// PNG stores its numbers with the highest byte first, so the shifts run 24, 16, 8, 0.
void putBigEndian(juce::MemoryBlock& block, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        block[at + (size_t)i] = (char)(v >> (24 - 8 * i));
}

// A whole PNG whose header claims the given size; only the header check stands between it and the
// decoder's allocation.
juce::MemoryBlock pngClaiming(juce::uint32 width, juce::uint32 height)
{
    auto block = pngOf(4, 4, juce::Colours::red);
    // After the 8 byte signature come the header chunk's length and type, 4 bytes each, so the
    // width is at 16 and the height at 20.
    putBigEndian(block, 16, width);
    putBigEndian(block, 20, height);
    return block;
}

// Works on its own copy. The drop must not exceed the size, as the subtraction is unsigned and
// would wrap to a huge block.
juce::MemoryBlock truncated(juce::MemoryBlock block, size_t drop)
{
    block.setSize(block.getSize() - drop);
    return block;
}

TEST(CubePictureTest, OnlyWholePngsOfAtMost2048ASideDecode)
{
    const auto good = pngOf(40, 30, juce::Colours::green);
    // A sound picture in another format, refused for being no PNG.
    const auto jpeg = []
    {
        juce::Image image(juce::Image::RGB, 8, 8, true);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream(image, out);
        return out.getMemoryBlock();
    }();

    // Cutting 20 bytes takes the 12 byte end chunk and 8 bytes before it; keeping 33 leaves the
    // signature and the 25 byte header chunk with no pixels at all.
    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        {"60000 x 60000 header", pngClaiming(60000, 60000)},
        {"2049 wide", pngClaiming(2049, 4)},
        {"2049 high", pngClaiming(4, 2049)},
        {"zero wide", pngClaiming(0, 4)},
        {"truncated", truncated(good, 20)},
        {"header only", truncated(good, good.getSize() - 33)},
        {"jpeg", jpeg},
        {"text", juce::MemoryBlock("not a picture", 13)},
        {"empty", {}},
    };

    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(packs::decodeCubePicture(bytes).isValid()) << name;

    const auto picture = packs::decodeCubePicture(good);
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 40);
    EXPECT_EQ(picture.getHeight(), 30);
    // Exactly 2048 is still allowed, so the limit lies between this and the 2049 above.
    EXPECT_TRUE(packs::decodeCubePicture(pngOf(2048, 1, juce::Colours::blue)).isValid());
}

TEST(CubePictureTest, CacheFilesLieDirectlyInTheCubesFolder)
{
    const auto folder = packs::storeFolder().getChildFile("cache/cubes");
    // A path that begins with a tilde or dots can mean another folder, so these ids check that the
    // file still lands in the cubes folder. Characters unfit for a file name are dropped, not
    // replaced: "a/b" and "a\b" both give ab.png.
    const std::pair<const char*, const char*> cases[] = {
        {"~", "~.png"},
        {"~root", "~root.png"},
        {"..", "...png"},
        {".", "..png"},
        {"", ".png"},
        {"a/b", "ab.png"},
        {"a\\b", "ab.png"},
        {"a/b?c", "abc.png"},
        {"neon-kit", "neon-kit.png"},
        {"a\"#@,;:<>*^|b", "ab.png"},
    };

    for (const auto& [id, name] : cases)
    {
        const auto file = packs::cubeCacheFile(id);
        EXPECT_EQ(file.getParentDirectory(), folder) << id;
        EXPECT_EQ(file.getFileName(), juce::String(name)) << id;
    }

    // The id is cut to 128 characters before .png is added, so long ids that agree that far share
    // a file.
    const auto longId = juce::String::repeatedString("x", 200);
    EXPECT_EQ(packs::cubeCacheFile(longId).getFileName(), juce::String::repeatedString("x", 128) + ".png");
}

TEST(CubePictureTest, RemoteNamesAreEscapedForAPath)
{
    // A slash inside an id becomes %2F and cannot open a new path segment. Letters beyond ASCII
    // are escaped byte by byte in UTF-8, two for the last letter here, and marks such as $ and !
    // stay as they are.
    const std::pair<juce::String, const char*> cases[] = {
        {"a/b?c", "packs/cubes/a%2Fb%3Fc.png"},
        {"neon-kit_2.x", "packs/cubes/neon-kit_2.x.png"},
        {",$*!'()", "packs/cubes/,$*!'().png"},
        {"a b#~%", "packs/cubes/a%20b%23%7E%25.png"},
        {juce::String::fromUTF8("\xc3\xa9"), "packs/cubes/%C3%A9.png"},
        {"", "packs/cubes/.png"},
    };

    for (const auto& [id, path] : cases)
        EXPECT_EQ(packs::cubePicturePath(id), juce::String(path)) << id;
}

TEST(CubePictureTest, PlaceholderIsThePackColourWithLighterOddCells)
{
    packs::releaseStoreArtworkCache();
    const juce::Colour colour(0xff3366cc);
    const auto lighter = packs::lighterCellColour(colour);
    // Each channel's distance from white is divided by 1.12 and the result cut to a whole number:
    // 0x33 = 51 gives 255 - 204 / 1.12 = 72, and the whole colour becomes (72, 118, 209).
    EXPECT_EQ(lighter, juce::Colour((juce::uint8)(255 - (255 - 0x33) / 1.12f),
                                    (juce::uint8)(255 - (255 - 0x66) / 1.12f),
                                    (juce::uint8)(255 - (255 - 0xcc) / 1.12f)));

    // Time 2.7 s with phase 0 puts the bob at 0, so the face sits at its rest position.
    juce::Image canvas(juce::Image::ARGB, 200, 200, true);
    {
        // The graphics context ends with this block, before the pixels are read.
        juce::Graphics g(canvas);
        packs::drawPackCube(g, {0, 0, 200, 200}, "offline", colour, 2.7f, 0.0f);
    }

    // Comes to a face of 110 px at (45, 45) with cells 34 px apart.
    const float c = 0.55f * 200, left = (200 - c) / 2, top = (200 - c) / 2, pitch = (c - 8) / 3;
    for (int i = 0; i < 9; ++i)
    {
        // Samples the middle of the cell, at 66, 100 or 134 on either axis, clear of its rounded
        // edges.
        const auto px = canvas.getPixelAt((int)(left + 5.5f + (float)(i % 3) * pitch + pitch / 2 - 1.5f),
                                          (int)(top + 5.5f + (float)(i / 3) * pitch + pitch / 2 - 1.5f));
        EXPECT_EQ(px, i % 2 == 0 ? colour : lighter) << i;
    }

    // Two pixels in from the left edge lies the dark body, outside the cells.
    EXPECT_EQ(canvas.getPixelAt((int)left + 2, (int)(top + c / 2)), juce::Colour(0xff0c0c0e));
    EXPECT_FALSE(packs::storeFolder().getChildFile("cache").exists());
    // Drawing may have asked for the picture, so requests are stopped before the cache they report
    // to is released.
    services::stopBackgroundRequests(3000);
    packs::releaseStoreArtworkCache();
}

TEST(CubePictureTest, ChipIsSizedToItsText)
{
    EXPECT_EQ(packs::storeChipSize({}, 10.5f), juce::Rectangle<float>(0, 0, 16.0f, 22.5f));
    const auto chip = packs::storeChipSize("4 PACKS", 10.5f);
    // Each of the seven characters brings 1.2 px of spacing, 8.4 in all, and 16 px of padding come
    // on top; the empty chip above is that padding alone.
    EXPECT_FLOAT_EQ(chip.getWidth(), packs::storeFont(10.5f).getStringWidthFloat("4 PACKS") + 1.2f * 7 + 16);
    EXPECT_GT(chip.getWidth(), 40.0f);
}

// Pictures fetched from an HTTP server on 127.0.0.1 into the temporary home's data folder.
class CubeImageFetchTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Drops what an earlier test left in memory, so the first request has to go to disk or
        // server.
        packs::releaseStoreArtworkCache();
        useService(server);
    }

    void TearDown() override
    {
        // Lets held answers go first, so that no request is still waiting on the server while the
        // base class cleans up.
        server.setStalling(false);
        ServicesTest::TearDown();
        packs::releaseStoreArtworkCache();
    }

    // Takes the id already escaped, because the path has to match what the client puts on the
    // wire.
    void serve(const juce::String& escaped, const LoopbackAnswer& answer)
    {
        server.setAnswer("/packs/cubes/" + escaped + ".png", answer);
    }

    static LoopbackAnswer bytesAnswer(const juce::MemoryBlock& bytes)
    {
        LoopbackAnswer a;
        a.body = bytes;
        return a;
    }

    // Counts exact matches of the path, so an escape written differently would count as another
    // picture.
    std::size_t requestsFor(const juce::String& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    // Asks until the picture arrives (or the time-out passes).
    static juce::Image waitForPicture(const juce::String& id, int timeoutMs = 8000)
    {
        // Each look is also a request: the first starts the download and later ones find it
        // pending. After a time-out the last call returns an invalid image.
        pumpMessagesUntil([&] { return packs::cubeImage(id).isValid(); }, timeoutMs);
        return packs::cubeImage(id);
    }

    static juce::String bytesOf(const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        // As hex text, so a mismatch can be read in the failure message; a file that cannot be
        // read gives an empty string.
        return juce::String::toHexString(block.getData(), (int)block.getSize(), 0);
    }

    LoopbackHttpServer server;
};

TEST_F(CubeImageFetchTest, FetchedOnceWrittenAsServedThenReadFromDisk)
{
    const auto png = pngOf(64, 64, juce::Colours::orange);
    serve("a%2Fb%3Fc", bytesAnswer(png));
    int arrivals = 0;
    packs::cubeImageCache().onArrival = [&] { ++arrivals; };

    // The first call cannot have the picture yet; it answers with an invalid image and starts the
    // fetch.
    EXPECT_FALSE(packs::cubeImage("a/b?c").isValid());
    const auto picture = waitForPicture("a/b?c");
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), 64);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(requestsFor("/packs/cubes/a%2Fb%3Fc.png"), 1u);
    EXPECT_EQ(server.requestCount(), 1u);

    const auto file = dataFolder().getChildFile("cache/cubes/abc.png");
    ASSERT_TRUE(file.existsAsFile());
    // The file holds the served bytes themselves, not a picture encoded again.
    EXPECT_EQ(bytesOf(file), juce::String::toHexString(png.getData(), (int)png.getSize(), 0));
    // Exactly one entry, so no partial or temporary file stays beside it.
    EXPECT_EQ(dataFolder()
                  .getChildFile("cache/cubes")
                  .getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles),
              1);

    // As at unload: the next process finds the picture on disk and asks the server nothing.
    packs::releaseStoreArtworkCache();
    const auto again = packs::cubeImage("a/b?c");
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.getPixelAt(10, 10), juce::Colours::orange);
    // An id that differs only in removed characters shares the file.
    EXPECT_TRUE(packs::cubeImage("abc").isValid());
    // Gives a stray request time to show before the count is read again.
    pumpMessagesFor(50);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(CubeImageFetchTest, GarbageCacheFileIsFetchedAgainAndOverwritten)
{
    const auto png = pngOf(16, 16, juce::Colours::purple);
    const auto file = dataFolder().getChildFile("cache/cubes/deep.png");

    // One file is no picture at all, the other a PNG whose header claims too large a size; both
    // have to count as missing.
    for (const auto& garbage : {juce::MemoryBlock("garbage", 7), pngClaiming(60000, 60000)})
    {
        // Forgets the picture of the round before, which would otherwise be answered from memory
        // without a look at the file.
        packs::releaseStoreArtworkCache();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(garbage.getData(), garbage.getSize()));
        serve("deep", bytesAnswer(png));
        const auto before = server.requestCount();

        ASSERT_TRUE(waitForPicture("deep").isValid());
        EXPECT_EQ(server.requestCount(), before + 1);
        EXPECT_EQ(bytesOf(file), juce::String::toHexString(png.getData(), (int)png.getSize(), 0));
    }
}

TEST_F(CubeImageFetchTest, FailuresAndBombsLeaveThePlaceholderNoFileAndNoRetry)
{
    LoopbackAnswer endless;
    // The body opens with a good PNG and then never ends, so the download has to be cut off by its
    // size.
    endless.endless = true;
    endless.body = pngOf(8, 8, juce::Colours::red);

    const std::pair<const char*, LoopbackAnswer> cases[] = {
        {"missing", LoopbackAnswer::text(404, {})},
        {"server error", bytesAnswer(pngOf(8, 8, juce::Colours::red))},
        {"bomb", bytesAnswer(pngClaiming(60000, 60000))},
        {"truncated", bytesAnswer(truncated(pngOf(64, 64, juce::Colours::red), 30))},
        {"not a picture", LoopbackAnswer::text(200, "<html></html>")},
        {"endless", endless},
        {"redirected away", LoopbackAnswer::redirect(302, "https://evil.example/x.png")},
    };
    int arrivals = 0;
    packs::cubeImageCache().onArrival = [&] { ++arrivals; };

    for (const auto& [id, answer] : cases)
    {
        auto a = answer;
        if (juce::String(id) == "server error")
            a.status = 500;
        serve(juce::String(id).replace(" ", "%20"), a);
        EXPECT_FALSE(packs::cubeImage(id).isValid()) << id;
    }

    // Waits until no download is running or queued; only then is the number of requests final.
    ASSERT_TRUE(pumpMessagesUntil([] { return packs::pendingCubeDownloads() == 0; }, 20000));
    const auto asked = server.requestCount();
    // One request for each id, so neither a failure nor the redirect led to a second.
    EXPECT_EQ(asked, std::size(cases));

    // Asking again must neither show a picture nor start a request: a failure is remembered for as
    // long as the cache lives.
    for (const auto& [id, answer] : cases)
        EXPECT_FALSE(packs::cubeImage(id).isValid()) << id;

    pumpMessagesFor(50);
    EXPECT_EQ(server.requestCount(), asked);
    EXPECT_EQ(arrivals, 0);
    // Not even the folder is made, so it is created only when there is a picture to store.
    EXPECT_FALSE(dataFolder().getChildFile("cache").exists());
    // The limit is 64 MiB. It is a generous bound that shows the endless answer was dropped, not
    // the exact size at which that happens.
    EXPECT_LT(server.endlessBytesSent(), (std::size_t)64 * 1024 * 1024);
}

TEST_F(CubeImageFetchTest, AtMostFourDownloadsAtOnceTheRestInOrder)
{
    // Held answers keep the first downloads running, so the number of them can be read at leisure.
    server.setStalling(true);

    for (int i = 0; i < 7; ++i)
    {
        serve("p" + juce::String(i), bytesAnswer(pngOf(8, 8, juce::Colours::white)));
        packs::cubeImage("p" + juce::String(i));
    }

    ASSERT_TRUE(server.waitForRequests(1, 5000));
    pumpMessagesFor(300);
    // The server takes one connection at a time; the client side shows how many run.
    EXPECT_EQ(services::runningBackgroundRequests(), packs::maxCubeDownloads);
    // Pending counts both kinds: four running and three queued.
    EXPECT_EQ(packs::pendingCubeDownloads(), 7);
    server.setStalling(false);

    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(waitForPicture("p" + juce::String(i)).isValid()) << i;

    // The queued three start only as the first four finish; threads started close together may reach
    // the server in either order, so the halves are compared as sets.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 7u);
    juce::StringArray firstFour, lastThree;
    for (size_t i = 0; i < requests.size(); ++i)
        (i < 4 ? firstFour : lastThree).add(requests[i].path);
    firstFour.sort(false);
    lastThree.sort(false);
    EXPECT_EQ(firstFour, juce::StringArray("/packs/cubes/p0.png", "/packs/cubes/p1.png",
                                           "/packs/cubes/p2.png", "/packs/cubes/p3.png"));
    EXPECT_EQ(lastThree,
              juce::StringArray("/packs/cubes/p4.png", "/packs/cubes/p5.png", "/packs/cubes/p6.png"));
    EXPECT_EQ(packs::pendingCubeDownloads(), 0);
}

TEST_F(CubeImageFetchTest, DownloadCancelledAtTeardownDeliversNothing)
{
    server.setStalling(true);
    serve("late", bytesAnswer(pngOf(8, 8, juce::Colours::white)));
    int arrivals = 0;
    packs::cubeImageCache().onArrival = [&] { ++arrivals; };
    packs::cubeImage("late");
    // The request has to be with the server before the teardown begins, or the test would cancel a
    // download that never started.
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    // Stop, release, then let the server answer: in this order the answer can come only after
    // nobody waits for it. The pumping afterwards would deliver any message still on its way.
    services::stopBackgroundRequests(3000);
    packs::releaseStoreArtworkCache();
    server.setStalling(false);
    pumpMessagesFor(100);
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(dataFolder().getChildFile("cache").exists());
}

} // namespace
} // namespace quorvane::test
