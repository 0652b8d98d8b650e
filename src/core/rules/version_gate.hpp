// The version gate: below the rules' minimum version the application may not change
// tools or the key. Removing the key and restoring tools stay open to every version.
#pragma once

#include <string_view>

#include "core/diag/problem.hpp"
#include "core/rules/rules.hpp"
#include "platform/base/expected.hpp"
#include "platform/semver/semver.hpp"

namespace vc {

// True when the version is not below the minimum. No minimum, or a minimum that does
// not read as a semantic version (after dropping leading lower-case v's), blocks nothing.
bool version_meets_minimum(const Rules& rules, const SemVer& version);

// The running version against the rules: the problem blocked when it is below.
Expected<void, Problem> ensure_version_allowed(const Rules& rules);

// True when the rules list the running version, as exact text, among the versions that
// may not write the tool's configuration ("1.1.0 " or "v1.1.0" block nothing).
bool running_version_blocked(const Rules& rules, std::string_view tool);

// The running version as a semantic version.
const SemVer& running_version();

}  // namespace vc
