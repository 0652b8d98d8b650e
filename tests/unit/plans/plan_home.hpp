// A throw-away home and a brand of its own for plan tests, and readable plan output.
#pragma once

#include <ostream>

#include "core/tools/file_plan.hpp"
#include "unit/tools/tool_home.hpp"

namespace vc {

inline void PrintTo(const ConfigEdit& e, std::ostream* os) {
  *os << "[";
  for (std::size_t i = 0; i < e.path.size(); ++i) *os << (i ? ", " : "") << e.path[i];
  *os << "] = " << (e.value ? e.value->dump() : std::string("<removed>"));
}

inline void PrintTo(const FilePlan& p, std::ostream* os) {
  *os << p.path << " (" << config_format_word(p.format) << ")";
  for (const auto& e : p.edits) {
    *os << "\n  ";
    PrintTo(e, os);
  }
}

namespace test {

// Key and name differ in every way, so a plan that takes one for the other shows.
inline const Brand& plan_brand() {
  static const Brand b{.key = "acme",
                       .name = "Acme Relay",
                       .request_origin = "https://api.acme.test",
                       .claude_desktop_entry_id = "0f4e2c1a-9b7d-4e3f-8a6c-5d2b1e0f9a87"};
  return b;
}

inline constexpr const char* kBase = "https://api.acme.test";
inline constexpr const char* kKey = "vc-secret-key";

struct PlanHome : ToolHome {
  PlanHome() { env.brand = &plan_brand(); }
  PlanInput input(std::string model, std::vector<std::string> usable) const {
    return PlanInput{std::move(model), std::move(usable), kKey, kBase};
  }
};

}  // namespace test
}  // namespace vc
