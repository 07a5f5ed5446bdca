/*
 * Drives PackStore through the PackStoreTest fixture: a catalogue comes from local config or from
 * a loopback HTTP server, makeStore builds a store at a known size, and the tests read its members
 * or compare pixels of its snapshot. Catalogue, cube pictures and the onArrival slot are shared by
 * all stores in the process, so a test that needs a fresh load calls the release functions before
 * it makes the next store. Answers from the server arrive on the message loop, hence the pumping
 * before tiles or status are checked. The last test compares a partial repaint with a full one,
 * byte for byte.
 */
#include "PackStoreFixture.h"

#include "presets/ui/StoreDrawing.h"
#include "services/ServiceLifetime.h"
#include "visuals/OpaqueBlit.h"

#include <cstring>

namespace quorvane::test
{
namespace
{

// The bytes are UTF-8 for a middle dot with a space on both sides. They go through fromUTF8
// because juce::String's plain char constructor expects ASCII.
const auto dot = juce::String::fromUTF8(" \xc2\xb7 ");

// The expected numbers hang together: the viewport starts at 138 and ends 58 above the bottom, so
// 860 - 138 - 58 = 664. Five columns with 28 at the sides and 14 between them give (1080 - 56 -
// 56) / 5 = 193 after truncation. The detail card is centred: (1080 - 860) / 2 = 110 and (860 -
// 520) / 2 = 170.
TEST_F(PackStoreTest, LayoutAt1080By860WithOnePlainPack)
{
    useLocalCatalogue({pack(1, "one")});
    auto& s = makeStore();

    EXPECT_EQ(s.closeButton.getBounds(), juce::Rectangle<int>(1012, 22, 40, 40));
    EXPECT_EQ(s.viewport.getBounds(), juce::Rectangle<int>(0, 138, 1080, 664));
    ASSERT_EQ(s.grid.tiles.size(), 1);
    EXPECT_EQ(s.grid.tiles[0]->getBounds(), juce::Rectangle<int>(28, 38, 193, 257));
    EXPECT_EQ(s.grid.getHeight(), 339);
    EXPECT_EQ(s.grid.getWidth(), 1080);
    EXPECT_EQ(s.statusArea, juce::Rectangle<int>(28, 814, 1024, 34));
    EXPECT_EQ(s.status, "");
    ASSERT_EQ(s.sections.size(), 1u);
    EXPECT_EQ(s.sections[0].title, "EVERY PACK");
    EXPECT_EQ(s.sections[0].y, 8);
    EXPECT_EQ(s.grid.tiles[0]->getTooltip(), "Tap to hear Pack 1");
    EXPECT_EQ(s.grid.tiles[0]->getButtonText(), "Pack 1");
    EXPECT_TRUE(s.getProperties().contains("qvnKeepKeys"));
    EXPECT_TRUE(s.getWantsKeyboardFocus());
    EXPECT_EQ(s.detailBounds(), juce::Rectangle<int>(110, 170, 860, 520));

    // The catalogue was answered inside the constructor, before the store had a size.
    PackStore early;
    ASSERT_EQ(early.grid.tiles.size(), 1);
    EXPECT_EQ(early.grid.tiles[0]->getWidth(), 0);
    // Giving the store its size must lay out tiles that already exist, and end in the same place
    // as when the size comes first.
    early.setBounds(0, 0, 1080, 860);
    EXPECT_EQ(early.grid.tiles[0]->getBounds(), juce::Rectangle<int>(28, 38, 193, 257));
}

TEST_F(PackStoreTest, SectionsForKitsAndPlainPacks)
{
    struct Case
    {
        const char* name;
        juce::StringArray entries;
        // Raw pointers, so whatever they point into has to outlive the table; that is why the kits
        // string is a named local declared before cases.
        std::vector<const char*> titles;
        juce::String status;
    };
    // The "4 PACKS IN 1" part is fixed text and no count of kits: the same title is expected below
    // for two kits and for one.
    const auto kits = juce::String("GENRE KITS") + dot + "4 PACKS IN 1";
    // "b-KIT" lands among the plain packs because the match on "-kit" is case-sensitive.
    const Case cases[] = {
        {"kits only", {pack(1, "a-kit"), pack(2, "b-kit")}, {kits.toRawUTF8()}, ""},
        {"plain only", {pack(1, "a"), pack(2, "b-KIT")}, {"EVERY PACK"}, ""},
        {"both", {pack(1, "a"), pack(2, "b-kit"), pack(3, "c")}, {kits.toRawUTF8(), "EVERY PACK"}, ""},
        {"none", {}, {}, "MORE PACKS DROPPING SOON."},
    };

    for (const auto& c : cases)
    {
        // Drops the catalogue the previous case loaded, so that the next store reads the entries
        // written for this case.
        packs::releasePackCatalogue();
        useLocalCatalogue(c.entries);
        auto& s = makeStore();
        ASSERT_EQ(s.sections.size(), c.titles.size()) << c.name;
        for (size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(s.sections[i].title, juce::String::fromUTF8(c.titles[i])) << c.name;
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.grid.tiles.size(), c.entries.size()) << c.name;
    }

    // Kits come first whatever the catalogue order; each section starts 30 above its tiles.
    auto& s = *store;
    packs::releasePackCatalogue();
    useLocalCatalogue({pack(1, "a"), pack(2, "b-kit"), pack(3, "c")});
    makeStore();
    // Tiles keep catalogue order in the array while their positions follow the sections: index 1
    // is the kit and sits at 8 + 30 = 38, index 0 is a plain pack and sits in the second section
    // at 319 + 30 = 349.
    EXPECT_EQ(store->grid.tiles[1]->getY(), 38);
    EXPECT_EQ(store->grid.tiles[0]->getY(), 38 + 257 + 14 + 10 + 30);
    EXPECT_EQ(store->sections[1].y, 8 + 30 + 257 + 14 + 10);
    juce::ignoreUnused(s);
}

TEST_F(PackStoreTest, GridColumnsAndSmallSizes)
{
    useLocalCatalogue({pack(1, "a"), pack(2, "b"), pack(3, "c"), pack(4, "d")});
    auto& s = makeStore();

    // Width 0 still makes three columns, of zero-sized tiles.
    s.setBounds(0, 0, 0, 860);
    // The computed width is -28, but juce::Component::setBounds turns a negative size into 0. The
    // positions still use the negative value, as the next check shows.
    EXPECT_EQ(s.grid.tiles[0]->getWidth(), 0);
    EXPECT_EQ(s.grid.tiles[1]->getX(), 28 - 28 + 14); // (0 - 42 - 42) / 3 = -28 wide, 14 apart
    EXPECT_EQ(s.grid.tiles[3]->getX(), 28);           // the fourth starts a second row

    // Narrow stores shrink the three forced columns; wide ones add columns.
    const std::pair<int, int> widths[] = {{654, 190}, {600, 172}, {1500, 194}};
    for (const auto& [width, tileWidth] : widths)
    {
        s.setBounds(0, 0, width, 2000);
        EXPECT_EQ(s.grid.tiles[0]->getWidth(), tileWidth) << width;
    }

    // 196 or less leaves no viewport; the header and footer still draw.
    s.setBounds(0, 0, 1080, 196);
    // 196 is exactly the header's 138 plus the footer's 58. At 150 the difference is -46, and the
    // height must stay at 0.
    EXPECT_EQ(s.viewport.getHeight(), 0);
    s.setBounds(0, 0, 1080, 150);
    EXPECT_EQ(s.viewport.getHeight(), 0);
    // The status line hangs from the bottom edge, 46 above it: 150 - 46 = 104 here, as 860 - 46 =
    // 814 at full size.
    EXPECT_EQ(s.statusArea, juce::Rectangle<int>(28, 104, 1024, 34));
    const auto image = snapshot(s);
    // The footer's top line at 150 - 58.
    EXPECT_GT(image.getPixelAt(500, 92).getBrightness(), image.getPixelAt(500, 93).getBrightness());
}

TEST_F(PackStoreTest, TileInfoLinesAndBadge)
{
    packs::Pack p;
    // A count of 0 drops the number but leaves the separator before the tag; an empty tag drops
    // the separator as well. The word "presets" has no singular form.
    const std::pair<std::pair<int, const char*>, juce::String> cases[] = {
        {{0, "deep"}, dot + "deep"},
        {{24, ""}, "24 presets"},
        {{1, "x"}, "1 presets" + dot + "x"},
        {{0, ""}, ""},
    };
    for (const auto& [in, text] : cases)
    {
        p.count = in.first;
        p.tag = in.second;
        EXPECT_EQ(PackStore::Tile::infoText(p), text) << in.first << in.second;
    }

    // The kit's badge is a red chip at the tile's top-left; a plain pack has none there.
    useLocalCatalogue({pack(1, "a-kit", "\"color\": \"#2040ff\""), pack(2, "b", "\"color\": \"#2040ff\"")});
    auto& s = makeStore();
    // Both packs have the same blue colour, so a red pixel here has to come from the chip and
    // cannot be the pack's own colour.
    const auto kit = snapshot(*s.grid.tiles[0]);
    const auto plain = snapshot(*s.grid.tiles[1]);
    EXPECT_EQ(kit.getPixelAt(14, 14), juce::Colour(0xffe3264f));
    EXPECT_NE(plain.getPixelAt(14, 14), juce::Colour(0xffe3264f));
}

TEST_F(PackStoreTest, StatusLinesFromTheServer)
{
    useService(server);
    // Stalling starts before the store is made, because construction is what sends the catalogue
    // request. An answer that got through would replace the loading text.
    server.setStalling(true);
    auto& loading = makeStore();
    EXPECT_EQ(loading.status, "LOADING PACKS...");
    // The request must have reached the server before the store goes; otherwise the late answer
    // this part is about might never be under way.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    store.reset();
    server.setStalling(false);
    pumpMessagesFor(200); // the answer finds the store gone

    struct Case
    {
        const char* name;
        // nullopt means no answer at all: serviceBase then points at a port that refuses
        // connections.
        std::optional<LoopbackAnswer> answer;
        const char* status;
        int tiles;
    };
    // A refused connection and an error status read the same to the user. A 200 whose body is not
    // JSON counts as an empty catalogue instead, so it gets the "dropping soon" line.
    const Case cases[] = {
        {"refused", std::nullopt, "CAN'T REACH THE STORE. CHECK YOUR INTERNET.", 0},
        {"404", LoopbackAnswer::text(404, "{}"), "CAN'T REACH THE STORE. CHECK YOUR INTERNET.", 0},
        {"not json", LoopbackAnswer::text(200, "not json"), "MORE PACKS DROPPING SOON.", 0},
        {"two packs", LoopbackAnswer::text(200, "{\"packs\": [" + pack(1, "a") + ", " + pack(2, "b") + "]}"),
         "", 2},
    };

    for (const auto& c : cases)
    {
        packs::releasePackCatalogue();
        if (c.answer.has_value())
        {
            // Repeated for each answered case, since the refused case has pointed the
            // configuration at another port.
            useService(server);
            server.setAnswer("/packs.json", *c.answer);
        }
        else
            writeConfig("{\"serviceBase\": \"http://127.0.0.1:" +
                        juce::String(LoopbackHttpServer::refusingPort()) + "/\"}");

        auto& s = makeStore();
        // Leaving the loading text is the sign that the answer was handled, whether it brought
        // packs or a failure.
        ASSERT_TRUE(pumpMessagesUntil([&] { return s.status != "LOADING PACKS..."; }, 10000)) << c.name;
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.grid.tiles.size(), c.tiles) << c.name;
    }
}

TEST_F(PackStoreTest, EscapeClosesTheCardThenTheStore)
{
    useLocalCatalogue({pack(1, "a")});
    auto& s = makeStore();
    int closes = 0;
    s.onClose = [&] { ++closes; };
    const juce::KeyPress escape(juce::KeyPress::escapeKey);

    // Escape with a modifier and ordinary keys must return false: JUCE then offers the key to the
    // parent components, while true would swallow it.
    for (const auto modifier : {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier,
                                juce::ModifierKeys::altModifier})
        EXPECT_FALSE(s.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, modifier, 0)));
    EXPECT_FALSE(s.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(closes, 0);

    // Escape mid-opening closes from where the animation is.
    s.openDetail(0, true);
    EXPECT_TRUE(s.detail.isVisible());
    // Opening moves by 1/7 a tick and closing by 1/4. Three ticks reach 0.429, the first closing
    // tick leaves 0.179, and the second would go below zero, so it stops at 0 and hides both card
    // and scrim.
    tick(s, 3);
    EXPECT_NEAR(s.detailAnim, 3.0f / 7.0f, 1e-5f);
    EXPECT_TRUE(s.keyPressed(escape));
    EXPECT_EQ(closes, 0);
    // Escape just turns the target round; detailAnim stays where it is until the next tick, so the
    // card does not jump.
    EXPECT_EQ(s.detailTarget, 0.0f);
    tick(s, 1);
    EXPECT_NEAR(s.detailAnim, 3.0f / 7.0f - 0.25f, 1e-5f);
    EXPECT_TRUE(s.detail.isVisible());
    EXPECT_TRUE(s.keyPressed(escape)); // still closing: the card is what Escape closes
    tick(s, 1);
    EXPECT_EQ(s.detailAnim, 0.0f);
    EXPECT_FALSE(s.detail.isVisible());
    EXPECT_FALSE(s.scrim.isVisible());
    EXPECT_TRUE(s.keyPressed(escape));
    EXPECT_EQ(closes, 1);

    // A card closed before its first tick must not leave an invisible scrim over the store.
    s.openDetail(0, true);
    // With no tick since opening, detailAnim is still 0 and already equals the new target. The
    // tick has to hide card and scrim even though there is nothing left to animate.
    EXPECT_TRUE(s.keyPressed(escape));
    tick(s, 1);
    EXPECT_FALSE(s.detail.isVisible());
    EXPECT_FALSE(s.scrim.isVisible());
    EXPECT_TRUE(s.keyPressed(escape));
    EXPECT_EQ(closes, 2);

    s.closeButton.triggerClick();
    // triggerClick posts the click as a message, so onClose runs once the loop turns.
    pumpMessagesFor(20);
    EXPECT_EQ(closes, 3);
}

TEST_F(PackStoreTest, PaintedStoreShowsHeaderTilesAndPlaceholders)
{
    writeConfig("{\"makerName\": \"Maker Co\"}");
    useLocalCatalogue({pack(1, "a", "\"color\": \"#20c040\", \"count\": 24, \"tag\": \"dusty\"")});
    auto& s = makeStore();
    EXPECT_EQ(s.subtitle, juce::String::fromUTF8("by Maker Co  \xc2\xb7  tap any pack to hear it"));
    const auto image = snapshot(s);

    EXPECT_EQ(image.getPixelAt(1079, 500), juce::Colour(0xff0b0506)); // background below the glow
    // The placeholder face sits in the tile in the pack colour (or its lighter shade).
    const auto tile = s.grid.tiles[0]->getBounds().translated(0, 138);
    bool seen = false;
    for (int y = tile.getY(); y < tile.getBottom() && !seen; ++y)
        for (int x = tile.getX(); x < tile.getRight() && !seen; ++x)
            seen = image.getPixelAt(x, y) == juce::Colour(0xff20c040);
    EXPECT_TRUE(seen);

    packs::releasePackCatalogue();
    // Without a makerName the subtitle loses its "by" part together with the dot.
    configFile().deleteFile();
    PackStore plain;
    EXPECT_EQ(plain.subtitle, "tap any pack to hear it");
}

TEST_F(PackStoreTest, PicturesComeFromTheServerThenFromDiskAndOnlyTheLastStoreListens)
{
    useService(server);
    juce::Image picture(juce::Image::ARGB, 96, 96, true);
    // One flat colour that nothing else in this test uses: finding it in a tile proves that the
    // picture was drawn, and scaling leaves it unchanged inside the picture.
    picture.clear(picture.getBounds(), juce::Colour(0xff7711ee));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    LoopbackAnswer answer;
    answer.body = png.getMemoryBlock();
    server.setAnswer("/packs/cubes/a.png", answer);
    server.setAnswer("/packs.json", LoopbackAnswer::text(200, "{\"packs\": [" + pack(1, "a") + "]}"));

    auto first = std::make_unique<PackStore>();
    first->setBounds(0, 0, 1080, 860);
    auto& second = makeStore();
    ASSERT_TRUE(pumpMessagesUntil([&] { return second.grid.tiles.size() == 1; }, 8000));
    snapshot(second); // asks for the picture

    ASSERT_TRUE(pumpMessagesUntil([] { return packs::cubeImage("a").isValid(); }, 8000));
    // The slot holds a single callback for the whole process, although two stores are open at this
    // point.
    EXPECT_TRUE(packs::cubeImageCache().onArrival != nullptr);
    first.reset(); // closing any store empties the slot
    EXPECT_TRUE(packs::cubeImageCache().onArrival == nullptr);

    const auto hasPictureColour = [](const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                if (image.getPixelAt(x, y) == juce::Colour(0xff7711ee))
                    return true;
        return false;
    };
    // The slot is empty by now, so this does not depend on being told of the arrival: the snapshot
    // paints the tile anew and takes the picture from the shared cache.
    EXPECT_TRUE(hasPictureColour(snapshot(*second.grid.tiles[0])));

    // The next process: from disk, without asking the server.
    store.reset();
    // Empties the pictures held in memory, which leaves the file on disk as their source. The
    // catalogue is not released, so the third store has its tile at once and the request count can
    // stay exactly equal.
    packs::releaseStoreArtworkCache();
    const auto before = server.requestCount();
    auto& third = makeStore();
    EXPECT_TRUE(hasPictureColour(snapshot(*third.grid.tiles[0])));
    pumpMessagesFor(50);
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_TRUE(dataFolder().getChildFile("cache/cubes/a.png").existsAsFile());
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

TEST_F(PackStoreTest, LastInstanceReleasesCatalogueCallbacksPicturesAndTypeface)
{
    useService(server);
    juce::Image picture(juce::Image::ARGB, 32, 32, true);
    picture.clear(picture.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    LoopbackAnswer answer;
    answer.body = png.getMemoryBlock();
    server.setAnswer("/packs/cubes/a.png", answer);
    server.setAnswer("/packs.json", LoopbackAnswer::text(200, "{\"packs\": [" + pack(1, "a") + "]}"));

    {
        // Declared before the store is made and destroyed at the closing brace, after
        // store.reset(): its end is the release of the last instance that the checks below look
        // at.
        const services::ServiceLifetime instance;
        auto& s = makeStore();
        ASSERT_TRUE(pumpMessagesUntil([&] { return s.grid.tiles.size() == 1; }, 8000));
        snapshot(s);
        ASSERT_TRUE(pumpMessagesUntil([] { return packs::cubeImage("a").isValid(); }, 8000));

        // A second catalogue request and a picture download wait when the last instance goes.
        packs::releasePackCatalogue();
        server.setStalling(true);
        int late = 0;
        packs::loadCatalogue([&](const std::vector<packs::Pack>&, bool) { ++late; });
        packs::cubeImage("b");
        // The three are the first catalogue, the picture "a" and the second catalogue, which is
        // the one being held. "b" has not reached the server, so it is the one pending download.
        ASSERT_TRUE(server.waitForRequests(3, 5000)); // one connection at a time: "b" waits behind it
        EXPECT_EQ(packs::pendingCubeDownloads(), 1);
        store.reset();
        EXPECT_TRUE(packs::cubeImageCache().onArrival == nullptr);
    }

    // Lifted after the instance has gone, so that held answers can come in; they must neither keep
    // a request running nor put pictures back into the cache.
    server.setStalling(false);
    pumpMessagesFor(100);
    EXPECT_EQ(services::runningBackgroundRequests(), 0);
    EXPECT_EQ(packs::pendingCubeDownloads(), 0);
    EXPECT_TRUE(packs::cubeImageCache().images.empty());

    // A later store starts afresh: the catalogue is asked again.
    const auto before = server.requestCount();
    auto& again = makeStore();
    ASSERT_TRUE(pumpMessagesUntil([&] { return again.grid.tiles.size() == 1; }, 8000));
    // Exactly one more, for the catalogue: this store is not painted, and painting is what asks
    // for pictures.
    EXPECT_EQ(server.requestCount(), before + 1);
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

TEST_F(PackStoreTest, ATickRepaintsOnlyTheBobbingCubesAndThatIsTheWholeFrame)
{
    // A frame, then half a bob later only the tiles' moving areas painted over it, as the window does in
    // whole device pixels at a fractional scale: every pixel is the later frame painted whole, for a kit tile
    // with its chip, a tile with a picture and a placeholder, each at rest, hovered and pressed.
    useLocalCatalogue({pack(1, "a-kit", "\"color\": \"#20c040\""), pack(2, "b", "\"color\": \"#c02040\""),
                       pack(3, "c", "\"color\": \"#2040c0\"")});
    juce::Image picture(juce::Image::ARGB, 96, 96, true);
    {
        juce::Graphics g(picture);
        // The gradient ends in a translucent colour and the ellipse leaves clear corners. A
        // repaint that failed to restore the backdrop first would blend twice and show up as
        // different pixels.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe0a020), 0.0f, 0.0f, juce::Colour(0x6010f0a0),
                                               96.0f, 96.0f, false));
        g.fillEllipse(4.0f, 4.0f, 88.0f, 88.0f);
    }
    // Put in before the first paint. The invalid images leave "a-kit" and "c" with their
    // placeholder faces, while "b" gets the real picture.
    packs::cubeImageCache().images["a-kit"] = juce::Image();
    packs::cubeImageCache().images["b"] = picture;
    packs::cubeImageCache().images["c"] = juce::Image();
    auto& s = makeStore();
    ASSERT_EQ(s.grid.tiles.size(), 3);

    // The store becomes a whole 1728 by 1376 pixels, but tile edges fall between pixels: x from 28
    // to 221 becomes 44.8 to 353.6.
    const float scale = 1.6f;
    const int w = juce::roundToInt(1080 * scale), h = juce::roundToInt(860 * scale);
    const auto paint = [&](juce::Image& image, const juce::RectangleList<int>& region)
    {
        // Areas are rounded outwards to whole pixels, so 44.8 to 353.6 becomes 44 to 354. The clip
        // is set before the scale is added because these are already device pixels; clipping after
        // it would scale them a second time.
        juce::RectangleList<int> pixels;
        for (const auto& r : region)
            pixels.add((r.toFloat() * scale).getSmallestIntegerContainer());
        juce::Graphics g(image);
        g.reduceClipRegion(pixels);
        g.addTransform(juce::AffineTransform::scale(scale));
        s.paintEntireComponent(g, false);
    };

    for (const auto state : {juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown})
    {
        for (auto* tile : s.grid.tiles)
            tile->setState(state);
        juce::Image ticked(juce::Image::ARGB, w, h, true), whole(juce::Image::ARGB, w, h, true);
        s.clock = 0.4f;
        paint(ticked, s.getLocalBounds());

        // Half a bob takes the cubes well away from where the first frame drew them. A whole one
        // would bring them back and hide leftovers of the old frame.
        s.clock += 1.8f;
        juce::RectangleList<int> moving;
        for (auto* tile : s.grid.tiles)
        {
            const auto area = s.getLocalArea(tile, tile->movingArea());
            // If the moving area covered the tile, the comparison would still pass, but a tick
            // would repaint far more than the cube.
            EXPECT_FALSE(area.contains(s.getLocalArea(tile, tile->getLocalBounds())))
                << "only part of a tile";
            moving.add(area.getIntersection(s.viewport.getBounds()));
        }
        // Goes over the first frame, so anything the cubes left outside their moving areas is
        // still there to be found.
        paint(ticked, moving);
        paint(whole, s.getLocalBounds());

        const juce::Image::BitmapData a(ticked, juce::Image::BitmapData::readOnly),
            b(whole, juce::Image::BitmapData::readOnly);
        // Counts rows that differ, not pixels. Comparing w * 4 bytes takes in the four-byte ARGB
        // pixels and leaves out padding at the end of a row.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t)w * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "state " << (int)state;

        // The backdrop and the faces' opaque insides go on as whole rows: JUCE's own drawing of them has the
        // same pixels.
        juce::Image drawn(juce::Image::ARGB, w, h, true);
        allowOpaqueBlitsForTesting(false);
        paint(drawn, s.getLocalBounds());
        // The switch outlives this paint, so it must go back on; otherwise the next state would
        // compare JUCE's drawing with itself.
        allowOpaqueBlitsForTesting(true);
        const juce::Image::BitmapData c(drawn, juce::Image::BitmapData::readOnly);
        differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(c.getLinePointer(y), b.getLinePointer(y), (size_t)w * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "blitted, state " << (int)state;
        // An empty inside would mean there was no face area to blit, and the comparison above
        // would prove nothing about the faces.
        for (auto* tile : s.grid.tiles)
            EXPECT_FALSE(tile->faceInside.isEmpty()) << "state " << (int)state;
    }
}

} // namespace
} // namespace quorvane::test
