#include "core/tools/provider_protocol.hpp"

#include "core/tools/model_family.hpp"

namespace vc {

ProviderProtocol provider_protocol(std::string_view tool, std::string_view model) {
  const auto family = model_family(model);
  if (family == ModelFamily::gemini || tool == "gm") return ProviderProtocol::Google;
  if (tool == "cc" || tool == "cd") return ProviderProtocol::Anthropic;
  if (tool == "cx") return ProviderProtocol::OpenAiResponses;
  if (family == ModelFamily::claude) return ProviderProtocol::Anthropic;
  if (family == ModelFamily::gpt) return ProviderProtocol::OpenAiResponses;
  return ProviderProtocol::OpenAiCompatible;
}

}  // namespace vc
