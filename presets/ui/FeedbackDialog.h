#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The chat message of one piece of beta feedback: the sender in bold, the message, and after a blank
// line one line of code with the version, the operating system, the host and the current preset.
// who and message are used as given (the dialog trims them; an empty who reads "anonymous").
juce::String composeFeedbackMessage(const juce::String& who, const juce::String& message,
                                    const juce::String& presetName);

// The beta feedback dialog that the preset bar's FEEDBACK button opens: a name and a message, sent
// to the maker's chat on SEND; the button's text shows the post's progress and result. The bar calls
// FeedbackDialog::open from the button's click handler. Message thread.
class FeedbackDialog : public juce::AlertWindow
{
public:
    static constexpr int resultShownMs = 2500;

    // Shows the dialog modally; it deletes itself when dismissed. presetName is asked when the user
    // sends, and only while the button still exists.
    static FeedbackDialog* open(juce::Button& feedbackButton, std::function<juce::String()> presetName);

    ~FeedbackDialog() override;

    juce::TextEditor& whoField();
    juce::TextEditor& messageField() noexcept { return message; }

private:
    FeedbackDialog();

    // The completion: with SEND and a message that is not blank, posts it and shows "SENDING...".
    static void send(int result, juce::Component::SafePointer<juce::Button> button, FeedbackDialog* dialog,
                     const std::function<juce::String()>& presetName);
    // The post's answer: "SENT, THANKS" or "NOT SENT (OFFLINE?)", then "FEEDBACK" again.
    static void showResult(juce::Component::SafePointer<juce::Button> button, bool ok);

    juce::TextEditor message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FeedbackDialog)
};

} // namespace quorvane
