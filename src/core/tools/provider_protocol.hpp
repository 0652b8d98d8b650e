// The wire protocol the service is spoken with for one tool and model: the connection
// test's request form, and the provider settings written for OpenCode and Kimi Code.
#pragma once

#include <string_view>

namespace vc {

enum class ProviderProtocol { Anthropic, OpenAiResponses, OpenAiCompatible, Google };

// A Gemini model is Google for every tool; gm is always Google; cc and cd speak
// Anthropic and cx OpenAI responses; other tools follow the model's family.
ProviderProtocol provider_protocol(std::string_view tool, std::string_view model);

}  // namespace vc
