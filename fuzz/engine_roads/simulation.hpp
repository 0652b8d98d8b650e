// One input's run: the world, then each step in turn, the application's checked by the
// oracle as they end. The run ends at the first finding.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine_roads/findings.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

struct RunOptions {
  bool print_steps = false;  // each step and what came of it, on standard error
};

struct RunResult {
  std::vector<std::string> steps;  // what each step did
  std::optional<Finding> finding;  // the first one, counting or not
};

RunResult run_script(const Script& script, const RunOptions& options);

}  // namespace vc::roads
