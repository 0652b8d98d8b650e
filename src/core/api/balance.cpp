#include "core/api/balance.hpp"

#include <cmath>
#include <optional>

namespace vc {
namespace {

std::optional<double> number_at(const Json& reply, const char* key) {
  if (!reply.is_object()) return std::nullopt;
  auto it = reply.find(key);
  if (it == reply.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

Expected<AccountBalance, ApiFailure> fetch_balance(const ApiClient& api, std::string_view key,
                                                   std::chrono::milliseconds timeout) {
  auto subscription = api_get(api, "/v1/dashboard/billing/subscription", key, timeout);
  if (!subscription) return Unexpected(subscription.error());
  auto usage = api_get(api, "/v1/dashboard/billing/usage", key, timeout);
  if (!usage) return Unexpected(usage.error());

  const auto limit = number_at(*subscription, "hard_limit_usd");
  const auto used = number_at(*usage, "total_usage");
  if (!limit || !used) return Unexpected(ApiFailure::busy);

  AccountBalance balance;
  balance.amount = *limit - *used / 100.0;
  // Figures near the double range can overflow; JSON has no infinity, so the reply
  // would carry null where the page expects a number.
  if (!std::isfinite(balance.amount)) return Unexpected(ApiFailure::busy);
  if (auto currency = subscription->find("currency"); currency != subscription->end() && currency->is_string())
    balance.currency = currency->get_ref<const std::string&>();
  return balance;
}

Json balance_to_json(const AccountBalance& balance) {
  Json j = Json::object();
  j["amount"] = balance.amount;
  j["currency"] = balance.currency;
  return j;
}

}  // namespace vc
