#pragma once

// What features keep for the whole process (caches, typefaces, waiting callbacks) and must give back
// before the module goes. A feature adds its release when it first makes what it keeps; the service
// layer calls them without knowing the features.
namespace quorvane::services
{

using ReleaseFunction = void (*)();

// Adds the function once, however often it is asked; a null one is ignored. Any thread.
void releaseAtLastInstance(ReleaseFunction release);

// Calls every added function in the order first added; they stay added, since a released feature
// that is used again makes its state afresh. Message thread (ServiceLifetime, when the last
// instance goes).
void releaseAtLastInstanceNow();

} // namespace quorvane::services
