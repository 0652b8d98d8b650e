// The account's remaining credit, from the billing subscription and usage.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/api/api_get.hpp"

namespace vc {

struct AccountBalance {
  double amount = 0;
  std::string currency;  // empty when the service names none
};

// Two reads, subscription then usage; the second is not made when the first fails.
// amount = hard_limit_usd - total_usage / 100 (usage counts hundredths of the unit).
// A missing or non-numeric figure, or an amount beyond the double range, is busy.
Expected<AccountBalance, ApiFailure> fetch_balance(
    const ApiClient& api, std::string_view key,
    std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

// {amount, currency}, in that order.
Json balance_to_json(const AccountBalance& balance);

}  // namespace vc
