/*
 * Leaves the handle unread, so null is fine, and answers false.
 */
#include "HostWindowFocus.h"

namespace quorvane::platform
{

bool giveKeyboardFocusToParentWindow(void*)
{
    return false;
}

} // namespace quorvane::platform
