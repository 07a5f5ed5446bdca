#pragma once

#include "BackgroundRequests.h"

#include <functional>

// Beta feedback, posted as a chat message to the webhook the installation names. The webhook address
// carries its token: it is read from the installation configuration for each post and never logged,
// shown or put in a thread name.
namespace quorvane
{

inline constexpr int feedbackCharacterLimit = 1990;
inline constexpr int feedbackConnectionTimeoutMs = 10000;
inline constexpr int feedbackRedirectsToFollow = 5;

// What one post carries to its thread.
struct BetaFeedbackJob
{
    juce::String message;
    std::function<void(bool)> done; // may be empty
};

// The post's body: {"content": the first 1,990 characters of the message, "username": "QUORVANE beta"}
// on one line.
juce::String betaFeedbackBody(const juce::String& message);

// Message thread: starts the post on a request thread and returns at once. done is called once, on
// the message thread, with true exactly when the webhook answered 200 to 299; without a webhook no
// request is made and done receives false.
void postBetaFeedback(const juce::String& message, std::function<void(bool)> done);

// The background part: posts the job and hands the outcome to the message thread.
void sendBetaFeedback(services::RequestContext& context, const juce::URL& webhook, BetaFeedbackJob job);

// The completion on the message thread.
void betaFeedbackPosted(const std::function<void(bool)>& done, bool ok);

} // namespace quorvane
