/*
 * Runs the feedback dialog from opening to the answer shown on the button. open shows the window
 * modally and passes the outcome to send, which reads the fields, composes the text and posts it;
 * showResult then reports on the button and restores its label after a delay. The dialog is gone
 * by the time the answer comes, so the later steps hold only a safe pointer to the button.
 */
#include "FeedbackDialog.h"

#include "services/BetaFeedback.h"
#include "services/ProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{

juce::String composeFeedbackMessage(const juce::String& who, const juce::String& message,
                                    const juce::String& presetName)
{
    juce::String text;
    // Two spaces before the line break make a Markdown line break after the bold name, and the
    // backticks set the last line as code.
    text << "**" << (who.isEmpty() ? juce::String("anonymous") : who) << "**  \n"
         << message << "\n\n"
         << "`QUORVANE " << productVersion << " | " << juce::SystemStats::getOperatingSystemName() << " | "
         << juce::PluginHostType().getHostDescription() << " | preset: " << presetName << "`";
    return text;
}

FeedbackDialog::FeedbackDialog()
    : juce::AlertWindow(
          "BETA FEEDBACK",
          "What's fire, what's broken, what's confusing? Goes straight to the QUORVANE Discord.",
          juce::MessageBoxIconType::NoIcon),
      message("FEEDBACK")
{
    // The name "who" is the key by which whoField finds this editor again.
    addTextEditor("who", {}, "YOUR NAME / @");

    // A custom component keeps its own size; its name is the label above it.
    message.setComponentID("msg");
    message.setMultiLine(true, true);
    message.setReturnKeyStartsNewLine(true);
    message.setEscapeAndReturnKeysConsumed(false); // Escape reaches the window and cancels
    message.setSize(420, 140);
    // AlertWindow does not take ownership of a custom component; the field stays a member of this
    // class.
    addCustomComponent(&message);

    // The number is the modal result: send acts on 1 alone, and CANCEL and Escape give 0.
    addButton("SEND", 1);
    addButton("CANCEL", 0, juce::KeyPress(juce::KeyPress::escapeKey));
}

FeedbackDialog::~FeedbackDialog()
{
    // The window must not keep a pointer to the field once the field is gone.
    removeCustomComponent(0);
}

juce::TextEditor& FeedbackDialog::whoField()
{
    return *getTextEditor("who");
}

FeedbackDialog* FeedbackDialog::open(juce::Button& feedbackButton, std::function<juce::String()> presetName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* dialog = new FeedbackDialog();
    // Becomes null if the button is deleted while the dialog is open, in which case nothing is
    // sent.
    juce::Component::SafePointer<juce::Button> button(&feedbackButton);

    // The last argument makes JUCE delete the dialog once it is dismissed, so the caller must not
    // delete the returned pointer.
    dialog->enterModalState(
        true,
        juce::ModalCallbackFunction::create([button, dialog, presetName = std::move(presetName)](int result)
                                            { send(result, button, dialog, presetName); }),
        true);
    return dialog;
}

void FeedbackDialog::send(int result, juce::Component::SafePointer<juce::Button> button,
                          FeedbackDialog* dialog, const std::function<juce::String()>& presetName)
{
    // The dialog is deleted only after its completion has run.
    if (result != 1 || button == nullptr || dialog == nullptr)
        return;

    const auto text = dialog->messageField().getText().trim();

    // A message of nothing but spaces closes the dialog without a post, and the button keeps its
    // label.
    if (text.isEmpty())
        return;

    const auto who = dialog->whoField().getText().trim();
    const auto composed = composeFeedbackMessage(who, text, presetName ? presetName() : juce::String("INIT"));

    // Set before posting, so that the result text can only come after it.
    button->setButtonText("SENDING...");
    postBetaFeedback(composed, [button](bool ok) { showResult(button, ok); });
}

void FeedbackDialog::showResult(juce::Component::SafePointer<juce::Button> button, bool ok)
{
    if (button == nullptr)
        return;

    button->setButtonText(ok ? "SENT, THANKS" : "NOT SENT (OFFLINE?)");
    // The button is checked again inside the delay, as it may disappear during those 2.5 seconds.
    juce::Timer::callAfterDelay(resultShownMs,
                                [button]
                                {
                                    if (button != nullptr)
                                        button->setButtonText("FEEDBACK");
                                });
}

} // namespace quorvane
