#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::services
{

// The addresses that come with an installation rather than with the program: the maker's web
// service, the beta feedback webhook and the maker's name. They are read from one JSON file (see
// location()); a value that is absent or not acceptable leaves its feature quietly off.
//
// {"serviceBase": "https://service.example/", "feedbackWebhook": "https://chat.example/hook/...",
//  "makerName": "...", "makerWebsite": "...", "partners": "https://service.example/partners",
//  "shareInstagram": "https://...", "shareTikTok": "https://...", "shareYouTube": "https://..."}
//
// Addresses must use https; plain http is accepted only for 127.0.0.1 and localhost, for testing.
class InstallationConfig
{
public:
    // $QUORVANE_INSTALLATION_CONFIG when set, otherwise "QUORVANE/installation.json" in the user's
    // configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    static juce::File location();

    // Reads the file at location(); a missing or malformed file gives an empty configuration.
    static InstallationConfig load();
    static InstallationConfig fromJson(const juce::String& json);

    bool hasService() const noexcept { return serviceBase.isNotEmpty(); }

    // An address of the web service: the base address followed by the relative path
    // (for example "api/usage"); none without a service.
    std::optional<juce::URL> serviceUrl(const juce::String& relativePath) const;

    // The web service's host name in lower case (the domain that trusted links must belong to);
    // empty without a service.
    const juce::String& serviceDomain() const noexcept { return domain; }

    // The chat webhook for beta feedback; it carries the webhook's token, so it is never logged.
    std::optional<juce::URL> feedbackWebhook() const;

    const juce::String& makerName() const noexcept { return maker; }

    // The maker's web address as shown in the footer of exported videos; only drawn, never opened.
    const juce::String& makerWebsite() const noexcept { return website; }

    // The root addresses of the three video services the share buttons open ("scheme://host[:port]", no
    // path); empty when absent or not a bare acceptable address, and then no page opens.
    const juce::String& shareInstagram() const noexcept { return instagram; }
    const juce::String& shareTikTok() const noexcept { return tiktok; }
    const juce::String& shareYouTube() const noexcept { return youtube; }

    // The partners page; only an acceptable address on the web service's own host is kept, since
    // the list menu opens it in the browser.
    const juce::String& partnersPage() const noexcept { return partners; }

private:
    juce::String instagram, tiktok, youtube;
    juce::String serviceBase; // always ends with "/"
    juce::String domain;
    juce::String webhook;
    juce::String maker;
    juce::String website;
    juce::String partners;
};

// The host of an acceptable address (https, or http to a loopback host), lower-cased; empty when the
// address is not acceptable. An address with user credentials or a fragment is never acceptable, and
// a query only when allowQuery is set.
juce::String acceptedAddressHost(const juce::String& address, bool allowQuery);

} // namespace quorvane::services
