// The service's model list: the ids the key may use, in the service's order.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/api_get.hpp"

namespace vc {

// GET /v1/models. Entries without a string id are skipped; an empty list is a success.
// A reply without a `data` array is busy; other failures come from api_get.
Expected<std::vector<std::string>, ApiFailure> fetch_model_ids(
    const ApiClient& api, std::string_view key,
    std::chrono::milliseconds timeout = std::chrono::seconds(API_TIMEOUT_SECS));

// The ids of a model-list reply, or none when its shape is wrong.
std::optional<std::vector<std::string>> model_ids_of(const Json& reply);

}  // namespace vc
