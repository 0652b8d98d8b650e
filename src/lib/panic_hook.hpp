// The panic hook: every broken invariant and every std::terminate leaves an ERROR
// `panic` line in the log and the crash marker in the data folder before the process
// ends, so the next start can report the crash.
#pragma once

#include <filesystem>
#include <memory>

#include "core/diag/logger.hpp"
#include "platform/base/fatal.hpp"

namespace vc {

struct PanicHookState {
  std::filesystem::path data_dir;
  std::filesystem::path marker;  // <data folder>/panic-marker
  std::shared_ptr<Logger> logger;
  FatalHook previous;
};

// Log line, data folder, marker (mode 0666 before the umask, truncated when present),
// then the previous hook. Every failure on the way is ignored.
void panic_hook(const PanicHookState& state, const FatalInfo& info);

// Keeps the current fatal hook as the previous one, installs panic_hook in its place
// and routes std::terminate to the same road. Does not fail.
void install_panic_hook(std::filesystem::path data_dir, std::filesystem::path marker,
                        std::shared_ptr<Logger> logger);

}  // namespace vc
