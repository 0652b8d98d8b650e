#include "core/tools/plan_kimi_code.hpp"

#include <set>
#include <string>

#include "core/tools/provider_protocol.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

struct KimiProvider {
  std::string name;
  const char* type;
  std::string base_url;
};

KimiProvider kimi_provider(const Brand& brand, ProviderProtocol protocol, const PlanInput& in) {
  switch (protocol) {
    case ProviderProtocol::Anthropic: return {brand.key + "-anthropic", "anthropic", in.base};
    case ProviderProtocol::OpenAiResponses: return {brand.key + "-responses", "openai_responses", v1_base(in)};
    case ProviderProtocol::Google: return {brand.key + "-gemini", "google-genai", in.base};
    case ProviderProtocol::OpenAiCompatible: break;
  }
  return {brand.key, "openai", v1_base(in)};
}

}  // namespace

std::vector<FilePlan> plan_kimi_code(const ToolEnv& env, const PlanInput& in) {
  const Brand& brand = *env.brand;
  std::vector<ConfigEdit> edits;
  std::set<std::string> providers_planned, models_planned;
  // Whole objects, so each lands as an inline table on its key's line.
  for (const auto& id : model_then_usable(in.model, in.usable)) {
    const auto provider = kimi_provider(brand, provider_protocol("km", id), in);
    if (providers_planned.insert(provider.name).second)
      edits.push_back(set_key({"providers", provider.name},
                              Json::object({{"type", provider.type},
                                            {"base_url", provider.base_url},
                                            {"api_key", in.key}})));
    const std::string entry = brand.key + "/" + id;
    if (models_planned.insert(entry).second)
      edits.push_back(set_key({"models", entry},
                              Json::object({{"provider", provider.name},
                                            {"model", id},
                                            {"max_context_size", KIMI_MAX_CONTEXT_SIZE}})));
  }
  edits.push_back(set_key({"default_model"}, brand.key + "/" + in.model));
  const auto file = tool_config_files(env, "km").front();
  return single_file_plan(file.path, file.format, std::move(edits));
}

}  // namespace vc
