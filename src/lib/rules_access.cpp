#include "lib/rules_access.hpp"

#include "core/rules/version_gate.hpp"

namespace vc {

Rules current_rules(App& app) {
  std::lock_guard lock(app.rules.lock);
  return app.rules.value;
}

Expected<void, Problem> ensure_version_allowed(App& app) { return ensure_version_allowed(current_rules(app)); }

}  // namespace vc
