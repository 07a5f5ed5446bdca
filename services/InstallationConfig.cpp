/*
 * Reads the installation's JSON file and keeps only the addresses that pass acceptedAddressHost.
 * load() finds the file through location() and hands its text to fromJson, which trims each value
 * and leaves a refused address empty. The accessors then turn an empty address into "no such
 * feature", so callers need no checks of their own. Nothing is cached: each load() reads the file
 * again.
 */
#include "InstallationConfig.h"

#include "input/GuardedJson.h"
#include "platform/UserFolders.h"

namespace quorvane::services
{

namespace
{

// The ASCII bound matters because isLetterOrDigit also accepts letters of other scripts, which
// would let look-alike host names pass.
bool isHostCharacter(juce::juce_wchar c) noexcept
{
    return (c < 128 && juce::CharacterFunctions::isLetterOrDigit(c)) || c == '-' || c == '.';
}

bool isLoopbackHost(const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost";
}

// A number, object or missing member counts as absent and gives an empty string.
juce::String textMember(const juce::var& config, const char* name)
{
    const auto& value = config[name];
    return value.isString() ? value.toString().trim() : juce::String();
}

// An acceptable address made of scheme and host only (a single trailing "/" allowed), without the slash.
juce::String shareRoot(const juce::String& address)
{
    if (acceptedAddressHost(address, false).isEmpty())
        return {};
    const auto root = address.endsWithChar('/') ? address.dropLastCharacters(1) : address;
    return root.fromFirstOccurrenceOf("://", false, false).containsAnyOf("/?#") ? juce::String() : root;
}

} // namespace

juce::String acceptedAddressHost(const juce::String& address, bool allowQuery)
{
    // Spaces and control characters are refused anywhere in the address, not just in the host.
    for (const auto c : address)
        if (c <= ' ' || c == 0x7f)
            return {};

    const bool secure = address.startsWithIgnoreCase("https://");

    if (!secure && !address.startsWithIgnoreCase("http://"))
        return {};

    if (address.containsChar('#') || (!allowQuery && address.containsChar('?')))
        return {};

    const auto rest = address.fromFirstOccurrenceOf("://", false, false);
    const auto authority =
        rest.upToFirstOccurrenceOf("/", false, false).upToFirstOccurrenceOf("?", false, false);

    if (authority.containsChar('@'))
        return {};

    // A bracketed IPv6 address is cut at its first colon, leaving a "[" that the character check
    // below refuses.
    const auto host = authority.upToFirstOccurrenceOf(":", false, false).toLowerCase();

    if (host.isEmpty() || host.startsWithChar('.') || host.endsWithChar('.') || host.contains(".."))
        return {};

    for (const auto c : host)
        if (!isHostCharacter(c))
            return {};

    if (authority.containsChar(':'))
    {
        const auto port = authority.fromFirstOccurrenceOf(":", false, false);

        // The length test comes before getIntValue, so a long run of digits cannot overflow; "0",
        // "65536" and a bare colon are refused.
        if (port.isEmpty() || !port.containsOnly("0123456789") || port.length() > 5 ||
            port.getIntValue() < 1 || port.getIntValue() > 65535)
            return {};
    }

    // Plain http would carry the anonymous id and the webhook token in the clear.
    if (!secure && !isLoopbackHost(host))
        return {};

    return host;
}

juce::File InstallationConfig::location()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable("QUORVANE_INSTALLATION_CONFIG", {});

    // getChildFile takes an absolute path as it is and resolves a relative one against the working
    // directory.
    if (overridden.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(overridden);

    return platform::userConfigFolder().getChildFile("QUORVANE").getChildFile("installation.json");
}

InstallationConfig InstallationConfig::load()
{
    const auto file = location();

    if (!file.existsAsFile())
        return {};

    return fromJson(file.loadFileAsString());
}

InstallationConfig InstallationConfig::fromJson(const juce::String& json)
{
    const auto parsed = parseGuardedJson(json);
    InstallationConfig config;

    if (!parsed.isObject())
        return config;

    auto base = textMember(parsed, "serviceBase");
    const auto host = acceptedAddressHost(base, false);

    if (host.isNotEmpty())
    {
        // serviceUrl appends paths directly to the base, so it must end with a slash.
        config.serviceBase = base.endsWithChar('/') ? base : base + "/";
        config.domain = host;
    }

    const auto hook = textMember(parsed, "feedbackWebhook");

    if (acceptedAddressHost(hook, true).isNotEmpty())
        config.webhook = hook;

    config.maker = textMember(parsed, "makerName");
    config.website = textMember(parsed, "makerWebsite");
    config.instagram = shareRoot(textMember(parsed, "shareInstagram"));
    config.tiktok = shareRoot(textMember(parsed, "shareTikTok"));
    config.youtube = shareRoot(textMember(parsed, "shareYouTube"));

    const auto partners = textMember(parsed, "partners");
    // A refused address also yields an empty host, which would equal an empty domain; hence the
    // test that a service is set. Only hosts are compared, not ports.
    if (config.domain.isNotEmpty() && acceptedAddressHost(partners, true) == config.domain)
        config.partners = partners;
    return config;
}

std::optional<juce::URL> InstallationConfig::serviceUrl(const juce::String& relativePath) const
{
    if (!hasService())
        return std::nullopt;

    // Leading slashes are dropped so the join has exactly one: "/api/usage" and "api/usage" give
    // the same address.
    return juce::URL(serviceBase + relativePath.trimCharactersAtStart("/"));
}

std::optional<juce::URL> InstallationConfig::feedbackWebhook() const
{
    if (webhook.isEmpty())
        return std::nullopt;

    return juce::URL(webhook);
}

} // namespace quorvane::services
