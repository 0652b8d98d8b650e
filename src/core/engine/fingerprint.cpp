#include "core/engine/fingerprint.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/engine/json_text.hpp"

namespace vc {
namespace {

bool key_bytes_less(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

Json canonical_json(const Json& value) {
  if (value.is_object()) {
    std::vector<std::pair<const std::string*, const Json*>> members;
    members.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return key_bytes_less(*a.first, *b.first); });
    Json out = Json::object();
    for (const auto& [key, member] : members) out[*key] = canonical_json(*member);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(canonical_json(element));
    return out;
  }
  return value;
}

std::string fingerprint(const Json& value) { return sha256_hex(compact_json_text(canonical_json(value))); }

}  // namespace vc
