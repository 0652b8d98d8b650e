// The checks after an application step: the home is compared with the scan before the
// step, with the step's reach and with what the user expects, and the oracle learns
// what the step did.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "engine_roads/app_steps.hpp"
#include "engine_roads/findings.hpp"
#include "engine_roads/model.hpp"
#include "engine_roads/reach.hpp"

namespace vc::roads {

// The checks after an application step, and what the oracle learns from it. The first
// finding is returned, counting or not: a run stops at its first finding.
std::optional<Finding> check_app_step(Model& model, const Step& step, std::size_t number, const Reach& reach,
                                      const Scan& before, const AppResult& result);

// Whether a file name is of the kind the application's temporary files have.
bool temporary_name(const std::string& name);

}  // namespace vc::roads
