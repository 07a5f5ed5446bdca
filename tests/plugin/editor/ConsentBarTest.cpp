/*
 * Checks the consent bar on its own, without an editor: where its buttons and text fall at several
 * sizes, what it paints, and what each answer does to the stored setting and the usage queue. The
 * click tests put the bar in a real window, so they skip without a display. A click travels
 * through the message loop to the "usage_ok" setting, which is cleared before each pass because
 * the wait watches that same setting.
 */
#include "NoticeFixture.h"

#include "editor/ConsentBar.h"
#include "services/UsageQueueFile.h"
#include "support/WindowClicks.h"

namespace quorvane::test
{
namespace
{

using ConsentBarTest = NoticeTest;
using R = juce::Rectangle<int>;

TEST_F(ConsentBarTest, ButtonsAndTextShareTheBar)
{
    // The buttons are placed from the right, inside a margin of 10 and 8 apart. At width 150 NO
    // THANKS keeps its 110 and spans x 30 to 140, so SURE is cut to 10 to 22 and the text gets
    // nothing. Button heights are the bar's less 18, and sizes stop at zero.
    const struct
    {
        int w, h;
        R sure, noThanks;
        int textWidth;
    } cases[] = {
        {820, 54, {572, 9, 120, 36}, {700, 9, 110, 36}, 542},
        {300, 54, {52, 9, 120, 36}, {180, 9, 110, 36}, 22},
        {150, 40, {10, 9, 12, 22}, {30, 9, 110, 22}, 0},
        {19, 54, {10, 9, 0, 36}, {10, 9, 0, 36}, 0},
        {0, 10, {10, 9, 0, 0}, {10, 9, 0, 0}, 0},
    };

    for (const auto& c : cases)
    {
        usage::ConsentBar bar;
        bar.setSize(c.w, c.h);
        EXPECT_EQ(bar.sure.getBounds(), c.sure) << c.w;
        EXPECT_EQ(bar.noThanks.getBounds(), c.noThanks) << c.w;
        EXPECT_EQ(bar.textArea().getWidth(), c.textWidth) << c.w;
        EXPECT_TRUE(bar.sure.isVisible());
        EXPECT_EQ(bar.sure.getButtonText(), "SURE");
        EXPECT_EQ(bar.noThanks.getButtonText(), "NO THANKS");
    }
}

TEST_F(ConsentBarTest, PaintsThePanelWithItsOutline)
{
    usage::ConsentBar bar;
    bar.setSize(820, 54);
    const auto image = bar.createComponentSnapshot(bar.getLocalBounds(), true);

    const auto body = image.getPixelAt(300, 48);
    const auto panel = uiColour(1);
    EXPECT_EQ(body.getAlpha(), 247);
    // A channel may be off by 1 because the image stores colours premultiplied by alpha, and
    // undoing that rounds.
    EXPECT_NEAR(body.getRed(), panel.getRed(), 1);
    EXPECT_NEAR(body.getGreen(), panel.getGreen(), 1);
    EXPECT_NEAR(body.getBlue(), panel.getBlue(), 1);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_GT(countPixels(image, {14, 6, 542, 21}, [](juce::Colour c) { return c == uiColour(3); }), 0);
}

class BarWindow
{
public:
    BarWindow()
    {
        bar.setSize(820, 54);
        bar.addToDesktop(0);
        bar.setVisible(true);
    }

    void clickSure() { mouse.click(bar.sure.getBounds().getCentre().toFloat()); }
    void clickNoThanks() { mouse.click(bar.noThanks.getBounds().getCentre().toFloat()); }

    // Must stay declared before mouse, which is constructed from it.
    usage::ConsentBar bar;
    WindowMouse mouse{bar};
};

// Button clicks are delivered on a later turn of the message loop.
bool pumpUntilDecided()
{
    // Both "1" and "0" end the wait, so an answer left from an earlier pass would end it without
    // any click.
    return pumpMessagesUntil([] { return settings::get("usage_ok", {}).toString().isNotEmpty(); }, 2000);
}

TEST_F(ConsentBarTest, EitherAnswerIsStoredWithOrWithoutAnOwner)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    for (const bool agree : {true, false})
    {
        settings::set("usage_ok", "");
        usage::releaseState();
        BarWindow w;
        int done = 0;

        if (agree)
            w.clickSure();
        else
        {
            // Only this pass attaches a callback; the SURE pass leaves onDone empty, so the bar
            // must store its answer without an owner.
            w.bar.onDone = [&done] { ++done; };
            w.clickNoThanks();
        }

        ASSERT_TRUE(pumpUntilDecided()) << agree;
        EXPECT_EQ(settings::get("usage_ok", {}).toString(), agree ? "1" : "0");
        EXPECT_EQ(usage::consent(), agree ? 1 : 0);
        EXPECT_EQ(done, agree ? 0 : 1);
    }
}

TEST_F(ConsentBarTest, SureSendsTheWaitingEventsWithOptinAndNoThanksDropsThem)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    LoopbackHttpServer server;
    useService(server.baseUrl());

    // The order matters: the server is shared, and the request sent by the SURE pass is the 1 that
    // the NO THANKS pass still expects at its end.
    for (const bool agree : {true, false})
    {
        settings::set("usage_ok", "");
        usage::releaseState();
        ASSERT_TRUE(usage::queueFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(usage::queueFile().replaceWithText("[[1700000000, \"open\", \"\", \"0badcafe\"]]"));
        usage::track("click", "THEME");
        usage::track("theme", "VECTOR");
        BarWindow w;

        agree ? w.clickSure() : w.clickNoThanks();
        ASSERT_TRUE(pumpUntilDecided());

        if (agree)
        {
            // The request runs in the background, so the server is inspected only after the
            // sending flag has dropped.
            ASSERT_TRUE(pumpMessagesUntil([&] { return !usage::state().sending; }, 5000));
            ASSERT_EQ(server.requestCount(), 1u);
            const auto events = juce::JSON::parse(server.requests().at(0).bodyText())["ev"];
            // Two tracked events plus the "optin" make 3; the "open" event planted in the file is
            // not sent with them.
            ASSERT_EQ(events.size(), 3);
            EXPECT_EQ(events[0][2].toString(), "THEME");
            EXPECT_EQ(events[1][2].toString(), "VECTOR");
            EXPECT_EQ(events[2][1].toString(), "optin");
            EXPECT_TRUE(usage::state().queue.empty());
            EXPECT_TRUE(usage::queueFile().existsAsFile()); // the next editor restores it
        }
        else
        {
            EXPECT_TRUE(usage::state().queue.empty());
            EXPECT_FALSE(usage::queueFile().existsAsFile());
            usage::track("click", "LATER");
            EXPECT_TRUE(usage::state().queue.empty());
            pumpMessagesFor(50);
            EXPECT_EQ(server.requestCount(), 1u);
        }
    }
}

} // namespace
} // namespace quorvane::test
