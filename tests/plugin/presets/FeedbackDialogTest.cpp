/*
 * Drives the feedback dialog through real window clicks and key presses and checks both ends of a
 * post: what reaches a loopback HTTP server and what the opening button's label says. The server
 * address travels in a config file named by an environment variable, so both are set before a
 * dialog opens. Posting goes on after the dialog has closed, so the tests pump messages until a
 * condition holds instead of checking right after a click. Stalling the server keeps a request
 * open, which makes the states in between visible.
 */
#include "presets/ui/FeedbackDialog.h"
#include "services/BackgroundRequests.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryHome.h"
#include "support/WindowClicks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvane::test
{
namespace
{

// The dialog on the display (Xvfb), sending to a webhook on a server on 127.0.0.1, for the
// FEEDBACK button of a fresh processor's preset bar.
class FeedbackDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest still runs TearDown after a skip here, so the clean-up has to cope with a
        // config file that was not written.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";

        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(
            config().replaceWithText("{\"feedbackWebhook\": \"" + server.baseUrl() + "hook/secret\"}"));
        setenv("QUORVANE_INSTALLATION_CONFIG", config().getFullPathName().toRawUTF8(), 1);
        server.setStatus(204);
    }

    void TearDown() override
    {
        // JUCE dismisses modal components asynchronously, hence the pumping before the requests
        // are stopped. The environment variable and its file go last, once no request should be
        // running.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor(20);
        services::stopBackgroundRequests(3000);
        pumpMessagesFor(5);
        unsetenv("QUORVANE_INSTALLATION_CONFIG");
        config().deleteFile();
    }

    static juce::File config() { return temporaryHome().getChildFile("installation-feedback.json"); }

    // The reference holds only until the dialog closes. A closed dialog is deleted, as the
    // SafePointer in the cancel test shows, so it must not be touched after clickSend.
    FeedbackDialog& openDialog()
    {
        dialog = FeedbackDialog::open(button, [this] { return h.processor->getPresetName(); });
        pumpMessagesFor(20);
        EXPECT_TRUE(dialog->isCurrentlyModal());
        return *dialog;
    }

    static juce::TextButton* buttonNamed(juce::Component& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*>(child); b != nullptr && b->getButtonText() == text)
                return b;

        return nullptr;
    }

    // Clicks SEND through the window and waits until the dialog has gone.
    void clickSend(FeedbackDialog& d)
    {
        auto* send = buttonNamed(d, "SEND");
        ASSERT_NE(send, nullptr);
        // SEND is a direct child, so its bounds are already in the dialog's own coordinates.
        WindowMouse(d).click(send->getBounds().getCentre().toFloat());
        ASSERT_TRUE(pumpMessagesUntil(
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    }

    ProcessorHarness h;
    LoopbackHttpServer server;
    juce::TextButton button{"FEEDBACK"};
    FeedbackDialog* dialog = nullptr;
};

TEST_F(FeedbackDialogTest, AsksForANameAndAMultiLineMessage)
{
    auto& d = openDialog();

    EXPECT_EQ(d.getName(), "BETA FEEDBACK");
    EXPECT_TRUE(d.isOnDesktop());
    EXPECT_EQ(d.whoField().getName(), "who");
    EXPECT_TRUE(d.whoField().isEmpty());
    EXPECT_FALSE(d.whoField().isMultiLine());

    auto& msg = d.messageField();
    EXPECT_EQ(msg.getComponentID(), "msg");
    EXPECT_EQ(msg.getName(), "FEEDBACK"); // drawn as its label
    EXPECT_EQ(msg.getWidth(), 420);
    EXPECT_EQ(msg.getHeight(), 140);
    EXPECT_TRUE(msg.isMultiLine());
    EXPECT_TRUE(msg.getReturnKeyStartsNewLine());
    EXPECT_NE(buttonNamed(d, "SEND"), nullptr);
    EXPECT_NE(buttonNamed(d, "CANCEL"), nullptr);

    // Return has to add a line break and leave the dialog open, not act as SEND.
    msg.setText("line one");
    msg.moveCaretToEnd();
    msg.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(msg.getText(), "line one\n");
    EXPECT_TRUE(d.isCurrentlyModal());

    const auto image = d.createComponentSnapshot(d.getLocalBounds(), true);
    EXPECT_EQ(image.getWidth(), d.getWidth());
    EXPECT_GT(d.getHeight(), 140 + 50);
}

TEST_F(FeedbackDialogTest, SendPostsTheComposedMessageAndTheButtonShowsTheOutcome)
{
    auto& d = openDialog();
    d.whoField().setText(" ana ");
    d.messageField().setText("  too loud \n");
    // Holding the answer back keeps the label at "SENDING..." until it has been read.
    server.setStalling(true);

    clickSend(d);
    ASSERT_TRUE(pumpMessagesUntil([&] { return server.requestCount() == 1; }, 5000));
    pumpMessagesFor(20);
    EXPECT_EQ(button.getButtonText(), "SENDING...");
    server.setStalling(false);

    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "SENT, THANKS"; }, 8000));
    ASSERT_EQ(server.requestCount(), 1u);
    // Both fields arrive trimmed: " ana " becomes **ana** and "  too loud \n" becomes "too loud".
    // This is the raw body, so line breaks appear as JSON escapes; two spaces before the first one
    // make a Markdown line break.
    EXPECT_EQ(server.requests().at(0).bodyText(),
              "{\"content\": \"**ana**  \\ntoo loud\\n\\n`QUORVANE 0.7.256 | " +
                  juce::SystemStats::getOperatingSystemName() +
                  " | Unknown | preset: INIT`\", \"username\": \"QUORVANE beta\"}");
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json");

    // Brackets the time the outcome stays up: still there after 2300, back to the idle label
    // within a further 1000.
    pumpMessagesFor(2300);
    EXPECT_EQ(button.getButtonText(), "SENT, THANKS");
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "FEEDBACK"; }, 1000));
}

TEST_F(FeedbackDialogTest, FailedPostSaysNotSentAndABlankNameIsAnonymous)
{
    server.setStatus(500);
    h.processor->setPresetName("Night Drive");
    auto& d = openDialog();
    d.whoField().setText("   ");
    d.messageField().setText("hi");

    clickSend(d);

    // An answer with status 500 counts as not sent, although the server was reached.
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "NOT SENT (OFFLINE?)"; }, 8000));
    // Parsing undoes the JSON escapes, so the checks below compare real line breaks.
    const auto content = juce::JSON::parse(server.requests().at(0).bodyText())["content"].toString();
    EXPECT_TRUE(content.startsWith("**anonymous**  \nhi\n\n`")) << content;
    EXPECT_TRUE(content.endsWith(" | preset: Night Drive`")) << content;
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "FEEDBACK"; }, 3500));
}

TEST_F(FeedbackDialogTest, BlankMessageOrCancelSendsNothing)
{
    {
        auto& d = openDialog();
        d.whoField().setText("ana");
        d.messageField().setText(" \n\t ");
        // SEND with only white space in the message still closes the dialog, which clickSend waits
        // for.
        clickSend(d);
    }
    {
        auto& d = openDialog();
        d.messageField().setText("never sent");
        // With the focus in the message field, Escape has to get from the text editor to the
        // dialog.
        d.messageField().grabKeyboardFocus();
        ASSERT_NE(d.getPeer(), nullptr);
        juce::Component::SafePointer<juce::Component> window(&d);
        d.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(pumpMessagesUntil([&] { return window == nullptr; }, 2000));
    }

    // Gives a wrongly started request time to arrive before the count is checked.
    pumpMessagesFor(100);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(button.getButtonText(), "FEEDBACK");
}

TEST_F(FeedbackDialogTest, AnswerAfterTheBarClosedIsDropped)
{
    auto owned = std::make_unique<juce::TextButton>("FEEDBACK");
    server.setStalling(true);
    auto* d = FeedbackDialog::open(*owned, [] { return juce::String("INIT"); });
    pumpMessagesFor(20);
    d->messageField().setText("hello");
    clickSend(*d);
    ASSERT_TRUE(pumpMessagesUntil([&] { return server.requestCount() == 1; }, 5000));

    // The button dies while its request is still held, so the answer is certain to find it gone.
    owned.reset();
    server.setStalling(false);
    ASSERT_TRUE(pumpMessagesUntil([] { return services::runningBackgroundRequests() == 0; }, 8000));
    // Lets a callback queued by the finished request run; getting past it without a crash is the
    // whole check.
    pumpMessagesFor(50);
    SUCCEED();
}

} // namespace
} // namespace quorvane::test
