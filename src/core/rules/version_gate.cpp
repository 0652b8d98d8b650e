#include "core/rules/version_gate.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/brand/brand.hpp"
#include "platform/base/fatal.hpp"

namespace vc {

bool version_meets_minimum(const Rules& rules, const SemVer& version) {
  if (!rules.minVersion) return true;
  std::string_view text = *rules.minVersion;
  while (text.starts_with('v')) text.remove_prefix(1);
  const auto minimum = parse_semver(text);
  if (!minimum) return true;
  return compare_semver(version, *minimum) >= 0;
}

Expected<void, Problem> ensure_version_allowed(const Rules& rules) {
  if (version_meets_minimum(rules, running_version())) return {};
  return Unexpected(Problem::blocked());
}

bool running_version_blocked(const Rules& rules, std::string_view tool) {
  const auto it = rules.blocked.find(std::string(tool));
  if (it == rules.blocked.end()) return false;
  return std::find(it->second.begin(), it->second.end(), app_version()) != it->second.end();
}

const SemVer& running_version() {
  static const SemVer v = [] {
    auto parsed = parse_semver(app_version());
    VC_ASSERT(parsed.has_value(), "the running version is not a semantic version");
    return *parsed;
  }();
  return v;
}

}  // namespace vc
