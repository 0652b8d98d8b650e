#include "core/api/tool_models.hpp"

#include <algorithm>

#include "core/tools/usable_models.hpp"
#include "core/rules/writable_tools.hpp"

namespace vc {

std::optional<std::string> default_model(const std::vector<std::string>& usable, const Rules& rules,
                                         std::string_view tool) {
  if (usable.empty()) return std::nullopt;
  if (auto it = rules.defaults.find(std::string(tool)); it != rules.defaults.end()) {
    for (const auto& id : it->second)
      if (std::find(usable.begin(), usable.end(), id) != usable.end()) return id;
  }
  return usable.front();
}

ToolModels tool_models(const std::vector<std::string>& ids, const Rules& rules, std::string_view tool) {
  ToolModels t;
  t.models = usable_models(ids, rules, tool);
  t.default_model = default_model(t.models, rules, tool);
  return t;
}

Json models_reply(const std::vector<std::string>& ids, const Rules& rules) {
  Json reply = Json::object();
  for (auto tool : kWritableTools) {
    const ToolModels t = tool_models(ids, rules, tool);
    Json entry = Json::object();
    entry["models"] = t.models;
    entry["default"] = t.default_model ? Json(*t.default_model) : Json(nullptr);
    reply[std::string(tool)] = std::move(entry);
  }
  return reply;
}

}  // namespace vc
