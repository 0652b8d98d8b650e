#include "core/api/trusted_service_url.hpp"

#include "platform/url/whatwg_url.hpp"

namespace vc {

bool is_trusted_service_url(std::string_view text, std::string_view domain) {
  const auto url = parse_url_origin(text);
  if (!url || url->scheme != "https" || !url->host || domain.empty()) return false;
  const std::string_view host = *url->host;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace vc
