/*
 * Checks the preset bar's list menu without ever showing it. listMenu() returns a PopupMenu, which
 * linesOf() flattens one level at a time into records that the tests search and count; submenus
 * are reached through pointers into that same menu. Choosing an item is played by passing its id
 * to listMenuResult(), after which the tests look at the processor, the settings, the queued usage
 * events, the recorded open commands and the parent's children. User presets and likes are written
 * before the menu is built, since they shape its contents.
 */
#include "platform/DesktopOpener.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/PresetUserFolders.h"
#include "presets/model/TasteLists.h"
#include "presets/ui/PresetBar.h"
#include "presets/ui/PresetMenuIds.h"
#include "processor/FxModes.h"
#include "services/InstallationConfig.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

// The list menu as built: its items, submenus, headers, ticks and column breaks, read from the
// juce::PopupMenu the bar shows, and what each result does.
namespace quorvane::test
{
namespace
{

const juce::String star = juce::String::fromUTF8("\xe2\x98\x85");
const juce::String heart = juce::String::fromUTF8("\xe2\x99\xa5");

// One line of a menu: "text" with marks: "#id", "[x]" ticked, "(off)" disabled, "==" header,
// "--" separator, "|" column break after it, ">" submenu.
struct Line
{
    juce::String text;
    int id = 0;
    bool ticked = false, enabled = true, header = false, separator = false, breakAfter = false;
    // Borrowed from the menu item that owns it: the PopupMenu must outlive the lines read from it.
    const juce::PopupMenu* subMenu = nullptr;
};

std::vector<Line> linesOf(const juce::PopupMenu& menu)
{
    std::vector<Line> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({item.text, item.itemID, item.isTicked, item.isEnabled, item.isSectionHeader,
                         item.isSeparator, item.shouldBreakAfter, item.subMenu.get()});
    }
    return lines;
}

// Gives the first line in menu order with this beginning, or null. The start has to be long enough
// to be unique: "PACKS  (" finds the submenu, while the line that opens the store begins "PACKS:".
const Line* lineStartingWith(const std::vector<Line>& lines, const juce::String& start)
{
    for (const auto& line : lines)
        if (line.text.startsWith(start))
            return &line;
    return nullptr;
}
// The line points into the list: a temporary list would leave it dangling.
const Line* lineStartingWith(std::vector<Line>&& lines, const juce::String& start) = delete;

// The sizes of the columns of a submenu, counting its items (not headers).
std::vector<int> columnsOf(const juce::PopupMenu& menu)
{
    // Starts with one open column, so an empty menu gives {0}. A break closes the column behind
    // its own item: 37 items with a break after the 19th give {19, 18}.
    std::vector<int> columns{0};
    for (const auto& line : linesOf(menu))
    {
        if (!line.header && !line.separator)
            ++columns.back();
        if (line.breakAfter)
            columns.push_back(0);
    }
    return columns;
}

PresetData userPreset(const juce::String& name, const juce::String& category, int fxMode = 0)
{
    PresetData p;
    p.name = name;
    p.category = category;
    p.moves = "1 2";
    p.fxMode = fxMode;
    return p;
}

class PresetListMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deletes what the tests store on disk and lets go of state held in memory, so presets,
        // settings and queued events do not carry over from one test to the next.
        presetsFolder().deleteRecursively();
        settings::settingsFile().deleteFile();
        services::InstallationConfig::location().deleteFile();
        usage::releaseState();
        releaseCurrentPresetStamp();
        applyThemePalette(0);
        parent.setSize(1080, 860);
        // The browser and the pack store open as children of the bar's parent, so the bar needs
        // one with a real size.
        parent.addAndMakeVisible(bar);
        bar.setBounds(622, 22, 440, 36);
    }

    void TearDown() override
    {
        // The fixture's members are destroyed only after TearDown(), so messages still queued get
        // their turn while the bar and the processor exist.
        parent.removeAllChildren();
        pumpMessagesFor(5);
        usage::releaseState();
    }

    // A user preset file as the store or a save would leave it.
    static void addUserPreset(const PresetData& p, const juce::String& folder = {})
    {
        ASSERT_TRUE(folder.isEmpty() ? savePreset(p) : savePresetToFolder(p, folder));
    }

    static juce::StringArray events()
    {
        juce::StringArray out;
        for (const auto& q : usage::state().queue)
            out.add(q.event[1].toString() + ":" + q.event[2].toString());
        return out;
    }

    // The order is needed: the bar is built from the processor, so the harness comes first and is
    // destroyed last.
    ProcessorHarness h;
    juce::Component parent;
    PresetBar bar{*h.processor};
};

TEST_F(PresetListMenuTest, BuiltInsOnlyTopLevelReadsInOrder)
{
    const auto menu = bar.listMenu();
    juce::StringArray got;
    for (const auto& line : linesOf(menu))
        got.add(line.separator ? juce::String("--")
                               : line.text + (line.id != 0 ? " #" + juce::String(line.id) : juce::String()) +
                                     (line.enabled ? "" : " (off)") + (line.ticked ? " [x]" : "") +
                                     (line.subMenu != nullptr ? " >" : ""));

    // The eight group counts, 848 + 254 + 436 + 551 + 96 + 67 + 342 + 206, make up the 2800 of the
    // first line; BEST OF repeats presets from them and carries no count. The disabled lines with
    // ids -1 and -3 are hints.
    const juce::StringArray expected{
        "SEE ALL 2800 PRESETS AT ONCE (GRID VIEW) #100002",
        "INIT (SOLVED CUBE) #100000",
        "--",
        "LIKED: tap the " + heart + " to save a preset here #-3 (off)",
        "+ ADD \"INIT\" TO A FOLDER (off) >",
        "--",
        star + " BEST OF  (the ones producers load most) >",
        "LO-FI + VINTAGE  (848) >",
        "MOVEMENT  (254) >",
        "SPACE + ECHO  (436) >",
        "GLITCH + CHOPS  (551) >",
        "DRUMS  (96) >",
        "808 + BASS  (67) >",
        "VOCALS  (342) >",
        "GUITAR + KEYS  (206) >",
        "--",
        "MY PRESETS: press SAVE to add your own #-1 (off)",
        "--",
        "PACKS: new preset packs made by QUORVANE, preview them on your sound #100006",
        "Open my presets folder #100001",
        "Get paid to post QUORVANE. #100005"};
    EXPECT_EQ(got.joinIntoString("\n").toStdString(), expected.joinIntoString("\n").toStdString());

    // Nothing is ticked with INIT in force.
    std::function<bool(const juce::PopupMenu&)> anyTick = [&](const juce::PopupMenu& m)
    {
        // Looks through submenus at any depth and stops at the first tick. It is a std::function
        // because a lambda declared auto could not call itself by name.
        for (const auto& line : linesOf(m))
            if (line.ticked || (line.subMenu != nullptr && anyTick(*line.subMenu)))
                return true;
        return false;
    };
    EXPECT_FALSE(anyTick(menu));
}

TEST_F(PresetListMenuTest, VocalsHeadWithTheirListsAndBestOfHasHeadersAndColumns)
{
    auto menu = bar.listMenu();
    auto lines = linesOf(menu);
    const auto* vocals = lineStartingWith(lines, "VOCALS");
    ASSERT_NE(vocals, nullptr);
    const auto vocalLines = linesOf(*vocals->subMenu);
    ASSERT_GE(vocalLines.size(), 3u);
    EXPECT_EQ(vocalLines[0].text, "ALL VOCAL MAINS");
    EXPECT_TRUE(vocalLines[1].separator); // no adlibs list among the built-ins
    EXPECT_EQ(lineStartingWith(vocalLines, "ALL VOCAL ADLIBS"), nullptr);

    // One header per vocal-chain category, every vocal-chain preset once.
    juce::StringArray headers;
    int items = 0, vocalChain = 0;
    // Whatever is no header counts as an item, so a stray separator would upset the total as well.
    // The cast gives both branches the type void, which the conditional needs.
    for (const auto& line : linesOf(*vocalLines[0].subMenu))
        line.header ? headers.add(line.text) : (void)++items;
    for (const auto& p : getBuiltinPresets())
        vocalChain += p.fxMode == 7 ? 1 : 0;
    EXPECT_EQ(items, vocalChain);
    EXPECT_EQ(
        headers.joinIntoString(",").toStdString(),
        "POP VOCAL CHAIN,RAP VOCAL CHAIN,R&B VOCAL CHAIN,CLOUD & LO-FI VOCAL CHAIN,DARK & EMO VOCAL CHAIN,"
        "MELODIC & ADLIB VOCAL CHAIN,PLUGG & HYPERPOP VOCAL CHAIN,RAGE VOCAL CHAIN,AFRO & LATIN VOCAL CHAIN");
    // The categories follow the separator.
    EXPECT_TRUE(vocalLines[2].text.startsWith("ON VOCALS  "));

    const auto* bestOf = lineStartingWith(lines, star + " BEST OF");
    ASSERT_NE(bestOf, nullptr);
    juce::StringArray groupHeaders;
    for (const auto& line : linesOf(*bestOf->subMenu))
        if (line.header)
            groupHeaders.add(line.text);
    // The column sizes checked below add up to 48 + 38 = 86 presets. Breaks fall only between
    // groups, so a column can run past 40 by the rest of its last group.
    EXPECT_EQ(groupHeaders.joinIntoString(",").toStdString(),
              "LO-FI + VINTAGE,MOVEMENT,SPACE + ECHO,GLITCH + CHOPS,DRUMS,808 + BASS,VOCALS,GUITAR + KEYS");
    // A new column at a group once more than 40 items stand in the last one: after groups 0-3.
    EXPECT_EQ(columnsOf(*bestOf->subMenu), std::vector<int>({48, 38}));
}

TEST_F(PresetListMenuTest, UserPresetsFallIntoAdlibsPacksAndMyPresetsWithColumns)
{
    // The user presets number 1 + 36 + 37 + 1 + 1 = 76, which on top of 2800 gives the 2876 of the
    // grid line. The vocal one counts under VOCALS and the one with a pack number under PACKS,
    // which leaves 36 + 37 + 1 = 74 for MY PRESETS + FOLDERS.
    addUserPreset(userPreset("Drill Tag", "VOX DRILL ADLIBS", 7), "VOX DRILL ADLIBS");
    for (int i = 0; i < 36; ++i)
        addUserPreset(userPreset("Thirty Six " + juce::String(i), "SIX"), "SIX");
    for (int i = 0; i < 37; ++i)
        addUserPreset(userPreset("Thirty Seven " + juce::String(i), "SEVEN"), "SEVEN");
    auto packed = userPreset("Pack One", "STORE PACK");
    packed.pack = 4;
    addUserPreset(packed, "STORE PACK");
    addUserPreset(userPreset("Loose", "MY PRESETS"));

    const auto menu = bar.listMenu();
    const auto lines = linesOf(menu);
    EXPECT_EQ(lines[0].text, "SEE ALL 2876 PRESETS AT ONCE (GRID VIEW)");
    EXPECT_EQ(lineStartingWith(lines, "MY PRESETS: press SAVE"), nullptr);

    const auto vocalLines = linesOf(*lineStartingWith(lines, "VOCALS")->subMenu);
    const auto* adlibs = lineStartingWith(vocalLines, "ALL VOCAL ADLIBS");
    ASSERT_NE(adlibs, nullptr);
    const auto adlibLines = linesOf(*adlibs->subMenu);
    ASSERT_EQ(adlibLines.size(), 2u);
    // The header is the category without VOX and ADLIBS. The preset is listed twice within VOCALS:
    // here and under its own category.
    EXPECT_TRUE(adlibLines[0].header);
    EXPECT_EQ(adlibLines[0].text, "DRILL");
    EXPECT_EQ(adlibLines[1].text, "Drill Tag");
    EXPECT_TRUE(lineStartingWith(vocalLines, "VOX DRILL ADLIBS  1") != nullptr);

    const auto* packs = lineStartingWith(lines, "PACKS  (");
    ASSERT_NE(packs, nullptr);
    EXPECT_EQ(packs->text, "PACKS  (1)");
    EXPECT_EQ(linesOf(*packs->subMenu)[0].text, "STORE PACK  1");

    const auto* mine = lineStartingWith(lines, "MY PRESETS + FOLDERS");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->text, "MY PRESETS + FOLDERS  (74)");
    const auto mineLines = linesOf(*mine->subMenu);
    // 36 items still fit one column and 37 do not. The split is even, rounded up: 37 over two
    // columns gives 19 and 18, and 206 over seven gives six of 30 and a last one of 26.
    EXPECT_EQ(columnsOf(*lineStartingWith(mineLines, "SIX  36")->subMenu), std::vector<int>({36}));
    EXPECT_EQ(columnsOf(*lineStartingWith(mineLines, "SEVEN  37")->subMenu), std::vector<int>({19, 18}));
    EXPECT_NE(lineStartingWith(mineLines, "MY PRESETS  1"), nullptr);

    const auto dusty = linesOf(*lineStartingWith(lines, "LO-FI + VINTAGE")->subMenu);
    const auto* makeItDusty = lineStartingWith(dusty, "MAKE IT DUSTY  206");
    ASSERT_NE(makeItDusty, nullptr);
    EXPECT_EQ(columnsOf(*makeItDusty->subMenu), std::vector<int>({30, 30, 30, 30, 30, 30, 26}));
    // Sorted naturally within the category.
    const auto items = linesOf(*makeItDusty->subMenu);
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_LE(items[i - 1].text.compareNatural(items[i].text), 0);
}

TEST_F(PresetListMenuTest, TheCurrentPresetIsTickedWhereverItIsListed)
{
    const auto vocal = *findPresetByName(getBuiltinPresets(), "Clean Pop Lead");
    const auto bestOf = *findPresetByName(getBuiltinPresets(), "Cubie Tape");
    ASSERT_TRUE(toggleLiked("Cubie Tape"));
    addUserPreset(userPreset("Cubie Tape", "TWINS"), "TWINS"); // a second entry of the name

    // Setting the name is enough: the ticks go by it, and the preset's moves are not loaded here.
    h.processor->setPresetName(bestOf.name);
    auto menu = bar.listMenu();
    auto lines = linesOf(menu);
    // Counts ticks on lines of exactly this name, one level deep. A result of 1 rules out both a
    // missing tick and a doubled one.
    const auto tickedIn = [](const Line* line, const juce::String& name)
    {
        int ticks = 0;
        for (const auto& item : linesOf(*line->subMenu))
            ticks += (item.ticked && item.text == name) ? 1 : 0;
        return ticks;
    };

    const auto* liked = lineStartingWith(lines, heart + " LIKED  (1)");
    ASSERT_NE(liked, nullptr);
    EXPECT_TRUE(liked->ticked);
    EXPECT_EQ(tickedIn(liked, "Cubie Tape"), 1);
    EXPECT_TRUE(lineStartingWith(lines, star)->ticked);
    EXPECT_EQ(tickedIn(lineStartingWith(lines, star), "Cubie Tape"), 1);
    const auto* lofi = lineStartingWith(lines, "LO-FI + VINTAGE");
    EXPECT_TRUE(lofi->ticked);
    const auto lofiLines = linesOf(*lofi->subMenu);
    EXPECT_TRUE(lineStartingWith(lofiLines, "MAKE IT DUSTY")->ticked);
    EXPECT_EQ(tickedIn(lineStartingWith(lofiLines, "MAKE IT DUSTY"), "Cubie Tape"), 1);
    // The user copy is ticked too, but its category is not the current entry's.
    const auto* mine = lineStartingWith(lines, "MY PRESETS + FOLDERS");
    const auto mineLines = linesOf(*mine->subMenu);
    const auto* twins = lineStartingWith(mineLines, "TWINS");
    EXPECT_FALSE(twins->ticked);
    EXPECT_FALSE(mine->ticked);
    EXPECT_EQ(tickedIn(twins, "Cubie Tape"), 1);
    EXPECT_TRUE(lineStartingWith(lines, "+ ADD \"CUBIE TAPE\" TO A FOLDER")->enabled);

    h.processor->setPresetName(vocal.name);
    // Replacing the menu destroys the old submenus, so the pointers taken from them are dead. The
    // lines are read again before anything is looked up.
    menu = bar.listMenu();
    lines = linesOf(menu);
    const auto* vocals = lineStartingWith(lines, "VOCALS");
    EXPECT_TRUE(vocals->ticked); // through its category, POP VOCAL CHAIN
    const auto vocalLines = linesOf(*vocals->subMenu);
    const auto* mains = lineStartingWith(vocalLines, "ALL VOCAL MAINS");
    EXPECT_TRUE(mains->ticked);
    EXPECT_EQ(tickedIn(mains, "Clean Pop Lead"), 1);
}

TEST_F(PresetListMenuTest, EachResultDoesItsOneThing)
{
    std::vector<juce::StringArray> opened;
    // Takes the place of the desktop's opener, so a command is noted and nothing starts; true
    // reports success. Declared after the vector it writes to, so it is gone before the vector is.
    const platform::ScopedOpenRecorder recorder(
        [&](const juce::StringArray& command)
        {
            opened.push_back(command);
            return true;
        });
    // This test builds no menu, so the list that the result ids count in is loaded by hand.
    bar.rebuildList();

    // A preset: applied, noted, shown.
    bar.listMenuResult(8);
    // Preset ids are the index plus one, so 8 is the built-in at 7. That leaves 0 for a menu
    // closed without a choice.
    EXPECT_EQ(h.processor->getPresetName(), getBuiltinPresets()[7].name);
    EXPECT_EQ(bar.nameButton.getButtonText(), getBuiltinPresets()[7].name.toUpperCase());
    EXPECT_TRUE(events().contains("preset:" + getBuiltinPresets()[7].name + "|" +
                                  fxModeName(getBuiltinPresets()[7].fxMode)));

    // INIT: applied, not noted.
    const auto before = events().size();
    bar.listMenuResult(initMenuId);
    EXPECT_EQ(h.processor->getPresetName(), "INIT");
    EXPECT_EQ(bar.nameButton.getButtonText(), "INIT");
    EXPECT_EQ(events().size(), before);

    // Dismissal, hints and indices beyond the list change nothing.
    for (const int nothing : {0, -1, -3, 2801, 99999, 101500})
        bar.listMenuResult(nothing);
    // With INIT in force, a preset applied by mistake would show. 2801 is one past the 2800
    // built-ins, and 99999 is the last number below INIT's id of 100000.
    EXPECT_EQ(h.processor->getPresetName(), "INIT");
    EXPECT_TRUE(opened.empty());

    // The presets folder only when it exists; the partners page only when configured on the service.
    const auto blocked = presetsFolder();
    // A plain file at the folder's path makes creating the folder fail. Once the file is gone the
    // same result opens the folder, though the test has not made it, so the handler creates it
    // first.
    ASSERT_TRUE(blocked.deleteRecursively());
    ASSERT_TRUE(blocked.replaceWithText("not a folder")); // the folder cannot be made
    bar.listMenuResult(openFolderMenuId);
    bar.listMenuResult(partnersMenuId);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(blocked.deleteFile());
    bar.listMenuResult(openFolderMenuId);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].joinIntoString(" "), "xdg-open " + presetsFolder().getFullPathName());

    const auto config = services::InstallationConfig::location();
    ASSERT_TRUE(config.getParentDirectory().createDirectory());
    // Each of these must open nothing: the first names another host, the second the right host
    // over http instead of https, and the third has no serviceBase to compare with. The handler
    // picks up a rewritten file without a restart.
    for (const auto* elsewhere :
         {R"({"serviceBase": "https://service.test/", "partners": "https://other.test/p"})",
          R"({"serviceBase": "https://service.test/", "partners": "http://service.test/p"})",
          R"({"partners": "https://service.test/p"})"})
    {
        ASSERT_TRUE(config.replaceWithText(elsewhere));
        bar.listMenuResult(partnersMenuId);
    }
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(config.replaceWithText(
        R"({"serviceBase": "https://service.test/", "partners": "https://service.test/partners?x=1"})"));
    bar.listMenuResult(partnersMenuId);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].joinIntoString(" "), "xdg-open https://service.test/partners?x=1");

    // The grid entry: remembered, and the browser opens over the parent.
    settings::set("preset_view", "list");
    // The setting was "list" just before, so "grid" can only come from this result.
    bar.listMenuResult(gridViewMenuId);
    EXPECT_EQ(settings::get("preset_view", {}).toString(), "grid");
    ASSERT_NE(bar.browser, nullptr);
    EXPECT_EQ(bar.browser->getParentComponent(), &parent);
    EXPECT_EQ(bar.browser->getBounds(), parent.getLocalBounds());

    // PACKS: the store opens; a second opening leaves one.
    bar.listMenuResult(packsMenuId);
    bar.listMenuResult(packsMenuId);
    int stores = 0;
    for (auto* child : parent.getChildren())
        stores += dynamic_cast<PackStore*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(settings::get("packs_seen", {}).toString(), "1");
    // Cuts the joined events behind the last PACKS, so later ones do not matter. Without any
    // PACKS, JUCE returns the whole text and the check fails.
    EXPECT_EQ(events().joinIntoString(",").upToLastOccurrenceOf("PACKS", true, false).endsWith("click:PACKS"),
              true);

    // A folder item files the preset in force, a second time takes it out again.
    bar.listMenuResult(8);
    // The folder entry is off for INIT, so a built-in was put in force first. The seed preset
    // creates CRATE, the only folder here and so the one behind the first folder id.
    ASSERT_TRUE(savePresetToFolder(userPreset("Seed", "CRATE"), "CRATE"));
    bar.listMenuResult(firstFolderMenuId);
    EXPECT_TRUE(isInFolder(getBuiltinPresets()[7].name, "CRATE"));
    bar.listMenuResult(firstFolderMenuId);
    EXPECT_FALSE(isInFolder(getBuiltinPresets()[7].name, "CRATE"));
}

} // namespace
} // namespace quorvane::test
