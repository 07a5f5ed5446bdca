/*
 * Posts a beta tester's message to the installation's webhook and reports whether it got through.
 * postBetaFeedback looks up the webhook on the message thread, sendBetaFeedback does the blocking
 * post on a request thread, and the outcome returns through the message queue to
 * betaFeedbackPosted. A missing webhook or a thread that does not start ends there too, with
 * false.
 */
#include "BetaFeedback.h"

#include "InstallationConfig.h"
#include "JsonText.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quorvane
{

juce::String betaFeedbackBody(const juce::String& message)
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("content", message.substring(0, feedbackCharacterLimit));
    body->setProperty("username", "QUORVANE beta");
    // The var becomes the object's owner by reference count, so the unique_ptr has to let go of it
    // here.
    return services::toJsonLine(juce::var(body.release()));
}

void postBetaFeedback(const juce::String& message, std::function<void(bool)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto webhook = services::InstallationConfig::load().feedbackWebhook();

    // Queued rather than called directly, so done never runs before postBetaFeedback has returned.
    const auto fail = [](std::function<void(bool)> callback)
    {
        juce::MessageManager::callAsync([callback = std::move(callback)]
                                        { betaFeedbackPosted(callback, false); });
    };

    if (!webhook.has_value())
        return fail(std::move(done));

    // The job lives in a shared holder: should the thread not start, the callback is still answered.
    auto job = std::make_shared<BetaFeedbackJob>(BetaFeedbackJob{message, std::move(done)});

    // Moving out of the holder empties it, so the job may run only once; if no thread starts,
    // job->done is still intact.
    if (!services::startBackgroundRequest("QUORVANE feedback",
                                          [url = *webhook, job](services::RequestContext& context)
                                          { sendBetaFeedback(context, url, std::move(*job)); }))
        fail(std::move(job->done));
}

void sendBetaFeedback(services::RequestContext& context, const juce::URL& webhook, BetaFeedbackJob job)
{
    const bool ok = context
                        .postJson(webhook, betaFeedbackBody(job.message), feedbackConnectionTimeoutMs,
                                  feedbackRedirectsToFollow)
                        .succeeded();
    juce::MessageManager::callAsync([done = std::move(job.done), ok] { betaFeedbackPosted(done, ok); });
}

void betaFeedbackPosted(const std::function<void(bool)>& done, bool ok)
{
    if (done)
        done(ok);
}

} // namespace quorvane
