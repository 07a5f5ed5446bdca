/*
 * Drives a real preset bar and processor over a temporary home folder, and checks the bar's own
 * state, the files it writes and the usage clicks it queues. The cases set the processor's current
 * preset through load, applyPreset or setPresetName and then call the bar's handlers directly, so
 * no menu has to open. Presets and likes stored behind the bar's back are picked up by rebuildList
 * or refresh, which is why those calls stand between storing and checking. Folder menus are
 * checked as flat lists of lines, and one case paints the heart by itself and counts pixels.
 */
#include "PresetBarFixture.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetUserFolders.h"
#include "presets/ui/PresetMenuIds.h"
#include "support/StateBlocks.h"

namespace quorvane::test
{
namespace
{

// A flat copy of one menu entry, so that a test can count a menu's lines and index them.
struct MenuLine
{
    int id;
    juce::String text;
    bool ticked, header, separator;
};

// Headers and separators stay in as lines of their own, so they count in the sizes and indices
// expected below. The iterator starts before the first item, hence next() ahead of the first read.
std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({item.itemID, item.text, item.isTicked, item.isSectionHeader, item.isSeparator});
    }
    return lines;
}

// At 440 pixels the buttons run from x = 2 to x = 438 with gaps of 3 pixels on both sides of the
// heart and 4 elsewhere. A change to one width moves its neighbours, so the expected rectangles
// have to be changed together.
TEST_F(PresetBarTest, LayoutPlacesTheSevenButtons)
{
    auto& b = makeBar();
    struct Expected
    {
        juce::Component* button;
        juce::Rectangle<int> bounds;
    };
    const Expected expected[] = {{&b.previousButton, {2, 2, 26, 32}}, {&b.nameButton, {32, 2, 110, 32}},
                                 {&b.heartButton, {145, 4, 24, 28}},  {&b.nextButton, {172, 2, 26, 32}},
                                 {&b.packsButton, {202, 2, 88, 32}},  {&b.feedbackButton, {294, 2, 82, 32}},
                                 {&b.saveButton, {380, 2, 58, 32}}};
    for (const auto& e : expected)
        EXPECT_EQ(e.button->getBounds(), e.bounds) << e.button->getName();
    EXPECT_EQ(b.previousButton.getButtonText(), juce::String::fromUTF8("\xe2\x97\x80"));
    EXPECT_EQ(b.nextButton.getButtonText(), juce::String::fromUTF8("\xe2\x96\xb6"));
    EXPECT_EQ(b.feedbackButton.getButtonText(), "FEEDBACK");
    EXPECT_EQ(b.packsButton.getName(), "PACKS");
    EXPECT_EQ(b.heartButton.getName(), "LIKE");
    EXPECT_EQ(b.getNumChildComponents(), 7);
    EXPECT_EQ(b.getIndexOfChildComponent(&b.previousButton), 0);
    // The heart is the last child, so JUCE draws it in front of its siblings.
    EXPECT_EQ(b.getIndexOfChildComponent(&b.heartButton), 6);

    // Too narrow: the widths run out from the right, nothing goes negative.
    b.setBounds(0, 0, 100, 36);
    EXPECT_EQ(b.saveButton.getBounds(), juce::Rectangle<int>(40, 2, 58, 32));
    // The save button takes 40..98 and a gap of 4 ends the free space at 36. From the margin at 2
    // that leaves 34 of the feedback button's usual 82 pixels, and nothing for the packs, heart
    // and name buttons.
    EXPECT_EQ(b.feedbackButton.getBounds(), juce::Rectangle<int>(2, 2, 34, 32));
    EXPECT_EQ(b.packsButton.getWidth(), 0);
    EXPECT_EQ(b.heartButton.getWidth(), 0);
    EXPECT_EQ(b.nameButton.getWidth(), 0);
}

TEST_F(PresetBarTest, ListIsTheBuiltInsThenTheUserPresetsByName)
{
    auto& b = makeBar();
    const auto builtins = getBuiltinPresets().size();
    EXPECT_EQ(b.presets.size(), builtins);
    EXPECT_EQ(b.currentIndex(), -1); // INIT is in no list

    const auto twin = getBuiltinPresets()[7];
    // Saved out of order, so the sorted result below cannot come from the order of saving.
    for (const auto* name : {"zeta", "Alpha", "beta"})
    {
        load(name);
        ASSERT_TRUE(savePreset(h.processor->capturePreset(name)));
    }
    ASSERT_TRUE(savePreset(twin));
    b.rebuildList();

    // Four more: the three names and the twin, which is listed although a built-in preset has its
    // name. Alpha, beta and zeta take the first, second and fourth user slots, which leaves the
    // third to the twin.
    ASSERT_EQ(b.presets.size(), builtins + 4);
    for (size_t i = 0; i < builtins; ++i)
        ASSERT_EQ(b.presets[i].name, getBuiltinPresets()[i].name);
    EXPECT_EQ(b.presets[builtins].name, "Alpha");
    EXPECT_EQ(b.presets[builtins + 3].name, "zeta");

    // Exact names; a user preset named like a built-in one finds the built-in one.
    h.processor->setPresetName(twin.name);
    EXPECT_EQ(b.currentIndex(), 7);
    h.processor->setPresetName("beta");
    EXPECT_EQ(b.currentIndex(), (int)builtins + 1);
    h.processor->setPresetName("BETA");
    EXPECT_EQ(b.currentIndex(), -1);
}

TEST_F(PresetBarTest, RefreshShowsTheNameAndWhetherItIsLiked)
{
    auto& b = makeBar();
    load("Night Drive");
    b.refresh();
    EXPECT_EQ(b.nameButton.getButtonText(), "NIGHT DRIVE");
    EXPECT_FALSE(b.heartButton.liked);

    // The like is stored without the bar's help, so the heart has to pick it up in the next
    // refresh.
    ASSERT_TRUE(toggleLiked("Night Drive"));
    b.refresh();
    EXPECT_TRUE(b.heartButton.liked);
}

TEST_F(PresetBarTest, LikingActsOnThePresetInForceButNeverOnInit)
{
    auto& b = makeBar();
    EXPECT_FALSE(b.setLiked(true));
    b.likeButtonClicked();
    EXPECT_TRUE(loadLikedNames().isEmpty());
    EXPECT_FALSE(presetsRoot().getChildFile("liked.txt").exists());

    load("Silk");
    EXPECT_TRUE(b.setLiked(true));
    EXPECT_TRUE(b.heartButton.liked);
    EXPECT_TRUE(b.setLiked(true)); // already liked: no second line
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "Silk\r\n");
    EXPECT_TRUE(b.setLiked(false));
    EXPECT_FALSE(b.heartButton.liked);
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "");
    // Clicks count accepted requests, not changes to the file: the repeated like is recorded a
    // second time. The two attempts on INIT left no event.
    EXPECT_EQ(clicks(), juce::StringArray("LIKE", "LIKE", "UNLIKE"));

    // A name restored with a line break is refused: nothing stored, nothing recorded.
    h.processor->setPresetName("X\r\nK Y");
    EXPECT_FALSE(b.setLiked(true));
    EXPECT_FALSE(b.heartButton.liked);
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "");
    EXPECT_EQ(clicks().size(), 3);
}

TEST_F(PresetBarTest, FolderItemsListTheFirst400NaturallyWithTicks)
{
    auto& b = makeBar();
    EXPECT_EQ(linesOf(b.folderMenuItems()).size(), 1u); // only + NEW FOLDER...

    // Made 50 over the limit to show that the list is cut at 400. Natural order puts F2 before
    // F10, where plain text order would put F10 first.
    for (int i = 1; i <= 450; ++i)
        ASSERT_TRUE(myFoldersFolder().getChildFile("F" + juce::String(i)).createDirectory().wasOk());
    load("Cubie");
    ASSERT_TRUE(savePresetToFolder(h.processor->capturePreset("Cubie"), "F10"));

    const auto lines = linesOf(b.folderMenuItems());
    // 400 folders, the separator and the entry for a new folder.
    ASSERT_EQ(lines.size(), 402u);
    for (int i = 0; i < 400; ++i)
    {
        // A folder's id is its position in the list added to the first id, so F10, at position 9,
        // has firstFolderMenuId + 9.
        EXPECT_EQ(lines[(size_t)i].id, firstFolderMenuId + i);
        EXPECT_EQ(lines[(size_t)i].text, "F" + juce::String(i + 1));
        EXPECT_EQ(lines[(size_t)i].ticked, i == 9) << i;
    }
    EXPECT_TRUE(lines[400].separator);
    EXPECT_EQ(lines[401].id, newFolderMenuId);
    EXPECT_EQ(lines[401].text, "+ NEW FOLDER...");
}

TEST_F(PresetBarTest, LikeMenuHoldsUnlikeAndTheFoldersInPlace)
{
    auto& b = makeBar();
    ASSERT_TRUE(myFoldersFolder().getChildFile("dark loops").createDirectory().wasOk());
    ASSERT_TRUE(myFoldersFolder().getChildFile("808S").createDirectory().wasOk());
    load("Silk");
    // The name differs from the folder on disk in case alone, and the preset must land in the
    // existing folder instead of making a second one.
    ASSERT_TRUE(savePresetToFolder(h.processor->capturePreset("Silk"), "DARK LOOPS"));

    const auto lines = linesOf(b.likeMenu());
    // Two headers, the unlike entry, two separators, two folders and the new folder entry.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_EQ(lines[0].text, juce::String::fromUTF8("\xe2\x99\xa5 SAVED TO LIKED"));
    EXPECT_EQ(lines[1].id, unlikeMenuId);
    EXPECT_EQ(lines[1].text, "Unlike");
    EXPECT_TRUE(lines[2].separator);
    EXPECT_TRUE(lines[3].header);
    EXPECT_EQ(lines[3].text, "ALSO PUT IT IN A FOLDER");
    EXPECT_EQ(lines[4].text, "808S");
    EXPECT_FALSE(lines[4].ticked);
    EXPECT_EQ(lines[5].text, "dark loops"); // made outside in lower case, the one DARK LOOPS means
    EXPECT_TRUE(lines[5].ticked);
    EXPECT_TRUE(lines[6].separator);
    EXPECT_EQ(lines[7].id, newFolderMenuId);
}

TEST_F(PresetBarTest, FolderToggleAddsThenRemovesAndTheFolderStays)
{
    auto& b = makeBar();
    ASSERT_TRUE(myFoldersFolder().getChildFile("KEEPERS").createDirectory().wasOk());

    // The argument is a position in the folder list, so 0 means KEEPERS, the one folder there is.
    b.toggleFolder(0); // INIT is never filed
    EXPECT_EQ(myFoldersFolder().getChildFile("KEEPERS").getNumberOfChildFiles(juce::File::findFiles), 0);

    // Saved plainly, a pack preset loses its number, so its folder copy carries none.
    PresetData fromPack;
    fromPack.name = "Pack Tape";
    fromPack.moves = "4 6";
    fromPack.pack = 9;
    ASSERT_TRUE(savePreset(fromPack));
    b.rebuildList();
    // User presets follow the built-in ones, so the one just saved is the last entry. Applying it
    // from the list gives the processor what was read back from disk, not the fromPack object with
    // its number 9.
    h.processor->applyPreset(b.presets[(size_t)b.presets.size() - 1]);
    ASSERT_EQ(h.processor->getPresetName(), "Pack Tape");

    b.toggleFolder(0);
    const auto file = myFoldersFolder().getChildFile("KEEPERS/Pack Tape.quorvane");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(bytesOf(file).contains("category=\"KEEPERS\" moves=\"4 6\""));
    EXPECT_FALSE(bytesOf(file).contains("pack="));
    // Two more than the built-in presets: the plain save and its copy in KEEPERS.
    EXPECT_EQ(b.presets.size(), getBuiltinPresets().size() + 2); // the list was rebuilt

    b.toggleFolder(0);
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(listUserFolders().contains("KEEPERS"));
    // With one folder, 1 is just past the end and -1 before the start. Both must do nothing, and
    // the click list below, with one add and one remove, proves it.
    b.toggleFolder(1); // outside the list
    b.toggleFolder(-1);
    EXPECT_EQ(clicks(), juce::StringArray("FOLDER ADD", "FOLDER REMOVE"));
}

TEST_F(PresetBarTest, PackNumberFollowsTheListEntryIntoTheFolderCopy)
{
    auto& b = makeBar();
    PresetData fromPack;
    fromPack.name = "Pack Tape";
    fromPack.pack = 9;
    ASSERT_TRUE(savePresetToFolder(fromPack, "STORE")); // read back with its pack
    b.rebuildList();
    ASSERT_EQ(b.presets.back().pack, 9);
    h.processor->applyPreset(b.presets.back());

    // The number is taken from the list entry that has the current name, so the list must hold the
    // preset before the capture.
    EXPECT_EQ(b.captureCurrentPreset().pack, 9);
    // Makes the folder under its upper-case name and files the current preset in it in the same
    // step.
    b.makeFolder("Mine");
    EXPECT_TRUE(bytesOf(myFoldersFolder().getChildFile("MINE/Pack Tape.quorvane")).contains("pack=\"9\""));

    // No list entry has this name, so there is no pack to take over and the number falls back to
    // 0.
    h.processor->setPresetName("Not Listed");
    EXPECT_EQ(b.captureCurrentPreset().pack, 0);
}

TEST_F(PresetBarTest, HeartLooksLikedHoveredAndPlain)
{
    HeartButton heart;
    heart.setSize(24, 28);
    const juce::Colour red(HeartButton::likedRed);

    const auto render = [&](bool liked, bool over)
    {
        heart.liked = liked;
        // A new, fully transparent image for each call, so the alpha read back is what paintButton
        // drew and nothing is left from an earlier look.
        juce::Image image(juce::Image::ARGB, 24, 28, true);
        juce::Graphics g(image);
        heart.paintButton(g, over, false);
        return image;
    };
    const auto count = [](const juce::Image& image, auto&& wanted)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += wanted(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    };
    // Counts opaque pixels alone, so the blended ones along the antialiased edge are left out. The
    // minimum counts below are loose for the same reason.
    const auto isRed = [&](juce::Colour c) { return c.getAlpha() == 255 && c.withAlpha(1.0f) == red; };

    // The 16 x 14 heart sits at (4, 7); its middle is at (12, 15).
    const auto liked = render(true, false);
    EXPECT_EQ(liked.getPixelAt(12, 15), red);
    EXPECT_EQ(liked.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_GT(count(liked, isRed), 80);

    const auto hovered = render(false, true);
    // An alpha of 64 is a quarter of 255: the hovered heart has a faint fill inside a solid red
    // outline.
    EXPECT_NEAR(hovered.getPixelAt(12, 15).getAlpha(), 64, 1);
    EXPECT_GT(count(hovered, isRed), 20); // the outline

    const auto plain = render(false, false);
    EXPECT_EQ(plain.getPixelAt(12, 15).getAlpha(), 0);
    // Red must exceed green by more than 80 to count, so a neutral or faintly tinted outline
    // passes and a trace of the red does not.
    EXPECT_EQ(
        count(plain, [&](juce::Colour c) { return c.getAlpha() > 0 && c.getRed() > c.getGreen() + 80; }), 0);
    EXPECT_GT(count(plain, [&](juce::Colour c) { return c.getAlpha() == 255 && c == uiColour(4); }), 10);
}

TEST_F(PresetBarTest, RestoredNameWithALineBreakCannotInjectALikedLine)
{
    auto xml = stateXml(saveState(*h.processor));
    // The break goes in through the saved state, not through setPresetName, because restoring
    // cleans the name: the carriage return and the line feed each become a space, hence the two
    // spaces after X.
    xml->setAttribute("preset", "X\r\nK Y");
    restoreState(*h.processor, blockFromXml(*xml));
    EXPECT_EQ(h.processor->getPresetName(), "X  K Y");

    auto& b = makeBar();
    EXPECT_TRUE(b.setLiked(true));
    // The whole name fills one line. Had the break survived, "K Y" would stand on a line of its
    // own and count as a liked preset.
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "X  K Y\r\n");
}

} // namespace
} // namespace quorvane::test
