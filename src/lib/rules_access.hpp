// The rules held in App: every reader works on its own copy.
#pragma once

#include "core/diag/problem.hpp"
#include "core/rules/rules.hpp"
#include "lib/app.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// A copy of the current rules; the lock is held only while copying.
Rules current_rules(App& app);

// The version gate on the current rules: blocked when the running version is below
// their minimum. Consulted by save_key, retry_key, test, connect and import_tool only.
Expected<void, Problem> ensure_version_allowed(App& app);

}  // namespace vc
