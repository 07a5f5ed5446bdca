#include "core/services/ServicesTestFixture.h"
#include "services/ServiceLifetime.h"
#include "support/ProcessorHarness.h"

#include <chrono>
#include <memory>

namespace quorvane::test
{
namespace
{

using ProcessorServicesTest = ServicesTest;

// The plug-in unloads while a usage batch waits on a server that never answers: deleting the last processor
// cancels the request and joins its thread well within 3 s, and nothing of the request runs afterwards.
TEST_F(ProcessorServicesTest, DeletingTheLastProcessorEndsTheRequestsInFlight)
{
    LoopbackHttpServer server;
    useService(server);
    server.setStalling(true);
    storeConsent("1");

    auto harness = std::make_unique<ProcessorHarness>();
    EXPECT_EQ(services::ServiceLifetime::instances(), 1);
    auto& s = usage::state();
    for (int i = 0; i < 3; ++i)
        s.queue.push_back({s.nextSerial++, usage::makeEvent(1700000000 + i, "e", {}, "0badcafe")});
    usage::flush();
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    ASSERT_EQ(services::runningBackgroundRequests(), 1);

    const auto before = std::chrono::steady_clock::now();
    harness.reset();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(3));

    EXPECT_EQ(services::ServiceLifetime::instances(), 0);
    EXPECT_EQ(services::runningBackgroundRequests(), 0);
    EXPECT_FALSE(usage::state().sending);
    pumpMessagesFor(50); // a late answer of the cancelled request changes nothing
    EXPECT_EQ(usage::state().queue.size(), 3u);
    EXPECT_EQ(services::runningBackgroundRequests(), 0);
}

} // namespace
} // namespace quorvane::test
