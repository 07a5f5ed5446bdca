#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opening web links and folders with the desktop's own handler. On Linux JUCE's
// URL::launchInDefaultBrowser, File::startAsProcess, File::revealToUser and Process::openDocument run
// their argument through a shell; everything here starts "xdg-open" directly with an argument list,
// so no character of a link is ever interpreted.
namespace quorvane::platform
{

// Whether the text is an absolute http or https address made only of the characters an address may
// hold (RFC 3986: no blanks, controls, quotes, backslashes, "<>{}|^`" or non-ASCII; "%" only before
// two hexadecimal digits). Callers still decide which sites they trust.
bool isOpenableWebAddress(const juce::String& url);

// Opens the address in the default web browser; false when it is not openable or nothing could be
// started. Returns at once: the handler is reaped on a background request thread.
bool openWebLink(const juce::String& url);

// Shows an existing folder in the file manager; false when it is not an existing folder or nothing
// could be started.
bool openFolder(const juce::File& folder);

// The command line that opens the target: {"xdg-open", target}.
juce::StringArray desktopOpenCommand(const juce::String& target);

// Replaces the launcher of every open call while it exists (tests): the recorder receives the command
// line and says whether it "started". Scopes nest; the innermost one wins. Message thread.
class ScopedOpenRecorder
{
public:
    using Recorder = std::function<bool(const juce::StringArray& command)>;

    explicit ScopedOpenRecorder(Recorder recorder);
    ~ScopedOpenRecorder();
    ScopedOpenRecorder(const ScopedOpenRecorder&) = delete;
    ScopedOpenRecorder& operator=(const ScopedOpenRecorder&) = delete;

private:
    Recorder previous;
};

} // namespace quorvane::platform
