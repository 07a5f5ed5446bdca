/*
 * Checks how the window's size, the content's transform, the processor's scale and the stored
 * winScale2 setting stay in step. The scale is the window's width divided by 1080, and the content
 * keeps its 1080 x 860 canvas whatever the window's size. At opening the scale comes from the
 * processor, then the setting, then the display; later changes come from resizing or the size
 * menu. Cases that compare a first scale must set these sources before calling open.
 */
#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

TEST_F(EditorTest, CreateEditorOpensTheCanvasAtTheProcessorsScale)
{
    auto& e = open();
    EXPECT_EQ(e.getWidth(), 1080);
    EXPECT_EQ(e.getHeight(), 860);
    EXPECT_EQ(e.sizeButton.getButtonText(), "100%");
    EXPECT_EQ(e.content.getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_TRUE(e.isResizable());
    const auto* c = e.getConstrainer();
    EXPECT_NEAR(c->getFixedAspectRatio(), 1080.0 / 860.0, 1e-12);
    // The limits are 0.6 and 1.6 times the canvas: 0.6 x 1080 = 648 and 1.6 x 860 = 1376.
    EXPECT_EQ(c->getMinimumWidth(), 648);
    EXPECT_EQ(c->getMinimumHeight(), 516);
    EXPECT_EQ(c->getMaximumWidth(), 1728);
    EXPECT_EQ(c->getMaximumHeight(), 1376);
    // Opening never stores the window size.
    EXPECT_EQ(settings::get("winScale2", "none").toString(), "none");
}

// A processor scale of zero or below means that the processor has none, so the stored one is asked
// next.
struct ScaleCase
{
    float processorScale;
    const char* storedScale; // nullptr: none stored
    int width, height;
    const char* sizeText;
};

TEST_F(EditorTest, FirstScaleComesFromTheProcessorThenTheSettingClampedToTheLimits)
{
    const ScaleCase cases[] = {
        {2.0f, nullptr, 1728, 1376, "160%"}, // an old state's scale is clamped
        {1.3f, "0.8", 1404, 1118, "130%"},   // the processor's own scale wins over the setting
        {0.0f, "0.3", 648, 516, "60%"},      // a tiny stored scale is clamped
        {0.0f, "1.15", 1242, 989, "115%"},   {-1.0f, "0.75", 810, 645, "75%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.processorScale) + " / " + (c.storedScale ? c.storedScale : "none"));
        // A scale stored by the case before would decide this one. Deleting the file also forgets
        // the finished tour, so that is set again.
        settings::settingsFile().deleteFile();
        settings::set("tour_done", "1");
        if (c.storedScale != nullptr)
            settings::set("winScale2", c.storedScale);
        h.processor->setUiScale(c.processorScale);
        auto& e = open();
        EXPECT_EQ(e.getWidth(), c.width);
        EXPECT_EQ(e.getHeight(), c.height);
        EXPECT_EQ(e.sizeButton.getButtonText(), c.sizeText);
        // The processor receives the scale actually used, not the one asked for: 2.0 comes back as
        // 1728 / 1080 = 1.6.
        EXPECT_FLOAT_EQ(h.processor->getUiScale(), (float)c.width / 1080.0f);
        EXPECT_EQ(e.content.getTransform().mat00, (float)c.width / 1080.0f);
        editor.reset();
    }
}

TEST_F(EditorTest, FittedScaleUsesNinetyTwoPercentOfTheUserAreaInTwentieths)
{
    // The tighter side decides and the result is rounded down: 0.92 x 1040 / 860 = 1.11 gives
    // 1.10. On 1280 x 1024 the width allows 1.09, which becomes 1.05 although 1.10 is nearer. The
    // last two meet the lower and the upper end of the range.
    EXPECT_FLOAT_EQ(QuorvaneEditor::fittedScale(1920, 1040), 1.10f);
    EXPECT_FLOAT_EQ(QuorvaneEditor::fittedScale(1280, 1024), 1.05f);
    EXPECT_FLOAT_EQ(QuorvaneEditor::fittedScale(800, 600), 0.6f);
    EXPECT_FLOAT_EQ(QuorvaneEditor::fittedScale(5120, 2880), 1.6f);
}

TEST_F(EditorTest, WithoutAnyStoredScaleTheWindowFitsTheMainDisplay)
{
    // The processor has no scale and none is stored, so the display decides; without a display the
    // scale is 1.
    h.processor->setUiScale(0.0f);
    auto& e = open();
    float expected = 1.0f;
    if (const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        expected = QuorvaneEditor::fittedScale(d->userArea.getWidth(), d->userArea.getHeight());
    EXPECT_EQ(e.getWidth(), juce::roundToInt(expected * 1080.0f));
    EXPECT_EQ(e.getHeight(), juce::roundToInt(expected * 860.0f));
}

TEST_F(EditorTest, ResizingStoresTheScaleOnlyWhenItMovesMoreThanHalfAPercent)
{
    auto& e = open();
    e.setSize(1404, 1118);
    EXPECT_FLOAT_EQ(h.processor->getUiScale(), 1.3f);
    EXPECT_EQ(settings::get("winScale2", "").toString(), "1.300");
    EXPECT_EQ(e.sizeButton.getButtonText(), "130%");
    EXPECT_FLOAT_EQ(e.content.getTransform().mat00, 1.3f);
    EXPECT_FLOAT_EQ(e.content.getTransform().mat11, 1.3f);
    EXPECT_EQ(e.content.getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));

    e.setSize(1409, 1122); // 1.3046: not far enough
    EXPECT_FLOAT_EQ(h.processor->getUiScale(), 1.3f);
    EXPECT_EQ(settings::get("winScale2", "").toString(), "1.300");
    EXPECT_EQ(e.sizeButton.getButtonText(), "130%");

    // The distance is measured from the stored 1.3, not from the last size: 0.0083 is enough,
    // although this step alone moves only 4 / 1080 = 0.0037.
    e.setSize(1413, 1125); // 1.3083
    EXPECT_NEAR(h.processor->getUiScale(), 1413.0f / 1080.0f, 1e-6f);
    EXPECT_EQ(settings::get("winScale2", "").toString(), "1.308");
    EXPECT_EQ(e.sizeButton.getButtonText(), "131%");
}

TEST_F(EditorTest, SizeMenuTicksTheCurrentFactorAndResizesToTheChosenOne)
{
    auto& e = open();
    const auto ticked = [](const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isTicked)
                out.add(it.getItem().text);
        return out;
    };
    juce::StringArray texts;
    const auto menu = e.buildSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.add(juce::String(it.getItem().itemID) + "=" + it.getItem().text);
    EXPECT_EQ(texts.joinIntoString(" "), "1=65% 2=75% 3=85% 4=100% 5=115% 6=130% 7=150%");
    EXPECT_EQ(ticked(e.buildSizeMenu()).joinIntoString(","), "100%");

    e.sizeMenuResult(6);
    EXPECT_EQ(e.getWidth(), 1404);
    EXPECT_EQ(ticked(e.buildSizeMenu()).joinIntoString(","), "130%");

    e.sizeMenuResult(4);
    EXPECT_EQ(e.getWidth(), 1080);
    EXPECT_EQ(e.getHeight(), 860);
    EXPECT_EQ(settings::get("winScale2", "").toString(), "1.000");

    // Neither 0 nor 8, one past the last item, names a factor, so the size stays.
    e.sizeMenuResult(0); // dismissed
    e.sizeMenuResult(8);
    EXPECT_EQ(e.getWidth(), 1080);

    // The nearest factor, 115%, is 0.05 away, so no item is ticked.
    e.setSize(1188, 946); // 110 %: more than 0.02 away from every factor
    EXPECT_TRUE(ticked(e.buildSizeMenu()).isEmpty());
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

TEST_F(EditorTest, ChosenSizeIsLimitedToTheScreensUsableAreaAndTheMenuKeepsItsItems)
{
    auto& e = open();
    struct Case
    {
        juce::Rectangle<int> screen;
        int item;
        int width, height;
    };
    // Both sides shrink by one factor, which keeps the proportions: 1200 / 860 x 1080 = 1507 where
    // the height is short, 1440 / 1080 x 860 = 1147 where the width is. On the 600 x 400 screen
    // the smallest scale wins over the screen's limit.
    const Case cases[] = {
        {{0, 0, 1600, 1200}, 7, 1507, 1200}, // 150 % is 1620 x 1290: as high as the screen allows
        {{0, 0, 1600, 1200}, 4, 1080, 860},  // 100 % fits as it is
        {{0, 30, 1280, 994}, 6, 1248, 994},  // the usable area below a panel
        {{0, 0, 1440, 2560}, 7, 1440, 1147}, // a tall screen limits the width
        {{0, 0, 600, 400}, 5, 648, 516},     // never below the smallest scale
        {{0, 0, 3840, 2160}, 7, 1620, 1290}, // room enough: the size asked for
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.screen.toString() + " item " + juce::String(c.item));
        // The editor asks this function for the usable area, so the cases do not depend on the
        // real display.
        e.screenArea = [&] { return c.screen; };
        e.sizeMenuResult(c.item);
        EXPECT_EQ(e.getWidth(), c.width);
        EXPECT_EQ(e.getHeight(), c.height);
        juce::StringArray texts;
        const auto menu = e.buildSizeMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            texts.add(it.getItem().text);
        EXPECT_EQ(texts.joinIntoString(" "), "65% 75% 85% 100% 115% 130% 150%");
    }
}

} // namespace
} // namespace quorvane::test
