#include "FileSizeLimit.h"
#include "ServicesTestFixture.h"
#include "support/HostileText.h"
#include "support/Watchdog.h"

namespace quorvane::test
{
namespace
{

using SettingsStoreTest = ServicesTest;

juce::String fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block.toString();
}

void writeRaw(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(file.replaceWithText(text, false, false, "\r\n"));
}

TEST_F(SettingsStoreTest, FileLiesInTheQuorvaneFolderOfTheMusicFolder)
{
    EXPECT_EQ(settings::settingsFile(),
              temporaryHome().getChildFile("Music").getChildFile("QUORVANE").getChildFile("settings.xml"));
}

TEST_F(SettingsStoreTest, MusicFolderFollowsTheUsersFolderList)
{
    const auto tunes = temporaryHome().getChildFile("Tunes");
    ASSERT_TRUE(tunes.createDirectory().wasOk());
    const auto list = temporaryHome().getChildFile(".config/user-dirs.dirs");
    ASSERT_TRUE(list.replaceWithText("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"));

    const auto file = settings::settingsFile();
    list.deleteFile();

    EXPECT_EQ(file, tunes.getChildFile("QUORVANE").getChildFile("settings.xml"));
}

TEST_F(SettingsStoreTest, EveryKeyGivesItsDefaultWithoutAFile)
{
    for (const auto* key : {"tour_done", "winScale2", "usage_ok", "usage_id", "news_seen", "update_later"})
    {
        EXPECT_TRUE(settings::get(key, {}).isVoid()) << key;
        EXPECT_EQ(settings::get(key, 7), juce::var(7)) << key;
        EXPECT_EQ(settings::get(key, "fallback").toString(), "fallback") << key;
    }

    EXPECT_FALSE(dataFolder().exists());
}

TEST_F(SettingsStoreTest, FirstSetCreatesTheFolderAndTheExactDocument)
{
    ASSERT_FALSE(dataFolder().exists());

    EXPECT_TRUE(settings::set("tour_done", "1"));

    EXPECT_EQ(fileBytes(settings::settingsFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                   "\r\n"
                                                   "<QUORVANE_SETTINGS tour_done=\"1\"/>\r\n");
    EXPECT_EQ(settings::get("tour_done", {}).toString(), "1");
}

TEST_F(SettingsStoreTest, LongDocumentsWrapAttributesAtSixtyColumnsWithCrLf)
{
    settings::set("tour_done", "1");
    settings::set("winScale2", "0.850");
    settings::set("usage_ok", "1");
    settings::set("usage_id", "0123456789abcdef");
    settings::set("news_seen", "n1");

    // Once the attributes of a line exceed 60 characters, the next one starts a new line, indented
    // under the first attribute.
    EXPECT_EQ(fileBytes(settings::settingsFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                   "\r\n"
                                                   "<QUORVANE_SETTINGS tour_done=\"1\" winScale2=\"0.850\" "
                                                   "usage_ok=\"1\" usage_id=\"0123456789abcdef\"\r\n"
                                                   "                   news_seen=\"n1\"/>\r\n");
}

TEST_F(SettingsStoreTest, SecondKeyKeepsTheFirstAndReplacingKeepsTheOrder)
{
    settings::set("tour_done", "1");
    settings::set("news_seen", "spring");
    settings::set("tour_done", "0");

    EXPECT_EQ(settings::get("tour_done", {}).toString(), "0");
    EXPECT_EQ(settings::get("news_seen", {}).toString(), "spring");

    const auto root = juce::parseXML(settings::settingsFile());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumAttributes(), 2);
    EXPECT_EQ(root->getAttributeName(0), "tour_done");
    EXPECT_EQ(root->getAttributeName(1), "news_seen");
}

TEST_F(SettingsStoreTest, EmptyValueIsReturnedAsEmptyText)
{
    settings::set("news_seen", "");

    const auto value = settings::get("news_seen", "fallback");

    EXPECT_TRUE(value.isString());
    EXPECT_EQ(value.toString(), "");
}

TEST_F(SettingsStoreTest, KeysAreCaseSensitive)
{
    settings::set("tour_done", "1");

    EXPECT_TRUE(settings::get("TOUR_DONE", {}).isVoid());
}

TEST_F(SettingsStoreTest, ValuesRoundTripWithMarkupAndNonAsciiText)
{
    const juce::String value =
        juce::String::fromUTF8("a \"quoted\" <b> & caf\xc3\xa9 \xe2\x9c\x93 line\nbreak");

    settings::set("vid_title", value);

    EXPECT_EQ(settings::get("vid_title", {}).toString(), value);
}

TEST_F(SettingsStoreTest, AnotherRootNameIsKeptAndRead)
{
    writeRaw(settings::settingsFile(),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OLDNAME tour_done=\"1\"/>\n");

    EXPECT_EQ(settings::get("tour_done", {}).toString(), "1");

    settings::set("winScale2", "1.100");

    const auto root = juce::parseXML(settings::settingsFile());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "OLDNAME");
    EXPECT_EQ(root->getStringAttribute("tour_done"), "1");
    EXPECT_EQ(root->getStringAttribute("winScale2"), "1.100");
}

TEST_F(SettingsStoreTest, DamagedFileGivesDefaultsAndIsReplacedByTheNewKeyAlone)
{
    for (const auto* damaged : {"not xml at all", "{\"tour_done\": \"1\"}", ""})
    {
        writeRaw(settings::settingsFile(), damaged);

        EXPECT_EQ(settings::get("tour_done", "none").toString(), "none") << damaged;

        settings::set("news_seen", "x");

        const auto root = juce::parseXML(settings::settingsFile());
        ASSERT_NE(root, nullptr) << damaged;
        EXPECT_EQ(root->getTagName(), "QUORVANE_SETTINGS");
        ASSERT_EQ(root->getNumAttributes(), 1);
        EXPECT_EQ(root->getStringAttribute("news_seen"), "x");
    }
}

void writeBytes(const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
}

juce::File setAsideFile(const char* name)
{
    return settings::settingsFile().getSiblingFile(name);
}

// A hand edit that breaks the XML costs only what cannot be read: the file is kept aside as it was,
// and every value before the damage (the damaged one too, as it reads) stays in the new file.
TEST_F(SettingsStoreTest, UnreadableFileIsSetAsideAndItsReadableValuesAreKept)
{
    const std::string front = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVANE_SETTINGS "
                              "usage_id=\"0123456789abcdef\" usage_ok=\"1\" tour_done=\"1\"\r\n"
                              "                   vid_handle=\"@me\" vid_title=\"";
    const struct
    {
        const char* what;
        std::string title;
        juce::String titleRead;
    } cases[] = {
        {"unescaped ampersand", "Rock & Roll", "Rock & Roll"},
        {"entity of HTML", "caf&eacute; &amp; bar", "caf&eacute; & bar"},
        {"Latin-1 byte", "caf\xe9", juce::String::fromUTF8("caf\xef\xbf\xbd")},
    };

    const char* asideNames[] = {"settings-unreadable.xml", "settings-unreadable(2).xml",
                                "settings-unreadable(3).xml"};

    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const auto damaged = front + c.title + "\" winScale2=\"0.850\"/>\r\n";
        writeBytes(settings::settingsFile(), damaged);

        EXPECT_EQ(settings::get("usage_id", {}).toString(), "0123456789abcdef");
        EXPECT_EQ(settings::get("vid_title", {}).toString(), c.titleRead);
        EXPECT_EQ(settings::get("winScale2", {}).toString(), "0.850");

        EXPECT_TRUE(settings::set("news_seen", "n1"));

        const auto root = juce::parseXML(settings::settingsFile());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTagName(), "QUORVANE_SETTINGS");
        const char* kept[][2] = {
            {"usage_id", "0123456789abcdef"}, {"usage_ok", "1"},  {"tour_done", "1"}, {"vid_handle", "@me"},
            {"winScale2", "0.850"},           {"news_seen", "n1"}};
        for (const auto& [key, value] : kept)
            EXPECT_EQ(root->getStringAttribute(key), value) << key;
        EXPECT_EQ(root->getStringAttribute("vid_title"), c.titleRead);

        // Each damaged file is kept under a name of its own; none replaces an earlier one.
        juce::MemoryBlock aside;
        ASSERT_TRUE(setAsideFile(asideNames[i]).loadFileAsData(aside));
        EXPECT_EQ(aside, juce::MemoryBlock(damaged.data(), damaged.size()));
    }
}

// Each would crash or hang JUCE's reader. They are refused at once, and what their root's start tag
// holds is still read.
TEST_F(SettingsStoreTest, HostileFilesAreRefusedQuicklyAndKeepTheSettings)
{
    const std::string root = "<QUORVANE_SETTINGS tour_done=\"1\" usage_id=\"0123456789abcdef\"";
    const std::string files[] = {
        deeplyNestedXml(root + ">", "</QUORVANE_SETTINGS>"),
        "<!DOCTYPE QUORVANE_SETTINGS [<!ENTITY e \"&e;&e;\">]>" + root +
            " vid_title=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>",
        root + " vid_title=\"\x30\xa3\xa6\"/>",
        root + " vid_title=\"\xc2\x80\xbb\xa6\"/>",
    };

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.substr(0, 80));
        writeBytes(settings::settingsFile(), file);

        finishesWithin(std::chrono::seconds(5), "reading a hostile settings file",
                       []
                       {
                           EXPECT_EQ(settings::get("tour_done", {}).toString(), "1");
                           EXPECT_TRUE(settings::set("news_seen", "n1"));
                       });

        const auto written = juce::parseXML(settings::settingsFile());
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->getStringAttribute("tour_done"), "1");
        EXPECT_EQ(written->getStringAttribute("usage_id"), "0123456789abcdef");
        EXPECT_EQ(written->getStringAttribute("news_seen"), "n1");
    }
}

TEST_F(SettingsStoreTest, ChangesByAnotherWriterAreSeenWithoutRefresh)
{
    settings::set("tour_done", "0");
    EXPECT_EQ(settings::get("tour_done", {}).toString(), "0");

    // Another process rewrites the file behind our back.
    writeRaw(settings::settingsFile(), "<QUORVANE_SETTINGS tour_done=\"1\" news_seen=\"n1\"/>");

    EXPECT_EQ(settings::get("tour_done", {}).toString(), "1");
    EXPECT_EQ(settings::get("news_seen", {}).toString(), "n1");
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheOldFile)
{
    for (int i = 0; i < 20; ++i)
        settings::set("key" + juce::String(i), "some value number " + juce::String(i));

    const auto before = fileBytes(settings::settingsFile());
    ASSERT_GT(before.length(), 400);

    bool stored = true;
    {
        const FileSizeLimit limit(64);
        stored = settings::set("tour_done", "1");
    }

    EXPECT_FALSE(stored);
    EXPECT_EQ(fileBytes(settings::settingsFile()), before);
    EXPECT_TRUE(settings::get("tour_done", {}).isVoid());
    EXPECT_EQ(dataFolder().getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    EXPECT_EQ(dataFolder().findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F(SettingsStoreTest, UnwritableDataFolderStoresNothing)
{
    // A file where the folder should be: the folder cannot be made.
    ASSERT_TRUE(dataFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(dataFolder().replaceWithText("in the way"));

    EXPECT_FALSE(settings::set("tour_done", "1"));
    EXPECT_TRUE(settings::get("tour_done", {}).isVoid());
}

TEST_F(SettingsStoreTest, KeyThatIsNoXmlNameIsRefusedWithoutHarm)
{
    settings::set("tour_done", "1");

    for (const auto* key : {"", "two words", "a<b", "1st"})
        EXPECT_FALSE(settings::set(key, "x")) << key;

    EXPECT_EQ(settings::get("tour_done", {}).toString(), "1");
}

} // namespace
} // namespace quorvane::test
