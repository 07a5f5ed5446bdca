#pragma once

namespace quorvane::services
{

// Held by every plug-in instance (one member of the processor). When the last one goes, the
// background requests of the process are cancelled and joined, so that no request thread outlives
// the module, and a usage batch still in flight counts as failed.
class ServiceLifetime
{
public:
    ServiceLifetime();
    ~ServiceLifetime();
    ServiceLifetime(const ServiceLifetime&) = delete;
    ServiceLifetime& operator=(const ServiceLifetime&) = delete;

    static int instances() noexcept;

    // How long the last instance waits for request threads to end.
    static constexpr int shutdownTimeoutMs = 3000;
};

} // namespace quorvane::services
