/*
 * Checks how presets are written to, listed from and parsed out of XML files, plus how a JSON
 * record becomes a preset. Data flows from a PresetData through savePreset or savePresetToFolder
 * to a file in the temporary home, then back through loadUserPresets; some tests write raw
 * documents instead, to reach only the reading side. The shared state is the folder on disk, which
 * the fixture deletes before each test, so list sizes and file lists can be compared exactly.
 * Tests that loop over cases on disk delete the folder again for each case.
 */
#include "presets/model/PresetFile.h"
#include "../services/FileSizeLimit.h"
#include "PresetLibraryFixture.h"
#include "presets/model/PresetJson.h"
#include "presets/model/PresetUserFolders.h"
#include "support/HostileText.h"
#include "support/Watchdog.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace quorvane::test
{
namespace
{

using PresetFileTest = PresetLibraryTest;

// The exact-byte checks prefix this to the root element: a declaration, then a blank line, with
// CRLF line ends throughout.
const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// The category is a marker that must not reach a file: savePreset replaces it with MY PRESETS and
// savePresetToFolder with the folder's name. The pack number must survive only in a folder copy,
// and vox and rack stay empty so that tests can add them when needed.
PresetData deepTape()
{
    PresetData p;
    p.name = "Deep Tape";
    p.category = "IGNORED";
    p.moves = "0 3 5";
    p.intensity = 35.0f;
    // 57.3 has no exact float form, so the file shows the widened value 57.29999923706055. Reading
    // must narrow that back to the same float.
    p.mix = 57.3f;
    p.fxMode = 2;
    p.seqRun = true;
    p.seqRate = 1;
    p.seq = "0 -1 2 -1 4 -1 6 -1 0 -1 2 -1 4 -1 6 -1";
    p.pack = 3;
    return p;
}

// The name may contain subfolders. Names starting with "~" or "/" must not come through here,
// because getChildFile treats them as absolute paths.
juce::File presetFileNamed(const juce::String& name)
{
    return temporaryHome().getChildFile("Music/QUORVANE/Presets").getChildFile(name);
}

TEST_F(PresetFileTest, SavedFileHasTheExactBytes)
{
    ASSERT_TRUE(savePreset(deepTape()));

    // Attributes in order, doubles as JUCE writes them, wrapped once a line passes 60 columns.
    EXPECT_EQ(bytesOf(presetFileNamed("Deep Tape.quorvane")),
              header + "<QUORVANE_PRESET name=\"Deep Tape\" category=\"MY PRESETS\" moves=\"0 3 5\" "
                       "intensity=\"35.0\"\r\n"
                       "                 mix=\"57.29999923706055\" fxMode=\"2\" seqRun=\"1\" seqRate=\"1\" "
                       "seq=\"0 -1 2 -1 4 -1 6 -1 0 -1 2 -1 4 -1 6 -1\"/>\r\n");
}

TEST_F(PresetFileTest, FolderCopyCarriesItsFolderPackVoxAndRack)
{
    auto p = deepTape();
    p.vox = "v=1";
    p.rack = "on=1.00";
    // The folder name is trimmed and put in upper case, and the result serves both as the
    // directory and as the category attribute: " dark loops " becomes DARK LOOPS.
    ASSERT_TRUE(savePresetToFolder(p, " dark loops "));

    EXPECT_EQ(bytesOf(folder().getChildFile("MY FOLDERS/DARK LOOPS/Deep Tape.quorvane")),
              header + "<QUORVANE_PRESET name=\"Deep Tape\" category=\"DARK LOOPS\" moves=\"0 3 5\" "
                       "intensity=\"35.0\"\r\n"
                       "                 mix=\"57.29999923706055\" fxMode=\"2\" seqRun=\"1\" seqRate=\"1\" "
                       "seq=\"0 -1 2 -1 4 -1 6 -1 0 -1 2 -1 4 -1 6 -1\"\r\n"
                       "                 vox=\"v=1\" pack=\"3\" rack=\"on=1.00\"/>\r\n");

    // The same preset saved plainly has neither "pack" nor, without them, "vox" and "rack".
    ASSERT_TRUE(savePreset(deepTape()));
    const auto plain = bytesOf(presetFileNamed("Deep Tape.quorvane"));
    for (const auto* attribute : {"pack=", "vox=", "rack="})
        EXPECT_FALSE(plain.contains(attribute)) << attribute;

    // A pack of 0 is left out even from a folder copy. Nothing is lost, since the reader takes 0
    // when the attribute is missing.
    auto noPack = deepTape();
    noPack.pack = 0;
    ASSERT_TRUE(savePresetToFolder(noPack, "empty pack"));
    EXPECT_FALSE(
        bytesOf(folder().getChildFile("MY FOLDERS/EMPTY PACK/Deep Tape.quorvane")).contains("pack="));
}

TEST_F(PresetFileTest, FilesReadBackToTheSameRecord)
{
    auto p = deepTape();
    p.vox = "a=1;b=2";
    p.rack = "on=1.00;eq=2.00";
    // These characters have to be escaped inside the attribute and come back unchanged, whatever
    // the file name had to drop.
    p.name = "Quotes \"&<> and accents é";
    ASSERT_TRUE(savePreset(p));
    ASSERT_TRUE(savePresetToFolder(p, "Keep"));

    const auto presets = loadUserPresets();
    ASSERT_EQ(presets.size(), 2u);
    for (const auto& read : presets)
    {
        EXPECT_EQ(read.name, p.name);
        EXPECT_EQ(read.moves, p.moves);
        EXPECT_EQ(read.intensity, 35.0f);
        // Exact float equality is intended: the text carries enough digits for 57.3f to return bit
        // for bit.
        EXPECT_EQ(read.mix, 57.3f);
        EXPECT_EQ(read.fxMode, 2);
        EXPECT_TRUE(read.seqRun);
        EXPECT_EQ(read.seqRate, 1);
        EXPECT_EQ(read.seq, p.seq);
        EXPECT_EQ(read.vox, p.vox);
        EXPECT_EQ(read.rack, p.rack);
        // The order of the two records is not assumed, so the category tells them apart. Only the
        // folder copy keeps its pack; the plain one falls back to 0.
        EXPECT_EQ(read.pack, read.category == "KEEP" ? 3 : 0) << read.category;
    }
    // Without this check, two records of the same category could pass the loop above.
    EXPECT_NE(presets[0].category, presets[1].category);
}

TEST_F(PresetFileTest, ReaderIsLenientAttributeByAttribute)
{
    struct Case
    {
        // The file name matters to the result: a missing name attribute falls back to the name
        // without its suffix, while a present but empty one stays empty.
        const char* file;
        const char* document;
        const char* name;
        const char* category;
        float intensity, mix;
        int fxMode, seqRate, pack;
        bool seqRun;
    };
    // Numbers are not clamped to a mode or rate range here: fxMode 12 and seqRate 5 come through
    // as they are, unlike in the JSON reader. The root tag's name is not checked either. Text that
    // is no number gives 0 for fxMode, and 1e300, too large for a float, gives the default
    // intensity of 35.
    const Case cases[] = {
        {"No Name.quorvane", "<QUORVANE_PRESET moves=\"1\"/>", "No Name", "MY PRESETS", 35, 100, 0, 1, 0,
         false},
        {"a.quorvane", "<QUORVANE_PRESET name=\"\" category=\"  \"/>", "", "MY PRESETS", 35, 100, 0, 1, 0,
         false},
        {"b.quorvane", "<OTHER name=\"Other Root\" category=\" BEATS \" fxMode=\"12\" seqRate=\"5\"/>",
         "Other Root", "BEATS", 35, 100, 12, 5, 0, false},
        {"c.quorvane", "<P name=\"Flags\" seqRun=\" yes\" pack=\"7\" intensity=\"42.5\" mix=\"0\"/>", "Flags",
         "MY PRESETS", 42.5f, 0, 0, 1, 7, true},
        {"d.quorvane", "<P name=\"T\" seqRun=\"True\"/>", "T", "MY PRESETS", 35, 100, 0, 1, 0, true},
        {"e.quorvane", "<P name=\"Off\" seqRun=\"0\" fxMode=\"x\"/>", "Off", "MY PRESETS", 35, 100, 0, 1, 0,
         false},
        // Out of reach values take the defaults; integers saturate instead of wrapping.
        {"f.quorvane", "<P name=\"Nan\" intensity=\"nan\" mix=\"inf\" fxMode=\"99999999999\"/>", "Nan",
         "MY PRESETS", 35, 100, 2147483647, 1, 0, false},
        {"g.quorvane", "<P name=\"Huge\" intensity=\"1e300\" mix=\"-inf\" pack=\"-99999999999\"/>", "Huge",
         "MY PRESETS", 35, 100, 0, 1, -2147483647 - 1, false},
        // Line breaks in a name would inject lines into the liked and taste files.
        {"h.quorvane", "<P name=\"X&#13;&#10;K Y\"/>", "X  K Y", "MY PRESETS", 35, 100, 0, 1, 0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Files of earlier cases would otherwise join the list and break the size check.
        folder().deleteRecursively();
        writeRaw(presetFileNamed(c.file), c.document);
        const auto presets = loadUserPresets();
        ASSERT_EQ(presets.size(), 1u);
        const auto& p = presets[0];
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.category, c.category);
        EXPECT_EQ(p.intensity, c.intensity);
        EXPECT_EQ(p.mix, c.mix);
        EXPECT_EQ(p.fxMode, c.fxMode);
        EXPECT_EQ(p.seqRate, c.seqRate);
        EXPECT_EQ(p.pack, c.pack);
        EXPECT_EQ(p.seqRun, c.seqRun);
    }
}

TEST_F(PresetFileTest, ListingTakesEveryPresetFileBelowTheFolderSortedIgnoringCase)
{
    writeRaw(presetFileNamed("z.quorvane"), "<P name=\"zeta\"/>");
    writeRaw(presetFileNamed("A.QUORVANE"), "<P name=\"Alpha\"/>");
    writeRaw(presetFileNamed("sub/deeper/b.Quorvane"), "<P name=\"beta\"/>");
    writeRaw(presetFileNamed(".hidden.quorvane"), "<P name=\"Hidden\"/>");
    writeRaw(presetFileNamed("broken.quorvane"), "<P name=\"never");
    writeRaw(presetFileNamed("empty.quorvane"), "");
    writeRaw(presetFileNamed("notes.txt"), "<P name=\"Text\"/>");
    writeRaw(presetFileNamed("x.quorvane.bak"), "<P name=\"Backup\"/>");
    // A directory can carry the preset suffix too and must not be taken for a file.
    ASSERT_TRUE(presetFileNamed("folder.quorvane").createDirectory().wasOk());

    juce::StringArray names;
    for (const auto& p : loadUserPresets())
        names.add(p.name);
    // The order follows the preset names, not the paths, or Hidden would come first. A
    // case-sensitive sort would give Alpha,Hidden,beta,zeta.
    EXPECT_EQ(names.joinIntoString(","), "Alpha,beta,Hidden,zeta");
}

TEST_F(PresetFileTest, NamesShareAFileAcrossCaseAndRemovedCharacters)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* file;
    };
    const Case cases[] = {
        {"Deep Tape", "Deep Tape", "Deep Tape.quorvane"},
        {"Deep Tape", "Deep tape", "Deep Tape.quorvane"}, // the existing entry is reused
        {"Deep Tape", "Deep: Tape?", "Deep Tape.quorvane"},
        {"???", "\"*\"", ".quorvane"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        folder().deleteRecursively();
        auto p = deepTape();
        p.name = c.first;
        ASSERT_TRUE(savePreset(p));
        p.name = c.second;
        // The changed moves show that the second save replaced the content, not merely that it
        // reported success.
        p.moves = "17";
        ASSERT_TRUE(savePreset(p));

        EXPECT_EQ(filesBelowMusic(), juce::StringArray("QUORVANE/Presets/" + juce::String(c.file)));
        const auto presets = loadUserPresets();
        ASSERT_EQ(presets.size(), 1u);
        // The name comes from the attribute, so it keeps the characters and case that the file
        // name lost.
        EXPECT_EQ(presets[0].name, c.second);
        EXPECT_EQ(presets[0].moves, "17");
    }
}

TEST_F(PresetFileTest, NothingLandsOutsideThePresetsFolder)
{
    // A path wrongly taken as relative would resolve against the working directory. Moving that to
    // an empty folder makes such a file visible.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto elsewhere = temporaryHome().getChildFile("cwd");
    ASSERT_TRUE(elsewhere.createDirectory().wasOk());
    ASSERT_TRUE(elsewhere.setAsCurrentWorkingDirectory());

    // Only non-fatal checks are used until the working directory is restored, so a failed one
    // cannot return early and leave later tests in the wrong directory.
    for (const auto* name : {"~x", "~", "..", "../up", "/abs/olute", "~/Music"})
    {
        auto p = deepTape();
        p.name = name;
        EXPECT_TRUE(savePreset(p)) << name;
        EXPECT_TRUE(savePresetToFolder(p, "~")) << name;
        EXPECT_TRUE(savePresetToFolder(p, "~/..")) << name;
    }
    // A folder name made only of dots is refused, whereas "~/.." just loses its slash and becomes
    // the ordinary folder "~..".
    EXPECT_FALSE(savePresetToFolder(deepTape(), ".."));
    EXPECT_FALSE(savePresetToFolder(deepTape(), "..."));
    cwd.setAsCurrentWorkingDirectory();

    for (const auto& path : filesBelowMusic())
        EXPECT_TRUE(path.startsWith("QUORVANE/Presets/")) << path;
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    // This covers the whole temporary home, where a "~" or ".." that got resolved could have put a
    // file. Unrelated files are tolerated as long as their names lack "quorvane".
    for (const auto& e : juce::RangedDirectoryIterator(temporaryHome(), true, "*", juce::File::findFiles))
    {
        EXPECT_TRUE(e.getFile().isAChildOf(folder()) ||
                    !e.getFile().getFileName().containsIgnoreCase("quorvane"))
            << e.getFile().getFullPathName();
    }
    // (JUCE's getChildFile would read "~" as the home folder here too.)
    const auto below = [](const char* path) { return juce::File(folder().getFullPathName() + "/" + path); };
    EXPECT_TRUE(below("~x.quorvane").existsAsFile());
    EXPECT_TRUE(below("MY FOLDERS/~/~.quorvane").existsAsFile());
    EXPECT_TRUE(below("MY FOLDERS/~../~x.quorvane").existsAsFile());
    EXPECT_FALSE(folder().getChildFile("MY FOLDERS/.quorvane").exists());
}

TEST_F(PresetFileTest, DocumentCannotReadOtherFilesThroughItsDtd)
{
    // The secret lies beside the preset, so the relative SYSTEM name would resolve to it. The
    // parameter entity would then put its text into "n", and from there into the name.
    writeRaw(presetFileNamed("secret.txt"), "TOPSECRET words");
    writeRaw(presetFileNamed("leak.quorvane"),
             "<?xml version=\"1.0\"?>\n"
             "<!DOCTYPE QUORVANE_PRESET [<!ENTITY % leak SYSTEM \"secret.txt\"> "
             "<!ENTITY n %leak; > ]>\n"
             "<QUORVANE_PRESET name=\"&n;\"/>");

    for (const auto& p : loadUserPresets())
        EXPECT_FALSE(p.name.contains("TOPSECRET")) << p.name;
}

// Every editor lists the folder, so a file that would crash or hang JUCE's reader is skipped at once
// (and left as it is) while the others are listed.
TEST_F(PresetFileTest, HostileFilesAreSkippedQuicklyAndLeftAlone)
{
    ASSERT_TRUE(savePreset(deepTape()));
    // The bytes are written with replaceWithData, so they reach the disk exactly as listed here.
    const std::string hostile[] = {
        deeplyNestedXml("<QUORVANE_PRESET name=\"Deep\">", "</QUORVANE_PRESET>"),
        entityLoopXml("QUORVANE_PRESET"),
        "<QUORVANE_PRESET name=\"\x30\xa3\xa6\" moves=\"0\"/>",
        "<QUORVANE_PRESET name=\"Bad\" moves=\"\xc2\x80\xbb\xa6\"/>",
    };
    for (std::size_t i = 0; i < std::size(hostile); ++i)
        ASSERT_TRUE(presetFileNamed("hostile " + juce::String((int)i) + ".quorvane")
                        .replaceWithData(hostile[i].data(), hostile[i].size()));

    std::vector<PresetData> presets;
    finishesWithin(std::chrono::seconds(5), "listing hostile presets", [&] { presets = loadUserPresets(); });

    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Deep Tape");
    for (std::size_t i = 0; i < std::size(hostile); ++i)
        EXPECT_EQ(presetFileNamed("hostile " + juce::String((int)i) + ".quorvane").getSize(),
                  (juce::int64)hostile[i].size());
}

TEST_F(PresetFileTest, FailedWriteKeepsTheOldFileAndLeavesNoPresetBehind)
{
    ASSERT_TRUE(savePreset(deepTape()));
    const auto before = bytesOf(presetFileNamed("Deep Tape.quorvane"));

    auto longer = deepTape();
    // 200 repeats of 15 characters add 3000, far more than the 40 spare bytes allowed below, while
    // the old file's size stays within the limit.
    longer.rack = juce::String::repeatedString("b1=1.000,0.000;", 200);
    {
        const FileSizeLimit limit(before.length() + 40);
        EXPECT_FALSE(savePreset(longer));
        EXPECT_FALSE(savePresetToFolder(longer, "Full"));
    }

    EXPECT_EQ(bytesOf(presetFileNamed("Deep Tape.quorvane")), before);
    // A single record also proves that the failed folder copy left nothing that lists as a preset.
    const auto presets = loadUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_TRUE(presets[0].rack.isEmpty());
    for (const auto& path : filesBelowMusic())
        EXPECT_FALSE(path.containsIgnoreCase("temp")) << path;
}

TEST_F(PresetFileTest, TemporaryOfAPresetIsNeverAPresetFile)
{
    // A crash between writing and replacing leaves the temporary behind, so no name it takes may
    // end in ".quorvane". Watch every file the writers create.
    const auto target = folder().getChildFile("MY FOLDERS/WATCH");
    ASSERT_TRUE(target.createDirectory().wasOk());
    // Non-blocking mode lets the read loop below end: once the queue is empty, read returns -1
    // instead of waiting.
    const int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    // An inotify watch covers one directory and not those below it, so the preset folder and the
    // target each need their own. This is also why the target is created beforehand.
    ASSERT_GE(inotify_add_watch(watcher, folder().getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_GE(inotify_add_watch(watcher, target.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO), 0);

    ASSERT_TRUE(savePreset(deepTape()));
    // Saving again takes the path where the file already exists.
    ASSERT_TRUE(savePreset(deepTape()));
    ASSERT_TRUE(savePresetToFolder(deepTape(), "watch"));

    juce::StringArray created;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watcher, buffer, sizeof(buffer))) > 0;)
        for (char* at = buffer; at < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The move events are skipped on purpose, because a rename to the final name rightly
            // ends in ".quorvane". Only names that were created count as temporaries.
            if (event->len > 0 && (event->mask & IN_CREATE) != 0)
                created.add(event->name);
            // Records vary in length: len counts the name with its padding, so adding it reaches
            // the next header.
            at += sizeof(inotify_event) + event->len;
        }
    close(watcher);

    // Three saves must each have created something, otherwise the loop below would pass without
    // checking a name.
    ASSERT_GE(created.size(), 3);
    for (const auto& name : created)
        EXPECT_FALSE(name.endsWithIgnoreCase(".quorvane")) << name;
    EXPECT_EQ(loadUserPresets().size(), 2u);
}

TEST_F(PresetFileTest, LinkLoopBelowTheFolderEndsTheListing)
{
    writeRaw(presetFileNamed("MY FOLDERS/LOOPY/One.quorvane"), "<P name=\"One\"/>");
    const auto link = presetFileNamed("MY FOLDERS/LOOPY/again");
    // The link points back to the presets folder, which contains the link itself, so following it
    // would never end. The preset must not be listed a second time through it either.
    ASSERT_EQ(symlink(folder().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto presets = loadUserPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "One");
}

TEST_F(PresetFileTest, JsonPresetsTakeDefaultsAndLimits)
{
    struct Case
    {
        const char* json;
        const char* name;
        float intensity, mix;
        int fxMode, seqRate;
        bool seqRun;
    };
    // Unlike the file reader, this one clamps: fxMode to 0..8 and seqRate to 0..2, so -3 gives 0
    // and 7 gives 2. Clamping must not follow a 32-bit wrap, as 4294967295 would turn into -1 and
    // then 0 instead of 8. A missing name gives PRESET, but a blank one is trimmed to nothing.
    const Case cases[] = {
        {"[1, 2]", "PRESET", 35, 100, 0, 1, false},
        {"{}", "PRESET", 35, 100, 0, 1, false},
        {"{\"name\": \"  Dust  \", \"intensity\": 42.5, \"mix\": 80, \"fxMode\": -3, \"seqRate\": 7, "
         "\"seqRun\": true}",
         "Dust", 42.5f, 80, 0, 2, true},
        {"{\"name\": \"   \", \"fxMode\": 20, \"seqRate\": -1, \"seqRun\": 1}", "", 35, 100, 8, 0, true},
        {"{\"name\": \"X\\r\\nK Y\", \"intensity\": 1e300, \"mix\": -1e39}", "X  K Y", 35, 100, 0, 1, false},
        {"{\"name\": \"N\", \"intensity\": \"nan\", \"mix\": \"inf\", \"fxMode\": 4294967295, \"seqRate\": "
         "-4294967297}",
         "N", 35, 100, 8, 0, false},
        {"{\"name\": \"Big\", \"fxMode\": 1e30, \"seqRate\": \"nan\"}", "Big", 35, 100, 8, 1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // Category and pack come from the caller, not from the JSON. A value that is no object,
        // like the array, yields the defaults.
        const auto p = presetFromJson(juce::JSON::parse(c.json), "PACK CAT", 5);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.category, "PACK CAT");
        EXPECT_EQ(p.pack, 5);
        EXPECT_EQ(p.intensity, c.intensity);
        EXPECT_EQ(p.mix, c.mix);
        EXPECT_EQ(p.fxMode, c.fxMode);
        EXPECT_EQ(p.seqRate, c.seqRate);
        EXPECT_EQ(p.seqRun, c.seqRun);
        EXPECT_TRUE(p.rack.isEmpty());
    }

    // Names are cut at 60 characters, and a rack in the JSON is ignored although vox is taken.
    const auto full = presetFromJson(
        juce::JSON::parse("{\"name\": \"" + juce::String::repeatedString("n", 70) +
                          "\", \"moves\": \"1 2\", \"seq\": \"0 -1\", \"vox\": \"v=1\", \"rack\": \"on=1\"}"),
        "C", 2);
    EXPECT_EQ(full.name, juce::String::repeatedString("n", 60));
    EXPECT_EQ(full.moves, "1 2");
    EXPECT_EQ(full.seq, "0 -1");
    EXPECT_EQ(full.vox, "v=1");
    EXPECT_TRUE(full.rack.isEmpty());
    // Reading JSON must not create the presets folder as a side effect.
    EXPECT_FALSE(folder().exists());
}

} // namespace
} // namespace quorvane::test
