#include "ServicesTestFixture.h"

#include "services/InstallationConfig.h"

namespace quorvane::test
{
namespace
{

using services::InstallationConfig;
using InstallationConfigTest = ServicesTest;

InstallationConfig withBase(const juce::String& base)
{
    return InstallationConfig::fromJson("{\"serviceBase\": " + juce::JSON::toString(base) + "}");
}

// Restores an environment variable when the test is done with it.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const char* variableName) : name(variableName)
    {
        if (const char* value = std::getenv(name))
            previous = value;
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST_F(InstallationConfigTest, FileIsFoundThroughTheOverrideOrTheConfigurationFolder)
{
    const ScopedEnvironment keepOverride("QUORVANE_INSTALLATION_CONFIG");
    const ScopedEnvironment keepConfigHome("XDG_CONFIG_HOME");

    EXPECT_EQ(InstallationConfig::location(), configFile());

    unsetenv("QUORVANE_INSTALLATION_CONFIG");
    setenv("XDG_CONFIG_HOME", temporaryHome().getChildFile("cfg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(InstallationConfig::location(), temporaryHome().getChildFile("cfg/QUORVANE/installation.json"));

    for (const char* unusable : {"", "relative/path"})
    {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(InstallationConfig::location(),
                  temporaryHome().getChildFile(".config/QUORVANE/installation.json"))
            << unusable;
    }

    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(InstallationConfig::location(),
              temporaryHome().getChildFile(".config/QUORVANE/installation.json"));
}

TEST_F(InstallationConfigTest, MissingOrMalformedFileLeavesEveryFeatureOff)
{
    for (const auto* content :
         {static_cast<const char*>(nullptr), "", "not json", "[1, 2]", "{\"other\": 1}"})
    {
        configFile().deleteFile();

        if (content != nullptr)
            writeConfig(content);

        const auto config = InstallationConfig::load();
        EXPECT_FALSE(config.hasService());
        EXPECT_FALSE(config.serviceUrl("api/usage").has_value());
        EXPECT_TRUE(config.serviceDomain().isEmpty());
        EXPECT_FALSE(config.feedbackWebhook().has_value());
        EXPECT_TRUE(config.makerName().isEmpty());
        EXPECT_TRUE(config.makerWebsite().isEmpty());
    }
}

TEST_F(InstallationConfigTest, ReadsEveryValueFromTheFile)
{
    writeConfig(R"({"serviceBase": "https://Service.Example/", "unknown": true,
                    "feedbackWebhook": "https://chat.example/api/webhooks/12/secret-token?wait=true",
                    "makerName": " Maker Name ", "makerWebsite": " maker.example "})");

    const auto config = InstallationConfig::load();

    ASSERT_TRUE(config.hasService());
    EXPECT_EQ(config.serviceDomain(), "service.example");
    EXPECT_EQ(config.serviceUrl("api/usage")->toString(false), "https://Service.Example/api/usage");
    EXPECT_EQ(config.serviceUrl("/news.json")->toString(false), "https://Service.Example/news.json");
    ASSERT_TRUE(config.feedbackWebhook().has_value());
    EXPECT_EQ(config.feedbackWebhook()->toString(true),
              "https://chat.example/api/webhooks/12/secret-token?wait=true");
    EXPECT_EQ(config.makerName(), "Maker Name");
    EXPECT_EQ(config.makerWebsite(), "maker.example");
}

TEST_F(InstallationConfigTest, ServiceBaseMustBeHttpsOrLoopbackHttp)
{
    struct Case
    {
        const char* base;
        const char* usageAddress; // nullptr: refused
        const char* domain;
    };

    const Case cases[] = {
        {"https://service.example", "https://service.example/api/usage", "service.example"},
        {"https://service.example/quorvane/", "https://service.example/quorvane/api/usage",
         "service.example"},
        {"HTTPS://service.example:8443/", "HTTPS://service.example:8443/api/usage", "service.example"},
        {"  https://service.example/  ", "https://service.example/api/usage", "service.example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/api/usage", "127.0.0.1"},
        {"http://localhost:9000", "http://localhost:9000/api/usage", "localhost"},
        {"http://service.example/", nullptr, nullptr},
        {"http://127.0.0.2/", nullptr, nullptr},
        {"http://127.0.0.1.service.example/", nullptr, nullptr},
        {"ftp://service.example/", nullptr, nullptr},
        {"service.example", nullptr, nullptr},
        {"https://", nullptr, nullptr},
        {"https:///path", nullptr, nullptr},
        {"https://user:password@service.example/", nullptr, nullptr},
        {"https://service.example/?key=1", nullptr, nullptr},
        {"https://service.example/#top", nullptr, nullptr},
        {"https://serv ice.example/", nullptr, nullptr},
        {"https://service.example:99999/", nullptr, nullptr},
        {"https://service.example:/", nullptr, nullptr},
        {"https://service..example/", nullptr, nullptr},
    };

    for (const auto& c : cases)
    {
        const auto config = withBase(c.base);

        if (c.usageAddress == nullptr)
        {
            EXPECT_FALSE(config.hasService()) << c.base;
            EXPECT_FALSE(config.serviceUrl("api/usage").has_value()) << c.base;
            EXPECT_TRUE(config.serviceDomain().isEmpty()) << c.base;
            continue;
        }

        ASSERT_TRUE(config.serviceUrl("api/usage").has_value()) << c.base;
        EXPECT_EQ(config.serviceUrl("api/usage")->toString(false), c.usageAddress) << c.base;
        EXPECT_EQ(config.serviceDomain(), c.domain) << c.base;
    }
}

TEST_F(InstallationConfigTest, WebhookMustBeHttpsOrLoopbackHttp)
{
    const auto webhook = [](const juce::String& address)
    {
        return InstallationConfig::fromJson("{\"feedbackWebhook\": " + juce::JSON::toString(address) + "}")
            .feedbackWebhook();
    };

    EXPECT_TRUE(webhook("https://chat.example/api/webhooks/1/token").has_value());
    EXPECT_TRUE(webhook("http://127.0.0.1:5000/hook").has_value());
    EXPECT_FALSE(webhook("http://chat.example/api/webhooks/1/token").has_value());
    EXPECT_FALSE(webhook("https://chat.example/hook#fragment").has_value());
    EXPECT_FALSE(webhook("").has_value());
}

TEST_F(InstallationConfigTest, ValuesThatAreNotTextAreIgnored)
{
    const auto config = InstallationConfig::fromJson(
        R"({"serviceBase": 42, "feedbackWebhook": ["https://chat.example/"], "makerName": {"a": 1},
            "makerWebsite": 7})");

    EXPECT_FALSE(config.hasService());
    EXPECT_FALSE(config.feedbackWebhook().has_value());
    EXPECT_TRUE(config.makerName().isEmpty());
    EXPECT_TRUE(config.makerWebsite().isEmpty());
}

} // namespace
} // namespace quorvane::test

namespace quorvane::services
{
namespace
{

TEST(InstallationConfigShare, ShareRootsAreBareAcceptableAddresses)
{
    struct Case
    {
        const char* value;
        const char* root;
    };
    const Case cases[] = {{"https://clips.example", "https://clips.example"},
                          {"https://clips.example/", "https://clips.example"},
                          {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
                          {"http://clips.example", ""},
                          {"https://clips.example/upload", ""},
                          {"https://clips.example?x=1", ""},
                          {"https://user@clips.example", ""},
                          {"javascript:alert(1)", ""},
                          {"https://clips.example/$(touch x)", ""}};
    for (const auto& c : cases)
    {
        const auto json = juce::String("{\"shareInstagram\": \"") + c.value + "\", \"shareTikTok\": \"" +
                          c.value + "\", \"shareYouTube\": \"" + c.value + "\"}";
        const auto config = InstallationConfig::fromJson(json);
        EXPECT_EQ(config.shareInstagram(), c.root) << c.value;
        EXPECT_EQ(config.shareTikTok(), c.root) << c.value;
        EXPECT_EQ(config.shareYouTube(), c.root) << c.value;
    }
    EXPECT_EQ(InstallationConfig::fromJson("{}").shareTikTok(), "");
}

} // namespace
} // namespace quorvane::services
