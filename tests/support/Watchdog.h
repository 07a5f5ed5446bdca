#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace quorvane::test
{

// Runs work on its own thread and ends the test binary with a failure when it does not return in time,
// so a render that never ends shows as a failed test instead of a hung run.
template <typename Work> void finishesWithin(std::chrono::seconds limit, const char* what, Work&& work)
{
    std::packaged_task<void()> task(std::forward<Work>(work));
    auto done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready)
    {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld s\n", what, (long long)limit.count());
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
}

} // namespace quorvane::test
