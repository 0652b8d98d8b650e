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

using Member = std::pair<const std::string*, const Json*>;

std::vector<Member> sorted_members(const Json& object) {
  std::vector<Member> members;
  members.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(&it.key(), &it.value());
  std::sort(members.begin(), members.end(),
            [](const Member& a, const Member& b) { return key_bytes_less(*a.first, *b.first); });
  return members;
}

// The compact text of canonical_json(value), written without making that copy first:
// a drift check takes the fingerprint of every value we wrote, lists of the user's
// entries included.
void append_canonical_text(std::string& out, const Json& value) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : sorted_members(value)) {
      if (!first) out += ',';
      first = false;
      append_json_string(out, *key);
      out += ':';
      append_canonical_text(out, *member);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      append_canonical_text(out, element);
    }
    out += ']';
  } else {
    append_compact_json_text(out, value);
  }
}

}  // namespace

Json canonical_json(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, member] : sorted_members(value)) out[*key] = canonical_json(*member);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(canonical_json(element));
    return out;
  }
  return value;
}

std::string fingerprint(const Json& value) {
  std::string text;
  append_canonical_text(text, value);
  return sha256_hex(text);
}

}  // namespace vc
