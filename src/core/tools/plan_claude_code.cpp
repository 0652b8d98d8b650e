#include "core/tools/plan_claude_code.hpp"

#include <utility>

#include "core/tools/tool_catalogue.hpp"

namespace vc {

std::string slot_model(std::string_view slot, const std::string& model, const std::vector<std::string>& usable) {
  if (!model.starts_with("claude-")) return model;
  const std::string prefix = "claude-" + std::string(slot) + "-";
  const std::string* best = nullptr;
  for (const auto& id : usable)
    if (id.starts_with(prefix) && (!best || id > *best)) best = &id;
  return best ? *best : model;
}

std::vector<FilePlan> plan_claude_code(const ToolEnv& env, const PlanInput& in) {
  auto env_key = [](std::string name) { return KeyPath{"env", std::move(name)}; };
  std::vector<ConfigEdit> edits = {
      set_key(env_key("ANTHROPIC_BASE_URL"), in.base),
      set_key(env_key("ANTHROPIC_AUTH_TOKEN"), in.key),
      // Written empty rather than removed, so that a key from the user's shell cannot take over.
      set_key(env_key("ANTHROPIC_API_KEY"), ""),
      set_key(env_key("ANTHROPIC_MODEL"), in.model),
  };
  for (const auto& [slot, name] : {std::pair{"opus", "ANTHROPIC_DEFAULT_OPUS_MODEL"},
                                   std::pair{"sonnet", "ANTHROPIC_DEFAULT_SONNET_MODEL"},
                                   std::pair{"haiku", "ANTHROPIC_DEFAULT_HAIKU_MODEL"}})
    edits.push_back(set_key(env_key(name), slot_model(slot, in.model, in.usable)));
  edits.push_back(remove_key(env_key("CLAUDE_CODE_USE_BEDROCK")));
  edits.push_back(remove_key(env_key("CLAUDE_CODE_USE_VERTEX")));
  edits.push_back(remove_key({"apiKeyHelper"}));
  const auto file = tool_config_files(env, "cc").front();
  return single_file_plan(file.path, file.format, std::move(edits));
}

}  // namespace vc
