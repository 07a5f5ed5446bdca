#include "VocalViewFixture.h"

#include "support/MenuClicks.h"

// Choosing vocal presets from the Sound row's two menus by clicking in the open menu.
namespace quorvane::test
{
namespace
{

class VocalPresetMenusWindowTest : public VocalViewWindowTest
{
protected:
    void SetUp() override
    {
        VocalViewWindowTest::SetUp();
        if (IsSkipped())
            return;
        writeVocalPreset("b lead", "VOX POP MAIN", "tune=1;key=2");
        writeVocalPreset("c lead", "VOX POP MAIN", "tune=1;key=3");
        writeVocalPreset("a ad", "VOX POP ADLIBS", "tune=1;key=5");
        writeVocalPreset("r one", "RAP MAIN", "tune=1;key=7");
        writeVocalPreset("r ad", "RAP ADLIBS", "tune=1;key=8");
    }

    // The "preset" usage events recorded so far, by their detail.
    static juce::StringArray loadEvents()
    {
        juce::StringArray details;
        for (const auto& q : usage::state().queue)
            if (q.event[1].toString() == "preset")
                details.add(q.event[2].toString());
        return details;
    }

    // Clicks an item of the newest open menu; false when it is not there.
    static bool choose(const juce::String& text)
    {
        auto* item = ShownMenus::item(text);
        if (item == nullptr)
            return false;
        ShownMenus::click(*item);
        return ShownMenus::waitUntilClosed();
    }
};

TEST_F(VocalPresetMenusWindowTest, AClickInTheGroupMenuAppliesThePreset)
{
    auto& v = open();
    ASSERT_EQ(v.getPresetGroups().size(), 2u);
    click(v.groupTiles[0]); // POP: its first main
    ASSERT_EQ(h.processor->getPresetName(), "b lead");
    tick();

    click(v.groupTiles[0]); // the current group: its menu
    ASSERT_TRUE(ShownMenus::waitFor());
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String("b lead"));
    ASSERT_TRUE(choose("c lead"));
    EXPECT_EQ(h.processor->getPresetName(), "c lead");
    EXPECT_EQ(sent(), "tune=1;key=3");
    EXPECT_EQ(v.getVoxString(), "tune=1;key=3");
    EXPECT_EQ(currentPresetStamp().name, "c lead");
    EXPECT_TRUE(loadEvents().contains("c lead|VOCAL CHAIN"));
    tick();
    EXPECT_EQ(sent(), "tune=1;key=3");

    // The ad-lib of the same menu; the tick then shows the ADLIB list.
    click(v.groupTiles[0]);
    ASSERT_TRUE(ShownMenus::waitFor());
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String("c lead"));
    ASSERT_TRUE(choose("a ad"));
    EXPECT_EQ(h.processor->getPresetName(), "a ad");
    EXPECT_EQ(sent(), "tune=1;key=5");
    tick();
    EXPECT_EQ(v.getShownList(), 1);

    // A header is no choice.
    click(v.groupTiles[0]);
    ASSERT_TRUE(ShownMenus::waitFor());
    auto* header = ShownMenus::item("MAINS");
    ASSERT_NE(header, nullptr);
    ShownMenus::click(*header);
    EXPECT_FALSE(ShownMenus::windows().empty());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(ShownMenus::waitUntilClosed());
    EXPECT_EQ(h.processor->getPresetName(), "a ad");
}

TEST_F(VocalPresetMenusWindowTest, TheListMenuSwitchesListsAndOffersEveryPreset)
{
    auto& v = open();
    click(v.groupTiles[0]);
    ASSERT_EQ(h.processor->getPresetName(), "b lead");
    tick();

    // ADLIB: the shown list, and the current group's first ad-lib.
    click(v.listButton);
    ASSERT_TRUE(ShownMenus::waitFor());
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String("MAIN"));
    ASSERT_TRUE(choose("ADLIB"));
    EXPECT_EQ(v.getShownList(), 1);
    EXPECT_EQ(h.processor->getPresetName(), "a ad");
    EXPECT_EQ(sent(), "tune=1;key=5");
    EXPECT_TRUE(loadEvents().contains("a ad|VOCAL CHAIN"));

    // A preset of another group from ALL MAINS: applied, the shown list kept until the tick.
    click(v.listButton);
    ASSERT_TRUE(ShownMenus::waitFor());
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String("ADLIB"));
    auto* mains = ShownMenus::item("ALL MAINS");
    ASSERT_NE(mains, nullptr);
    ShownMenus::hover(*mains);
    ASSERT_TRUE(ShownMenus::waitFor(2));
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String());
    ASSERT_TRUE(choose("r one"));
    EXPECT_EQ(h.processor->getPresetName(), "r one");
    EXPECT_EQ(sent(), "tune=1;key=7");
    EXPECT_EQ(currentPresetStamp().name, "r one");
    EXPECT_EQ(v.currentGroupIndex(), 1);
    tick();
    EXPECT_EQ(v.getShownList(), 0);

    // Reopened, the sub-menu ticks the preset in use.
    click(v.listButton);
    ASSERT_TRUE(ShownMenus::waitFor());
    mains = ShownMenus::item("ALL MAINS");
    ASSERT_NE(mains, nullptr);
    ShownMenus::hover(*mains);
    ASSERT_TRUE(ShownMenus::waitFor(2));
    EXPECT_EQ(ShownMenus::tickedItems(), juce::String("r one"));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(ShownMenus::waitUntilClosed());
    EXPECT_EQ(h.processor->getPresetName(), "r one");
}

} // namespace
} // namespace quorvane::test
