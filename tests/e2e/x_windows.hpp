// A process's top-level windows as the X server holds them, seen and handled the way a
// window manager does.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vc::e2e {

// The _NET_WM_NAME of every top-level window whose _NET_WM_PID is `pid`: the shell's
// window title, not the page's document title.
std::vector<std::string> window_titles(pid_t pid);

// Asks every shown top-level window of `pid` to close, as a window manager does when the user
// clicks a window's close button (WM_DELETE_WINDOW). The number of windows asked.
int close_windows(pid_t pid);

}  // namespace vc::e2e
