// The command install_update: check, download with progress, verify, install, restart.
// One run at a time; every failure ends the same way (log line, report, rejection).
#pragma once

#include <functional>

#include "core/api/reporter.hpp"
#include "lib/command.hpp"
#include "update/check_for_update.hpp"

namespace vc {

// The body of install_update, with the updater it asks and the clock that spaces the
// progress events. On success the shell restarts and nothing is answered.
CommandOutcome run_install_update(CommandContext& ctx, const UpdaterSource& source,
                                  const std::function<MonotonicTime()>& clock = monotonic_now);

}  // namespace vc
