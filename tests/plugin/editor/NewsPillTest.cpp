#include "NoticeFixture.h"

#include "editor/NewsPill.h"
#include "support/WindowClicks.h"

namespace quorvane::test
{
namespace
{

news::Item entry(const juce::String& id, const juce::String& url = "https://127.0.0.1/post")
{
    news::Item item;
    item.id = id;
    item.title = "New drop";
    item.url = url;
    return item;
}

using NewsPillTest = NoticeTest;

TEST_F(NewsPillTest, CapsuleAndCloseBoxInTheEditorsSlot)
{
    NewsPill pill;
    pill.setSize(440, 42);
    using R = juce::Rectangle<float>;

    pill.itemArrived(entry("a"));
    EXPECT_EQ(pill.pillBounds(), R(75, 6, 360, 30));
    EXPECT_EQ(pill.closeBox(), R(405, 9, 24, 24));

    auto big = entry("b");
    big.big = true;
    pill.itemArrived(big);
    EXPECT_EQ(pill.pillBounds(), R(5, 4, 430, 34));

    pill.itemArrived(entry("a"));
    pill.setSize(200, 20);
    EXPECT_EQ(pill.pillBounds(), R(5, 3, 190, 14));
    pill.setSize(4, 3);
    EXPECT_EQ(pill.pillBounds(), R(5, 3, 0, 0));
}

TEST_F(NewsPillTest, ShowsAnEntryUntilItIsDismissedAndRunsItsTimerOnlyThen)
{
    NewsPill pill; // without a service the feed answers at once, empty
    EXPECT_FALSE(pill.isVisible());
    EXPECT_FALSE(pill.isTimerRunning());

    pill.itemArrived(entry("a"));
    EXPECT_TRUE(pill.isVisible());
    EXPECT_TRUE(pill.isTimerRunning());
    EXPECT_EQ(pill.getTooltip(), "New drop (click to open)");

    settings::set("news_seen", "a");
    pill.itemArrived(entry("a"));
    EXPECT_FALSE(pill.isVisible());
    EXPECT_FALSE(pill.isTimerRunning());

    pill.itemArrived(entry("b"));
    EXPECT_TRUE(pill.isVisible());

    pill.itemArrived({});
    EXPECT_FALSE(pill.isVisible());
    EXPECT_FALSE(pill.isTimerRunning());
}

TEST_F(NewsPillTest, TimerAdvancesPulseAndShine)
{
    NewsPill pill;
    pill.setSize(440, 42);
    pill.itemArrived(entry("a"));

    for (int i = 0; i < 42; ++i)
        pill.timerCallback();

    EXPECT_NEAR(pill.pulsePhase, 0.0, 1e-9);
    EXPECT_NEAR(pill.shinePhase, 2.9, 1e-9);

    for (int i = 0; i < 78; ++i)
        pill.timerCallback();

    EXPECT_NEAR(pill.shinePhase, 1.5, 1e-9); // the sweep repeats every 120 ticks
}

// The pill as its own window, clicked through the window system's path.
class PillWindow
{
public:
    PillWindow()
    {
        pill.setSize(440, 42);
        pill.addToDesktop(0);
        pill.setVisible(true);
    }

    NewsPill pill;
    WindowMouse mouse{pill};
};

TEST_F(NewsPillTest, ClicksOpenTrustedLinksAndTheCloseBoxDismisses)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    trustLoopback();
    PillWindow w;
    w.pill.itemArrived(entry("a", "https://127.0.0.1/post?x=1"));
    ASSERT_TRUE(w.pill.isVisible());

    w.mouse.click({200, 21});
    EXPECT_EQ(opened, std::vector<juce::String>{"https://127.0.0.1/post?x=1"});
    EXPECT_TRUE(w.pill.isVisible());
    EXPECT_EQ(settings::get("news_seen", "none").toString(), "none");

    // Within 2 pixels of the pill the click reaches it but does nothing; further out it passes by.
    EXPECT_TRUE(w.pill.hitTest(74, 21));
    EXPECT_TRUE(w.pill.hitTest(436, 5));
    EXPECT_FALSE(w.pill.hitTest(72, 21));
    EXPECT_FALSE(w.pill.hitTest(200, 3));
    w.mouse.click({74, 21});
    w.mouse.click({200, 37});
    EXPECT_EQ(opened.size(), 1u);

    for (const auto* untrusted : {"http://127.0.0.1/post", "https://evil.example/",
                                  "https://127.0.0.1:x@evil.example/", "https://127.0.0.1/a b", ""})
    {
        auto item = entry("u", untrusted);
        w.pill.itemArrived(item);
        w.mouse.click({200, 21});
        EXPECT_EQ(opened.size(), 1u) << untrusted;
    }

    w.pill.itemArrived(entry("a"));
    w.mouse.click({417, 21});
    EXPECT_FALSE(w.pill.isVisible());
    EXPECT_FALSE(w.pill.isTimerRunning());
    EXPECT_EQ(settings::get("news_seen", {}).toString(), "a");
    EXPECT_EQ(opened.size(), 1u);

    NewsPill later;
    later.itemArrived(entry("a"));
    EXPECT_FALSE(later.isVisible());
}

TEST_F(NewsPillTest, PaintsInItsColourWithAReadableLoudTitle)
{
    NewsPill pill;
    pill.setSize(440, 42);
    const auto title = juce::Rectangle<int>(110, 10, 150, 22);

    auto plain = entry("a");
    pill.itemArrived(plain);
    const auto uncoloured = pill.createComponentSnapshot(pill.getLocalBounds(), true);
    plain.colour = {themeColour(2).getARGB()};
    pill.itemArrived(plain);
    const auto themed = pill.createComponentSnapshot(pill.getLocalBounds(), true);
    const juce::Image::BitmapData a(uncoloured, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(themed, juce::Image::BitmapData::readOnly);
    int differing = 0;

    for (int y = 0; y < uncoloured.getHeight(); ++y)
        for (int x = 0; x < uncoloured.getWidth(); ++x)
            differing += a.getPixelColour(x, y) != b.getPixelColour(x, y) ? 1 : 0;

    EXPECT_EQ(differing, 0);

    const auto loudTitlePixels = [&](juce::uint32 colour, auto accept)
    {
        auto loud = entry("l");
        loud.title = "MMMMMMMMMMMM";
        loud.loud = true;
        loud.colour = {colour};
        pill.itemArrived(loud);
        const auto image = pill.createComponentSnapshot(pill.getLocalBounds(), true);
        return countPixels(image, title, accept);
    };
    const auto nearBlack = [](juce::Colour c)
    { return c.getRed() < 40 && c.getGreen() < 40 && c.getBlue() < 40; };
    const auto nearWhite = [](juce::Colour c)
    { return c.getRed() > 215 && c.getGreen() > 215 && c.getBlue() > 215; };

    EXPECT_GT(loudTitlePixels(0xffffff99, nearBlack), 40);
    EXPECT_EQ(loudTitlePixels(0xffffff99, nearWhite), 0);
    EXPECT_GT(loudTitlePixels(0xff202080, nearWhite), 40);
    EXPECT_EQ(loudTitlePixels(0xff202080, nearBlack), 0);
}

TEST_F(NewsPillTest, SketchThemePaintsWithoutTheCapsule)
{
    applyThemePalette(themeSketch);
    NewsPill pill;
    pill.setSize(440, 42);
    auto loud = entry("a");
    loud.loud = true;
    pill.itemArrived(loud);

    const auto image = pill.createComponentSnapshot(pill.getLocalBounds(), true);
    EXPECT_GT(countPixels(image, {75, 6, 360, 30}, [](juce::Colour c) { return c.getAlpha() > 0; }), 1000);
}

} // namespace
} // namespace quorvane::test
