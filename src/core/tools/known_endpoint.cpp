#include "core/tools/known_endpoint.hpp"

#include <array>

#include "core/tools/current_provider.hpp"
#include "platform/url/url.hpp"

namespace vc {
namespace {

bool at_or_under(std::string_view host, std::string_view domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

bool is_known_endpoint(const ToolEnv& env, std::string_view host) {
  const std::array<std::string_view, 4> domains = {env.brand->domain, kAnthropicApiDomain, kOpenAiApiDomain,
                                                   kGoogleApiDomain};
  for (auto domain : domains)
    if (at_or_under(host, domain)) return true;
  return false;
}

std::optional<std::string> other_service(const ToolEnv& env, std::string_view tool) {
  const auto provider = current_provider(env, tool);
  if (!provider) return std::nullopt;
  if (provider->kind == CurrentProvider::Kind::provider_name) return provider->text;
  const auto url = parse_url(provider->text);
  if (!url || url->host.empty()) return std::nullopt;
  if (is_known_endpoint(env, url->host)) return std::nullopt;
  return url->host;
}

}  // namespace vc
