#include "NoticeFixture.h"

#include "editor/UpdateNotice.h"
#include "support/UsageEvents.h"
#include "support/WindowClicks.h"

#include <cstring>

namespace quorvane::test
{
namespace
{

news::Item release(const juce::String& version, const juce::String& url = "https://127.0.0.1/get")
{
    news::Item item;
    item.latestVersion = version;
    item.latestTitle = "Big one";
    item.latestUrl = url;
    item.latestNotes = juce::StringArray("Faster cube", "New themes", "Fixes");
    return item;
}

juce::StringArray clickEvents()
{
    return queuedUsageEvents("click");
}

using UpdateNoticeTest = NoticeTest;

TEST_F(UpdateNoticeTest, DueForANewerVersionUnlessSnoozedForItWithinThreeDays)
{
    const juce::int64 now = 1800000000;
    const struct
    {
        const char* version;
        juce::String snooze;
        bool due;
    } cases[] = {
        {"0.7.256", "", false},
        {"", "", false},
        {"0.7.255", "", false},
        {"0.8.0", "", true},
        {"v0.7.257", "", true},
        {"0.8.0", "0.8.0@" + juce::String(now - 259199), false},
        {"0.8.0", "0.8.0@" + juce::String(now - 259200), true},
        {"0.8.0", "0.8.0@" + juce::String(now), false},
        {"0.8.0", "0.7.300@" + juce::String(now), true},
        {"0.8.0", "0.8.0", true}, // no time: snoozed at 0, long ago
        {"0.8.0", "0.8.0@soon", true},
        {"0.6.20000", "", false}, // a patch that would spill past the running version
    };

    for (const auto& c : cases)
    {
        settings::set("update_later", c.snooze);
        EXPECT_EQ(UpdateNotice::isDue(release(c.version), now), c.due) << c.version << " " << c.snooze;
    }
}

TEST_F(UpdateNoticeTest, CardAndButtonsOnTheCanvas)
{
    UpdateNotice card(release("0.8.0"));
    card.setSize(1080, 860);
    using R = juce::Rectangle<float>;

    EXPECT_EQ(card.cardBounds(), R(230, 239.5f, 620, 381));
    EXPECT_EQ(card.updateButtonBounds(), R(380, 512.5f, 320, 54));
    EXPECT_EQ(card.laterButtonBounds(), R(485, 576.5f, 110, 28));

    card.item.latestNotes.clear();
    EXPECT_EQ(card.cardBounds(), R(230, 280, 620, 300));
    card.setSize(300, 200);
    EXPECT_EQ(card.cardBounds(), R(20, 15, 260, 170));
}

TEST_F(UpdateNoticeTest, TimerFadesInAndPulses)
{
    UpdateNotice card(release("0.8.0"));
    card.setSize(1080, 860);
    EXPECT_TRUE(card.isTimerRunning());
    const auto corner = [&card]
    { return card.createComponentSnapshot(card.getLocalBounds(), true).getPixelAt(5, 5).getAlpha(); };

    EXPECT_EQ(corner(), 0);

    for (int i = 0; i < 48; ++i)
        card.timerCallback();

    EXPECT_EQ(card.ticks, 48);
    EXPECT_NEAR(card.phase, 0.0, 1e-9);
    EXPECT_NEAR(corner(), 199, 1); // black at 0.78
}

TEST_F(UpdateNoticeTest, ATickAfterTheFadeRepaintsOnlyWhatMovesAndThatIsEnough)
{
    // The frame left by one tick with only the pulse region of a later one painted over it is the whole
    // frame of the later tick, the hovered button's too. As the window does, the region is repainted in whole
    // device pixels over what lies under the card (here nothing), at a fractional scale, where the
    // region's edges fall inside device pixels.
    const float scale = 1.6f;
    UpdateNotice card(release("0.8.0"));
    card.stopTimer();
    card.setSize(720, 480);
    for (const bool hover : {false, true})
    {
        card.hoverUpdate = hover;
        const auto frame = [&](juce::Image& image, const juce::RectangleList<int>& region)
        {
            juce::RectangleList<int> pixels;
            for (const auto& r : region)
                pixels.add((r.toFloat() * scale).getSmallestIntegerContainer());
            for (const auto& r : pixels)
                image.clear(r);
            juce::Graphics g(image);
            g.reduceClipRegion(pixels);
            g.addTransform(juce::AffineTransform::scale(scale));
            card.paintEntireComponent(g, false);
        };
        const int w = juce::roundToInt(720 * scale), h = juce::roundToInt(480 * scale);
        juce::Image ticked(juce::Image::ARGB, w, h, true), whole(juce::Image::ARGB, w, h, true);

        for (int i = 0; i <= UpdateNotice::fadeTicks + 20; ++i)
            card.timerCallback();
        frame(ticked, card.getLocalBounds());
        // Half a pulse and half a sweep of the shine later: the glows at their faintest against their
        // brightest, so that any pixel the region leaves out shows.
        card.phase = std::fmod(card.phase + 0.5, 1.0);
        card.ticks += 52;
        frame(ticked, card.pulseRegion());
        frame(whole, card.getLocalBounds());

        const juce::Image::BitmapData a(ticked, juce::Image::BitmapData::readOnly),
            b(whole, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t)w * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << (hover ? "hovered" : "");
        EXPECT_FALSE(card.pulseRegion().containsRectangle(card.cardBounds().toNearestInt()));
    }
}

TEST_F(UpdateNoticeTest, SkippingWhatTheCardCoversLeavesEveryPixelAsDrawingItAll)
{
    // Over a canvas of varied pixels, mid-fade and faded in, at a whole and a fractional scale: the frame
    // that leaves the scrim, shadow and glow out under the card's opaque inside is the frame that draws them.
    UpdateNotice card(release("0.8.0"));
    card.stopTimer();
    card.setSize(400, 330);
    for (const float scale : {1.0f, 1.6f})
        for (const int ticks : {3, UpdateNotice::fadeTicks + 12})
        {
            const int w = juce::roundToInt(400 * scale), h = juce::roundToInt(330 * scale);
            const auto frame = [&](bool skip)
            {
                juce::Image image(juce::Image::ARGB, w, h, true);
                {
                    juce::Graphics g(image);
                    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff20a0e0), 0.0f, 0.0f,
                                                           juce::Colour(0x80f04010), (float)w, (float)h,
                                                           false));
                    g.fillAll();
                    g.addTransform(juce::AffineTransform::scale(scale));
                    card.ticks = ticks;
                    card.phase = 0.3;
                    card.skipCoveredPixels = skip;
                    card.paintEntireComponent(g, false);
                }
                return image;
            };
            const auto skipped = frame(true), drawn = frame(false);
            const juce::Image::BitmapData a(skipped, juce::Image::BitmapData::readOnly),
                b(drawn, juce::Image::BitmapData::readOnly);
            int differing = 0;
            for (int y = 0; y < h; ++y)
                differing +=
                    std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t)w * 4) != 0 ? 1 : 0;
            EXPECT_EQ(differing, 0) << "scale " << scale << ", tick " << ticks;
        }
}

class CardWindow
{
public:
    explicit CardWindow(const news::Item& item) : card(item)
    {
        card.setSize(1080, 860);
        card.onClose = [this] { ++closes; };
        card.addToDesktop(0);
        card.setVisible(true);
    }

    UpdateNotice card;
    WindowMouse mouse{card};
    int closes = 0;
};

TEST_F(UpdateNoticeTest, LaterAndTheBackdropSnoozeThisVersion)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    for (const auto at :
         {juce::Point<float>(540, 590), juce::Point<float>(40, 40), juce::Point<float>(229, 400)})
    {
        settings::set("update_later", "");
        usage::releaseState();
        CardWindow w(release("0.8.0"));

        w.mouse.click({540, 571}); // inside the card, between the buttons
        w.mouse.click({300, 300});
        EXPECT_EQ(w.closes, 0);
        EXPECT_TRUE(w.card.isTimerRunning());

        const auto before = juce::Time::currentTimeMillis() / 1000;
        w.mouse.click(at);
        const auto after = juce::Time::currentTimeMillis() / 1000;

        EXPECT_EQ(w.closes, 1) << at.toString();
        EXPECT_FALSE(w.card.isTimerRunning());
        EXPECT_EQ(clickEvents(), juce::StringArray("UPDATE LATER"));
        const auto stored = settings::get("update_later", {}).toString();
        EXPECT_EQ(stored.upToFirstOccurrenceOf("@", false, false), "0.8.0");
        const auto t = stored.fromFirstOccurrenceOf("@", false, false).getLargeIntValue();
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        EXPECT_FALSE(UpdateNotice::isDue(release("0.8.0")));
        EXPECT_TRUE(UpdateNotice::isDue(release("0.8.1")));
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(UpdateNoticeTest, GetTheUpdateOpensOnlyATrustedLinkAndStoresNothing)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    trustLoopback();
    const std::pair<const char*, bool> cases[] = {
        {"https://127.0.0.1/get?v=0.8.0", true},
        {"http://127.0.0.1/get", false},
        {"https://127.0.0.1:x@evil.example/", false},
        {"https://evil.example\\.127.0.0.1/", false},
        {"", false},
    };

    for (const auto& [url, opens] : cases)
    {
        opened.clear();
        usage::releaseState();
        CardWindow w(release("0.8.0", url));

        w.mouse.click({540, 539});

        EXPECT_EQ(w.closes, 1) << url;
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << url;

        if (opens)
        {
            EXPECT_EQ(opened.at(0), juce::String(url));
        }

        EXPECT_EQ(clickEvents(), juce::StringArray("UPDATE 0.8.0")) << url;
        EXPECT_EQ(settings::get("update_later", "none").toString(), "none");
    }
}

TEST_F(UpdateNoticeTest, HoverBrightensTheButtonAndShowsTheHand)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    CardWindow w(release("0.8.0"));
    w.card.ticks = 40; // past the fade, outside the light band
    const auto button = juce::Rectangle<int>(392, 516, 40, 8);
    const auto lightness = [&]
    {
        const auto image = w.card.createComponentSnapshot(w.card.getLocalBounds(), true);
        int sum = 0;

        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                sum += c.getRed() + c.getGreen() + c.getBlue();
            }

        return sum;
    };

    w.mouse.moveTo({100, 100});
    const int idle = lightness();
    EXPECT_EQ(w.card.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    w.mouse.moveTo({540, 539});
    EXPECT_TRUE(w.card.hoverUpdate);
    EXPECT_FALSE(w.card.hoverLater);
    EXPECT_GT(lightness(), idle);
    EXPECT_EQ(w.card.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    w.mouse.moveTo({540, 590});
    EXPECT_FALSE(w.card.hoverUpdate);
    EXPECT_TRUE(w.card.hoverLater);

    w.mouse.moveTo({100, 100});
    EXPECT_FALSE(w.card.hoverLater);
    EXPECT_EQ(lightness(), idle);
    EXPECT_EQ(w.card.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_EQ(w.closes, 0);
}

} // namespace
} // namespace quorvane::test
