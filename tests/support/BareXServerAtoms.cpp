// JUCE looks up the window-manager atoms "only if they exist" and then uses them unchecked. On an X
// server without a window manager (Xvfb in CI) they don't exist, and the first window dies with
// BadAtom. Before anything opens a window, each test binary creates those atoms on the display and
// keeps its connection open, so the server cannot reset and forget them.
#include "PrivateDisplay.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
using OpenDisplay = void* (*)(const char*);
using InternAtom = unsigned long (*)(void*, const char*, int);
using Sync = int (*)(void*, int);
using ErrorHandler = int (*)(void*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Many test processes share one X server, so a query can name a window another process has just closed
// (BadWindow), and Xlib's default handler would end this process. Applications get JUCE's own handlers;
// test binaries get this one, which lets such errors pass (the library is the one JUCE loads).
int ignoreXError(void*, void*)
{
    return 0;
}

// The connection that keeps the atoms alive; held here so that it stays reachable.
void* keptDisplay = nullptr;

bool createWindowManagerAtoms()
{
    quorvane::test::usePrivateDisplayIfAsked();
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    const auto openDisplay = (OpenDisplay)dlsym(x11, "XOpenDisplay");
    const auto internAtom = (InternAtom)dlsym(x11, "XInternAtom");
    const auto sync = (Sync)dlsym(x11, "XSync");
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;
    if (const auto setErrorHandler = (SetErrorHandler)dlsym(x11, "XSetErrorHandler"))
        setErrorHandler(ignoreXError);
    void* display = openDisplay(nullptr);
    if (display == nullptr)
        return false;
    keptDisplay = display;
    for (const char* name : {"WM_PROTOCOLS",
                             "WM_TAKE_FOCUS",
                             "WM_DELETE_WINDOW",
                             "WM_CHANGE_STATE",
                             "WM_STATE",
                             "_NET_WM_PING",
                             "_NET_WM_WINDOW_TYPE",
                             "_NET_WM_WINDOW_TYPE_NORMAL",
                             "_NET_WM_WINDOW_TYPE_COMBO",
                             "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_STATE_FULLSCREEN",
                             "_NET_FRAME_EXTENTS",
                             "_NET_WORKAREA",
                             "_MOTIF_WM_HINTS",
                             "_NET_WM_ALLOWED_ACTIONS",
                             "_NET_WM_ACTION_CLOSE",
                             "_NET_WM_ACTION_FULLSCREEN",
                             "_NET_WM_ACTION_MINIMIZE",
                             "_NET_WM_ACTION_RESIZE"})
        internAtom(display, name, 0);
    sync(display, 0);
    return true;
}

[[maybe_unused]] const bool atomsCreated = createWindowManagerAtoms();
} // namespace

// Under LeakSanitizer: the X library's per-connection data (this connection's, and JUCE's display, which
// lives until exit) is not the product's to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\nleak:libxcb.so\n";
}
