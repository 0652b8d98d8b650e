#include "core/api/rules_fetch.hpp"

#include "core/api/trusted_service_url.hpp"
#include "core/rules/rules_reader.hpp"
#include "platform/base/utf8.hpp"

namespace vc {

std::optional<Rules> fetch_trusted_rules(const ApiClient& api, std::string_view domain,
                                         std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.url = api.origin + RULES_PATH;
  request.timeout = timeout;
  request.max_body_bytes = RULES_MAX_BODY_BYTES;
  auto response = api.client->send(request);
  if (!response || response->status < 200 || response->status > 299) return std::nullopt;
  auto rules = read_rules(lossy_utf8(response->body));
  if (!rules) return std::nullopt;
  if (!is_trusted_service_url(rules->downloadUrl, domain)) return std::nullopt;
  for (const auto& [platform, download] : rules->downloads)
    if (!is_trusted_service_url(download.url, domain)) return std::nullopt;
  return std::move(*rules);
}

void fetch_rules(const ApiClient& api, std::string_view domain, Logger& logger,
                 const std::function<void(Rules)>& replace, std::chrono::milliseconds timeout) {
  auto rules = fetch_trusted_rules(api, domain, timeout);
  if (!rules) {
    log_event(logger, "ERROR", "rules_fetch", {{"result", "failed"}});
    return;
  }
  log_event(logger, "INFO", "rules_fetch", {{"result", "ok"}});
  replace(std::move(*rules));
}

}  // namespace vc
