/*
 * Checks which web addresses and folders are handed to the desktop, and in what form. One test
 * calls the address check directly, one captures the command line through a recorder, and the last
 * puts a script named xdg-open first on PATH, so that a real child process reports the arguments
 * it was given. That script and the changed PATH last only as long as their FakeXdgOpen object,
 * which must therefore exist before the link is opened.
 */
#include "platform/DesktopOpener.h"
#include "services/BackgroundRequests.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvane::test
{
namespace
{

juce::StringArray command(const juce::String& first, const juce::String& second)
{
    juce::StringArray out;
    out.add(first);
    out.add(second);
    return out;
}

TEST(DesktopOpenerTest, OnlyWellFormedWebAddressesAreOpenable)
{
    // Shell characters such as $ ( ) ' ; & are expected to pass, since they may stand in a URL. A
    // percent sign needs two hex digits after it: %41 passes, while %4, %zz and a bare % do not.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.test/", true},
        {"HTTPS://example.test/a?b=c#d", true},
        {"http://127.0.0.1:8080/x", true},
        {"https://example.test/%41%7e", true},
        {"https://example.test/$(id)';&x=(1)*+,", true},
        {"https://", false},
        {"ftp://example.test/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.test", false},
        {"", false},
        {"https://example.test/a b", false},
        {"https://example.test/\t", false},
        {"https://example.test/\n", false},
        {"https://example.test/\"", false},
        {"https://example.test\\evil.test/", false},
        {"https://example.test/`id`", false},
        {"https://example.test/<>", false},
        {"https://example.test/{|}^", false},
        {"https://example.test/%4", false},
        {"https://example.test/%zz", false},
        {"https://example.test/%", false},
    };

    for (const auto& [url, openable] : cases)
        EXPECT_EQ(platform::isOpenableWebAddress(url), openable) << url;

    // The é is given as its two UTF-8 bytes through fromUTF8, because juce::String's plain const
    // char* constructor is meant for ASCII only.
    EXPECT_FALSE(platform::isOpenableWebAddress(juce::String::fromUTF8("https://ex\xc3\xa9.test/")));
}

TEST(DesktopOpenerTest, RecorderSeesTheCommandLineAndOnlyOpenableTargets)
{
    std::vector<juce::StringArray> seen;
    // Declared after the list it fills by reference, so it is destroyed first. It needs a name: an
    // unnamed temporary would end with this statement, before any open call.
    const platform::ScopedOpenRecorder recorder(
        [&seen](const juce::StringArray& command)
        {
            seen.push_back(command);
            return true;
        });

    EXPECT_TRUE(platform::openWebLink("https://example.test/page"));
    EXPECT_FALSE(platform::openWebLink("https://example.test/a b"));
    EXPECT_FALSE(platform::openFolder(temporaryHome().getChildFile("missing")));
    EXPECT_TRUE(platform::openFolder(temporaryHome()));

    // Two of the four calls were refused and must leave no entry. A wrong count stops the test
    // here, before the indexing below.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], command("xdg-open", "https://example.test/page"));
    EXPECT_EQ(seen[1], command("xdg-open", temporaryHome().getFullPathName()));
}

// A stand-in xdg-open on PATH writes its argument count and each argument, NUL-terminated, to a file.
class FakeXdgOpen
{
public:
    FakeXdgOpen()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        // The script fills a .part file and then renames it, so the name that waitForArguments
        // polls appears only once every argument has been written.
        const auto out = output().getFullPathName();
        // Unix line ends: a carriage return after the interpreter's name breaks the script.
        script.replaceWithText("#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > \"" + out + ".part\"\nmv \"" + out +
                                   ".part\" \"" + out + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        previousPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        // The old PATH stays behind the new folder because the script itself needs mv from it.
        setenv("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen()
    {
        setenv("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File output() const { return folder.getChildFile("arguments"); }

    // Gives an empty list when nothing arrives within five seconds, so a lost launch fails the
    // comparison instead of hanging the test.
    juce::StringArray waitForArguments() const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (!output().existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(5);

        juce::MemoryBlock bytes;
        output().loadFileAsData(bytes);
        juce::StringArray fields;
        const auto* data = static_cast<const char*>(bytes.getData());

        // Each 0 byte ends a field: the bytes 1, 0, a, b, 0 give "1" at i = 1 and "ab" at i = 4.
        // Empty arguments are kept as empty fields.
        for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            if (data[i] == 0)
            {
                fields.add(juce::String::fromUTF8(data + start, (int)(i - start)));
                start = i + 1;
            }

        return fields;
    }

private:
    juce::File folder = temporaryHome().getChildFile("fake-bin");
    juce::String previousPath;
};

TEST(DesktopOpenerTest, ShellCharactersReachTheHandlerAsOneArgumentAndItIsReaped)
{
    const FakeXdgOpen fake;
    const juce::String link = "https://example.test/$(id)'x';touch${IFS}pwned;`id`";
    ASSERT_FALSE(platform::isOpenableWebAddress(link)); // the backticks
    const juce::String openable = "https://example.test/$(id)'x';touch$(id)&a=(1)";

    ASSERT_TRUE(platform::openWebLink(openable));

    // The leading "1" is the script's own argument count, which shows that the link was not split.
    EXPECT_EQ(fake.waitForArguments(), command("1", openable));
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());

    // The script can deliver its file shortly before its process has ended and been counted out,
    // so this wait has its own deadline.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (services::runningBackgroundRequests() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(5);

    EXPECT_EQ(services::runningBackgroundRequests(), 0);
}

} // namespace
} // namespace quorvane::test
