#pragma once

namespace quorvane::platform
{

// Moves the operating system's keyboard focus from the plug-in's native window to its parent, the
// host's window, when the plug-in window holds it. Returns whether the focus moved. On Linux nothing
// is handed back (no window-system call does it reliably across hosts): it returns false.
bool giveKeyboardFocusToParentWindow(void* nativeWindowHandle);

} // namespace quorvane::platform
