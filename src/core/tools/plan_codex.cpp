#include "core/tools/plan_codex.hpp"

#include "core/tools/tool_catalogue.hpp"

namespace vc {

KeyPath provider_key_path(const std::string& provider, const std::string& key) {
  return KeyPath{"model_providers", provider, key};
}

std::vector<FilePlan> plan_codex(const ToolEnv& env, const PlanInput& in) {
  const std::string& provider = env.brand->key;
  // Leaf keys one by one, so the provider lands in a [model_providers.<brand>] table.
  std::vector<ConfigEdit> edits = {
      set_key({"model_provider"}, provider),
      set_key({"model"}, in.model),
      remove_key({"review_model"}),
      set_key(provider_key_path(provider, "name"), env.brand->name),
      set_key(provider_key_path(provider, "base_url"), v1_base(in)),
      set_key(provider_key_path(provider, "wire_api"), "responses"),
      set_key(provider_key_path(provider, "experimental_bearer_token"), in.key),
      set_key(provider_key_path(provider, "requires_openai_auth"), false),
      set_key(provider_key_path(provider, "supports_websockets"), false),
      remove_key(provider_key_path(provider, "env_key")),
      remove_key(provider_key_path(provider, "auth")),
  };
  const auto file = tool_config_files(env, "cx").front();
  return single_file_plan(file.path, file.format, std::move(edits));
}

}  // namespace vc
