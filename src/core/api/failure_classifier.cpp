#include "core/api/failure_classifier.hpp"

#include <initializer_list>
#include <string>

#include "platform/base/ascii.hpp"

namespace vc {
namespace {

bool contains_any(const std::string& body, std::initializer_list<std::string_view> phrases) {
  for (auto p : phrases)
    if (body.find(p) != std::string::npos) return true;
  return false;
}

}  // namespace

ApiFailure classify_api_failure(std::uint16_t status, std::string_view raw_body) {
  const std::string body = ascii_lower(raw_body);
  if (contains_any(body, {"insufficient_user_quota", "insufficient_quota", "insufficient_balance"}))
    return ApiFailure::balance;
  switch (status) {
    case 401:
      if (contains_any(body, {"status is unavailable"})) return ApiFailure::off;
      if (contains_any(body, {"has expired"})) return ApiFailure::expired;
      if (contains_any(body, {"quota is exhausted", "budget is exhausted"})) return ApiFailure::quota;
      if (contains_any(body, {"database query error"})) return ApiFailure::busy;
      return ApiFailure::bad;
    case 402: return ApiFailure::balance;
    case 403: return ApiFailure::denied;
    case 404: return ApiFailure::model;
    default:
      if (contains_any(body, {"model_not_found", "no available channel"})) return ApiFailure::model;
      if (status == 400 || status == 422) return ApiFailure::model;
      return ApiFailure::busy;
  }
}

}  // namespace vc
