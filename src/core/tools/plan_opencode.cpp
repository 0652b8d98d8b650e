#include "core/tools/plan_opencode.hpp"

#include "core/tools/provider_protocol.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

const char* sdk_package(ProviderProtocol protocol) {
  switch (protocol) {
    case ProviderProtocol::Anthropic: return "@ai-sdk/anthropic";
    case ProviderProtocol::OpenAiResponses: return "@ai-sdk/openai";
    case ProviderProtocol::OpenAiCompatible: return "@ai-sdk/openai-compatible";
    case ProviderProtocol::Google: return "@ai-sdk/google";
  }
  return "@ai-sdk/openai-compatible";
}

}  // namespace

std::vector<FilePlan> plan_opencode(const ToolEnv& env, const PlanInput& in) {
  const Brand& brand = *env.brand;
  const auto protocol = provider_protocol("oc", in.model);
  // One provider speaks one protocol, so it lists only the models that share the chosen one's.
  Json models = Json::object();
  models[in.model] = Json::object({{"name", in.model}});
  for (const auto& id : in.usable)
    if (!models.contains(id) && provider_protocol("oc", id) == protocol) models[id] = Json::object({{"name", id}});
  const std::string base_url = protocol == ProviderProtocol::Google ? in.base + "/v1beta" : v1_base(in);
  Json provider = Json::object({{"name", brand.name},
                                {"npm", sdk_package(protocol)},
                                {"options", Json::object({{"baseURL", base_url}, {"apiKey", in.key}})},
                                {"models", std::move(models)}});
  const auto file = tool_config_files(env, "oc").front();
  return single_file_plan(file.path, file.format,
                          {set_key({"model"}, brand.key + "/" + in.model),
                           set_key({"provider", brand.key}, std::move(provider))});
}

}  // namespace vc
