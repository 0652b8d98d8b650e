#include "core/engine/our_provider.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc/document_paths.hpp"
#include "core/engine/follow_key.hpp"
#include "core/engine/value_matches_ours.hpp"

namespace vc {
namespace {

// A key of ours other than a follow key: one of the values that point the tool at us.
bool sets_our_value(const Field& field) { return field.ours && !is_follow_key(field.path); }

// The names under which the record put entries into a table of the tool's: the key
// right below the table (providers.<name>, models.<name>, model_providers.<name>.…).
std::vector<std::string_view> our_entry_names(const FileRecord& file) {
  std::vector<std::string_view> names;
  for (const auto& field : file.fields)
    if (sets_our_value(field) && field.path.size() >= 2) names.push_back(field.path[1]);
  return names;
}

bool names_one_of(std::string_view value, const std::vector<std::string_view>& names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
    return value == name || (value.size() > name.size() && value.starts_with(name) && value[name.size()] == '/');
  });
}

}  // namespace

bool follows_our_provider(const Document& document, const FileRecord& file, const Field& field) {
  if (!is_follow_key(field.path)) return false;
  const auto value = get_at_path(document, field.path);
  if (!value || !value->is_string()) return false;
  const auto names = our_entry_names(file);
  if (names_one_of(value->get_ref<const std::string&>(), names)) return true;
  return std::any_of(file.fields.begin(), file.fields.end(), [&](const Field& selector) {
    if (!sets_our_value(selector)) return false;
    const auto selected = get_at_path(document, selector.path);
    return selected && selected->is_string() && value_matches_ours(selected, selector) &&
           std::find(names.begin(), names.end(), selected->get_ref<const std::string&>()) != names.end();
  });
}

}  // namespace vc
