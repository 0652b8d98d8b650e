// Hosts that count as no other service: the service's own and the model makers' APIs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/tools/tool_env.hpp"

namespace vc {

// The model makers' public API domains (Anthropic, OpenAI, Google).
inline constexpr std::string_view kAnthropicApiDomain = "api.anthropic.com";
inline constexpr std::string_view kOpenAiApiDomain = "api.openai.com";
inline constexpr std::string_view kGoogleApiDomain = "googleapis.com";

// The host equals one of the four domains (the brand's domain first) or ends with a
// full stop followed by one; compared byte for byte, so callers pass the host as the URL
// parser gives it.
bool is_known_endpoint(const ToolEnv& env, std::string_view host);

// The other-service test: what the tool's configuration names, judged. The host of a
// base URL that parses, has a host and is not a known endpoint; a Codex provider name
// without a base URL; none otherwise.
std::optional<std::string> other_service(const ToolEnv& env, std::string_view tool);

}  // namespace vc
