// The titles the X server shows for a process's top-level windows, as a window manager
// would read them: the shell's window title, not the page's document title.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vc::e2e {

// The _NET_WM_NAME of every top-level window whose _NET_WM_PID is `pid`.
std::vector<std::string> window_titles(pid_t pid);

}  // namespace vc::e2e
