#include "SettingsStore.h"

#include "AtomicFileWrite.h"
#include "SettingsSalvage.h"
#include "input/GuardedXml.h"
#include "platform/UserFolders.h"

namespace quorvane::settings
{

namespace
{

// The file holds a few short values; anything near this is no settings file of ours.
constexpr std::size_t maxSettingsBytes = (std::size_t)1 << 20;

struct SettingsRead
{
    std::unique_ptr<juce::XmlElement> root; // null: no file, or nothing in it to keep
    bool unreadable = false;                // the file exists but does not parse
};

SettingsRead readSettings(const juce::File& file)
{
    if (!file.existsAsFile())
        return {};

    juce::MemoryBlock content;
    const bool whole = services::readFileUpTo(file, maxSettingsBytes, content);

    if (whole && content.isEmpty())
        return {};

    if (whole)
        if (auto root = services::parseGuardedXmlFileContent(content, maxSettingsBytes))
            return {std::move(root), false};

    // One stray "&" from a hand edit must not cost every other setting: read what the file still
    // holds, by the same rules for get and set, so that what is read is what the next write keeps.
    return {salvageSettings(content), true};
}

// The unreadable file is kept beside the new one, never replaced unseen.
bool setAside(const juce::File& file)
{
    const auto aside =
        file.getSiblingFile(file.getFileNameWithoutExtension() + "-unreadable" + file.getFileExtension())
            .getNonexistentSibling();
    return file.copyFileTo(aside);
}

} // namespace

juce::File settingsFile()
{
    return platform::userMusicFolder().getChildFile("QUORVANE").getChildFile("settings.xml");
}

juce::var get(const juce::String& key, juce::var defaultValue)
{
    if (const auto read = readSettings(settingsFile()); read.root != nullptr && read.root->hasAttribute(key))
        return read.root->getStringAttribute(key);

    return defaultValue;
}

bool set(const juce::String& key, const juce::String& value)
{
    // A key that is no XML name would make the whole file unreadable, losing every other setting.
    if (!juce::XmlElement::isValidXmlName(key))
        return false;

    const auto file = settingsFile();

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    auto read = readSettings(file);

    if (read.unreadable && !setAside(file))
        return false;

    auto root = std::move(read.root);

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement>("QUORVANE_SETTINGS");

    root->setAttribute(key, value);

    // The default format: XML declaration, attributes wrapped at 60 columns, CRLF line ends.
    return services::replaceFileText(file, root->toString());
}

} // namespace quorvane::settings
