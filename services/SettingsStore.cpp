#include "SettingsStore.h"

#include "AtomicFileWrite.h"
#include "platform/UserFolders.h"

namespace quorvane::settings
{

namespace
{

std::unique_ptr<juce::XmlElement> readRoot(const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;

    // Parsed from text so the document cannot pull in other files through external entities.
    return juce::XmlDocument::parse(file.loadFileAsString());
}

} // namespace

juce::File settingsFile()
{
    return platform::userMusicFolder().getChildFile("QUORVANE").getChildFile("settings.xml");
}

juce::var get(const juce::String& key, juce::var defaultValue)
{
    if (const auto root = readRoot(settingsFile()); root != nullptr && root->hasAttribute(key))
        return root->getStringAttribute(key);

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

    auto root = readRoot(file);

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement>("QUORVANE_SETTINGS");

    root->setAttribute(key, value);

    // The default format: XML declaration, attributes wrapped at 60 columns, CRLF line ends.
    return services::replaceFileText(file, root->toString());
}

} // namespace quorvane::settings
