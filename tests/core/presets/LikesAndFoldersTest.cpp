/*
 * Exercises the two ways a user sorts presets, the liked list in a text file and the user folders
 * on disk, by writing real files under a temporary home and reading them back. Both take the disk
 * as the truth: what a test writes directly counts just like what the functions write. Liked names
 * are compared with letter case, whereas folder and preset file names are matched without it and
 * after unusable characters are removed.
 */
#include "../services/FileSizeLimit.h"
#include "PresetLibraryFixture.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetUserFolders.h"

namespace quorvane::test
{
namespace
{

using LikesAndFoldersTest = PresetLibraryTest;

juce::File likedFile()
{
    return temporaryHome().getChildFile("Music/QUORVANE/Presets/liked.txt");
}

TEST_F(LikesAndFoldersTest, LikedNamesAreTrimmedDistinctAndCaseSensitive)
{
    // Mixes all three line endings with blank lines, padding and a repeat. The second line equals
    // the first once trimmed, so three names remain, in file order.
    writeRaw(likedFile(), "Dusty Keys\r\n  Dusty Keys  \r\n\r\n   \ndusty keys\rLast");

    EXPECT_EQ(loadLikedNames(), juce::StringArray("Dusty Keys", "dusty keys", "Last"));
    EXPECT_TRUE(isLiked("Dusty Keys"));
    EXPECT_TRUE(isLiked("dusty keys"));
    EXPECT_FALSE(isLiked("DUSTY KEYS"));
    EXPECT_FALSE(isLiked(" Dusty Keys"));
}

TEST_F(LikesAndFoldersTest, TogglingRewritesTheWholeFileWithCrLf)
{
    // toggleLiked returns the new state: true when the name has just been added, false when it was
    // taken out.
    EXPECT_FALSE(isLiked("Silk"));
    EXPECT_TRUE(toggleLiked("Silk"));
    EXPECT_EQ(bytesOf(likedFile()), "Silk\r\n");
    EXPECT_TRUE(toggleLiked("Grit"));
    EXPECT_EQ(bytesOf(likedFile()), "Silk\r\nGrit\r\n");
    EXPECT_FALSE(toggleLiked("Silk"));
    EXPECT_EQ(bytesOf(likedFile()), "Grit\r\n");
    EXPECT_FALSE(toggleLiked("Grit"));
    EXPECT_EQ(bytesOf(likedFile()), "");
    EXPECT_TRUE(likedFile().existsAsFile());

    // Stored as given, read back trimmed: the untrimmed name then no longer tests as liked.
    EXPECT_TRUE(toggleLiked(" Spaced "));
    EXPECT_EQ(bytesOf(likedFile()), " Spaced \r\n");
    EXPECT_FALSE(isLiked(" Spaced "));
    EXPECT_TRUE(isLiked("Spaced"));
}

TEST_F(LikesAndFoldersTest, NameWithALineBreakIsNeverWritten)
{
    ASSERT_TRUE(toggleLiked("Before"));
    // A name with a line break would come back as several names, "A\nB" as "A" and "B". The call
    // reports not liked and leaves the file as it was.
    for (const auto* name : {"X\r\nK Y", "A\nB", "C\r"})
    {
        EXPECT_FALSE(toggleLiked(name)) << name;
        EXPECT_EQ(bytesOf(likedFile()), "Before\r\n") << name;
    }
}

TEST_F(LikesAndFoldersTest, LikedFileMadeOutsideInOtherCaseIsTheOne)
{
    // The file is found whatever the case of its name, and the new like goes into it, so no second
    // list appears beside it.
    writeRaw(likedFile().getSiblingFile("Liked.TXT"), "Old\r\n");
    EXPECT_TRUE(isLiked("Old"));
    EXPECT_TRUE(toggleLiked("New"));
    EXPECT_EQ(bytesOf(likedFile().getSiblingFile("Liked.TXT")), "Old\r\nNew\r\n");
    EXPECT_FALSE(likedFile().exists());
}

TEST_F(LikesAndFoldersTest, FailedRewriteKeepsTheLikes)
{
    ASSERT_TRUE(toggleLiked("Kept"));
    {
        // The new content would take 48 bytes, 6 for the old line and 42 for the new one, so the
        // limit of 8 makes the write fail. The inner scope lifts the limit before the file is read
        // again.
        const FileSizeLimit limit(8);
        toggleLiked(juce::String::repeatedString("long", 10));
    }
    EXPECT_EQ(bytesOf(likedFile()), "Kept\r\n");
}

TEST_F(LikesAndFoldersTest, FolderDirectoryNamesFromTypedText)
{
    // Typed text is upper-cased, stripped of characters such as ? and slashes, trimmed and cut to
    // 32 characters. In the sixth case the cut falls after a space, which must go too, leaving 31.
    // Text of dots alone gives an empty name, while a leading dot is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"  808s  ", "808S"},
        {"808S", "808S"},
        {"808s?", "808S"},
        {"dark loops", "DARK LOOPS"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmn", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"},
        {"abcdefghijklmnopqrstuvwxyzabcde   x", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"},
        {"???", ""},
        {"   ", ""},
        {"..", ""},
        {".", ""},
        {" ... ", ""},
        {"a/b\\c", "ABC"},
        {"~", "~"},
        {".hidden", ".HIDDEN"},
        {"ends in liked", "ENDS IN LIKED"},
    };
    for (const auto& [typed, dir] : cases)
        EXPECT_EQ(folderDirName(typed), dir) << typed;
}

TEST_F(LikesAndFoldersTest, FoldersAreListedNaturallyAndStayWhenEmptied)
{
    // Listing must not create the folder, which the next line confirms.
    EXPECT_TRUE(listUserFolders().isEmpty());
    EXPECT_FALSE(myFoldersFolder().exists());

    for (const auto* name : {"Folder 10", "folder 2", "Folder 1", ".dot"})
        ASSERT_TRUE(myFoldersFolder().getChildFile(name).createDirectory().wasOk());
    // A file lying directly among the folders is not a folder and stays out of the list.
    writeRaw(myFoldersFolder().getChildFile("stray.quorvane"), "<P/>");
    EXPECT_EQ(listUserFolders(), juce::StringArray(".dot", "Folder 1", "folder 2", "Folder 10"));

    PresetData p;
    p.name = "Cubie";
    ASSERT_TRUE(savePresetToFolder(p, "Folder 1"));
    EXPECT_TRUE(isInFolder("Cubie", "folder 1"));
    EXPECT_FALSE(isInFolder("cubie?", "Folder 2"));
    ASSERT_TRUE(folderPresetFile("Cubie", "Folder 1").deleteFile());
    EXPECT_FALSE(isInFolder("Cubie", "Folder 1"));
    EXPECT_TRUE(listUserFolders().contains("Folder 1"));
}

TEST_F(LikesAndFoldersTest, MembershipLooksAtTheFileNameOnly)
{
    PresetData p;
    p.name = "Tape: Deep";
    ASSERT_TRUE(savePresetToFolder(p, "mine"));

    EXPECT_EQ(folderPresetFile("Tape: Deep", " Mine "),
              folder().getChildFile("MY FOLDERS/MINE/Tape Deep.quorvane"));
    EXPECT_TRUE(isInFolder("Tape Deep", "MINE")); // removed characters share the file
    EXPECT_TRUE(isInFolder("TAPE DEEP", "mine")); // and so does letter case
    EXPECT_FALSE(isInFolder("Tape: Deep", "???"));
    EXPECT_EQ(folderPresetFile("Tape: Deep", "???"), juce::File());

    // A directory that bears the full preset file name is not a preset.
    ASSERT_TRUE(folderPresetFile("Dir", "mine").createDirectory().wasOk());
    EXPECT_FALSE(isInFolder("Dir", "mine"));
}

TEST_F(LikesAndFoldersTest, FolderMadeOutsideInLowerCaseReceivesThePreset)
{
    ASSERT_TRUE(myFoldersFolder().getChildFile("dark loops").createDirectory().wasOk());
    // Saving must reuse both existing spellings and replace the old content. On a case-sensitive
    // disk it could otherwise leave a second folder or file.
    writeRaw(myFoldersFolder().getChildFile("dark loops/deep tape.quorvane"), "<P name=\"old\"/>");

    PresetData p;
    p.name = "Deep Tape";
    EXPECT_FALSE(isInFolder("Other", "DARK LOOPS"));
    EXPECT_TRUE(isInFolder("Deep Tape", "DARK LOOPS"));
    ASSERT_TRUE(savePresetToFolder(p, "Dark Loops"));

    EXPECT_EQ(listUserFolders(), juce::StringArray("dark loops"));
    EXPECT_EQ(filesBelowMusic(),
              juce::StringArray("QUORVANE/Presets/MY FOLDERS/dark loops/deep tape.quorvane"));
    const auto presets = loadUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    // The capitals come from the saved content, as the file is still called "deep tape". The
    // category is the folder name in upper case.
    EXPECT_EQ(presets[0].name, "Deep Tape");
    EXPECT_EQ(presets[0].category, "DARK LOOPS");
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

TEST_F(LikesAndFoldersTest, MembershipOfAllFoldersAtOnceMatchesOneByOne)
{
    for (const auto* name : {"dark loops", "808S", "Weird?", "MIXED case", "EMPTY"})
        ASSERT_TRUE(myFoldersFolder().getChildFile(name).createDirectory().wasOk());
    writeRaw(myFoldersFolder().getChildFile("dark loops/silk.QUORVANE"), "<P/>");
    writeRaw(myFoldersFolder().getChildFile("808S/Silk.quorvane"), "<P/>");
    writeRaw(myFoldersFolder().getChildFile("Weird?/Silk.quorvane"), "<P/>");
    writeRaw(myFoldersFolder().getChildFile("MIXED case/SILK.quorvane"), "<P/>");

    const auto folders = listUserFolders();
    for (const auto* preset : {"Silk", "silk", "Other"})
    {
        const auto holding = foldersHolding(preset, folders);
        // The result runs parallel to the folder list, one flag for each folder, so the sizes must
        // match before it is indexed.
        ASSERT_EQ(holding.size(), (size_t)folders.size());
        for (int i = 0; i < folders.size(); ++i)
            EXPECT_EQ(holding[(size_t)i], isInFolder(preset, folders[i])) << preset << " in " << folders[i];
    }
    // The natural order is 808S, dark loops, EMPTY, MIXED case, Weird?. The last one does contain
    // a Silk file but is false, because the question mark is removed from a folder name before the
    // lookup.
    EXPECT_EQ(foldersHolding("Silk", folders), (std::vector<bool>{true, true, false, true, false}));
}

} // namespace
} // namespace quorvane::test
