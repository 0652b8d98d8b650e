// The application stopping in the middle of an operation, as a crash or a kill would
// leave it: from the n-th call that changes a file under the home on, no call changes
// anything (each fails with EIO), so what is on disk when the operation returns is what
// a process killed at that moment would have left. The calls of this program are
// replaced here (open, write, rename, unlink and the like); each goes on to the C
// library's own unless a stop is armed on the calling thread.
#pragma once

#include <filesystem>

namespace vc::roads {

// Counts the calls on this thread that change files under `root` (those under `quiet`,
// the log folder, change files but are not counted: a log line is not a write step of
// the engine's); the `at`-th one and every later one fail.
void arm_stop(const std::filesystem::path& root, const std::filesystem::path& quiet, unsigned at);

// Whether the stop armed on this thread has been reached.
bool stop_reached();

// Ends the count; true when the stop was reached.
bool disarm_stop();

}  // namespace vc::roads
