#pragma once

namespace quorvane::test
{

// Tests that type into windows or move the keyboard focus need an X server's focus to themselves. When
// QV_PRIVATE_DISPLAY is set (CTest sets it for those tests), the test process starts an Xvfb server of its
// own, points DISPLAY at it and stops it at exit, so such tests can run beside each other and beside the
// rest. Without the variable DISPLAY is left as it is; when the server cannot be started the process ends
// with a failure. Runs once, before the first connection to the display; later calls do nothing.
void usePrivateDisplayIfAsked();

} // namespace quorvane::test
