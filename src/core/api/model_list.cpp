#include "core/api/model_list.hpp"

namespace vc {

std::optional<std::vector<std::string>> model_ids_of(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto data = reply.find("data");
  if (data == reply.end() || !data->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& entry : *data) {
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    if (id != entry.end() && id->is_string()) ids.push_back(id->get_ref<const std::string&>());
  }
  return ids;
}

Expected<std::vector<std::string>, ApiFailure> fetch_model_ids(const ApiClient& api, std::string_view key,
                                                               std::chrono::milliseconds timeout) {
  auto reply = api_get(api, "/v1/models", key, timeout);
  if (!reply) return Unexpected(reply.error());
  auto ids = model_ids_of(*reply);
  if (!ids) return Unexpected(ApiFailure::busy);
  return std::move(*ids);
}

}  // namespace vc
