/*
 * Writes presets as XML documents, reads them back and lists those below the presets folder. Both
 * save functions go through writePresetFile, which replaces the target by way of a temporary file;
 * they differ in folder, category and whether the pack number is kept. Reading works field by
 * field: a missing attribute takes its default, while a file without a usable root element gives
 * no preset and is left out of the list.
 */
#include "PresetFile.h"

#include "PresetFieldText.h"
#include "PresetFolder.h"
#include "PresetUserFolders.h"
#include "processor/dsp/TextNumbers.h"
#include "services/AtomicFileWrite.h"
#include "services/input/GuardedXml.h"

#include <algorithm>

namespace quorvane
{

namespace
{

// Room for some five million moves (150 hours of sequencing); every editor lists the folder.
constexpr std::size_t maxPresetFileBytes = (std::size_t)16 << 20;

// Characters that are illegal in file names are removed, so "A/B" and "AB" share one file and the
// later save replaces the earlier. The full name survives in the "name" attribute.
juce::String presetFileName(const juce::String& presetName)
{
    return juce::File::createLegalFileName(presetName) + presetFileExtension;
}

bool writePresetFile(const juce::File& file, const PresetData& preset, const juce::String& category,
                     bool withPack)
{
    // The temporary must not end in ".quorvane": one left behind by a crash would be listed.
    return services::replaceFileText(file, presetFileText(preset, category, withPack), ".tmp");
}

// Only a missing attribute or an unusable number takes the fallback: "1e99" is finite but too
// large for a float and falls back, while text without a number reads as 0.
float levelAttribute(const juce::XmlElement& root, const char* name, float fallback)
{
    if (!root.hasAttribute(name))
        return fallback;
    return storedLevel(root.getStringAttribute(name).getDoubleValue(), fallback);
}

// Applies no range of its own, unlike limitedInteger for the JSON catalogue, so callers get
// whatever leadingInteger makes of the text.
int32_t integerAttribute(const juce::XmlElement& root, const char* name, int32_t fallback)
{
    if (!root.hasAttribute(name))
        return fallback;
    return leadingInteger(root.getStringAttribute(name));
}

bool switchAttribute(const juce::XmlElement& root, const char* name)
{
    // Only the first character after leading blanks decides: "1", "true" and "Yes" are on, "0" and
    // "on" are off. A missing or empty attribute yields the terminating null here and so reads as
    // off.
    const auto first = root.getStringAttribute(name).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

} // namespace

juce::String presetFileText(const PresetData& preset, const juce::String& category, bool withPack)
{
    juce::XmlElement root("QUORVANE_PRESET");
    root.setAttribute("name", preset.name);
    root.setAttribute("category", category);
    root.setAttribute("moves", preset.moves);
    root.setAttribute("intensity", (double)preset.intensity);
    root.setAttribute("mix", (double)preset.mix);
    root.setAttribute("fxMode", (int)preset.fxMode);
    root.setAttribute("seqRun", preset.seqRun ? 1 : 0);
    root.setAttribute("seqRate", (int)preset.seqRate);
    root.setAttribute("seq", preset.seq);
    // Optional attributes are left out when empty or 0; readPresetFile turns their absence back
    // into an empty string or 0.
    if (preset.vox.isNotEmpty())
        root.setAttribute("vox", preset.vox);
    if (withPack && preset.pack > 0)
        root.setAttribute("pack", (int)preset.pack);
    if (preset.rack.isNotEmpty())
        root.setAttribute("rack", preset.rack);

    // The default format: XML declaration, two CRLFs, attributes wrapped at 60 columns, CRLF ends.
    return root.toString();
}

// The pack number is dropped, so a pack preset saved here reads back with pack 0 and is no longer
// barred from the recommendations as a pack preset. Its copy in a user folder keeps the number and
// stays barred.
bool savePreset(PresetData preset)
{
    const auto file = entryIgnoringCase(presetsFolder(), presetFileName(preset.name));
    return writePresetFile(file, preset, myPresetsCategory, false);
}

bool savePresetToFolder(PresetData preset, const juce::String& folderName)
{
    const auto dirName = folderDirName(folderName);
    if (dirName.isEmpty())
        return false;

    // An existing folder in another letter case is reused: typing "drums" gives "DRUMS", which
    // finds a directory called "Drums". The category written below is still "DRUMS".
    const auto folder = entryIgnoringCase(myFoldersFolder(), dirName);
    if (!folder.isDirectory())
        folder.createDirectory();

    return writePresetFile(entryIgnoringCase(folder, presetFileName(preset.name)), preset, dirName, true);
}

std::optional<PresetData> readPresetFile(const juce::File& file)
{
    // Never through JUCE's own file source, whose DTD could read any other file (and a name goes out
    // with the usage statistics); the guarded reader refuses a DTD outright.
    const auto root = services::parseGuardedXmlFile(file, maxPresetFileBytes);
    if (root == nullptr)
        return std::nullopt;

    PresetData preset;
    // An attribute that is present but empty leaves the name empty; the file name stands in only
    // when the attribute is missing.
    preset.name = withoutLineBreaks(root->hasAttribute("name") ? root->getStringAttribute("name")
                                                               : file.getFileNameWithoutExtension());
    preset.category = root->getStringAttribute("category").trim();
    if (preset.category.isEmpty())
        preset.category = myPresetsCategory;
    preset.moves = root->getStringAttribute("moves");
    // The fallbacks here repeat the defaults of PresetData and have to change together with them.
    preset.intensity = levelAttribute(*root, "intensity", 35.0f);
    preset.mix = levelAttribute(*root, "mix", 100.0f);
    preset.fxMode = integerAttribute(*root, "fxMode", 0);
    preset.seqRun = switchAttribute(*root, "seqRun");
    preset.seqRate = integerAttribute(*root, "seqRate", 1);
    preset.seq = root->getStringAttribute("seq");
    preset.vox = root->getStringAttribute("vox");
    preset.pack = integerAttribute(*root, "pack", 0);
    preset.rack = root->getStringAttribute("rack");
    return preset;
}

// The listing is recursive, so copies in the user folders appear as entries of their own, next to
// a preset of the same name in the presets folder.
std::vector<PresetData> loadUserPresets()
{
    std::vector<PresetData> presets;

    // Links are followed, but never around a loop, which would keep the message thread listing.
    for (const auto& entry : juce::RangedDirectoryIterator(presetsFolder(), true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
    {
        const auto& file = entry.getFile();
        if (!file.getFileName().endsWithIgnoreCase(presetFileExtension))
            continue;
        // A file that cannot be read is passed over without ending the listing.
        if (auto preset = readPresetFile(file))
            presets.push_back(std::move(*preset));
    }

    // Names that differ only in letter case compare as equal, and std::sort promises no particular
    // order among them.
    std::sort(presets.begin(), presets.end(),
              [](const PresetData& a, const PresetData& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    return presets;
}

} // namespace quorvane
