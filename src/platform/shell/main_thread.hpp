// Handing work to the thread that runs the shell's event loop.
#pragma once

#include <functional>

namespace vc::shell {

// Runs fn on the thread that owns the main context: at once when that is the caller,
// else at the loop's next turn. It never runs on another thread, so once the loop has
// ended (the window closed, the process about to end) a reply or event that a command
// body still posts never runs at all, instead of touching GTK and WebKit on the body's
// own thread while the main thread takes them down.
void post_to_main(std::function<void()> fn);

}  // namespace vc::shell
