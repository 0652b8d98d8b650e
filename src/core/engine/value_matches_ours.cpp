#include "core/engine/value_matches_ours.hpp"

#include <algorithm>

#include "core/doc/document_paths.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/engine/follow_key.hpp"

namespace vc {

bool value_matches_ours(const Document& document, const Field& field) {
  return value_matches_ours(get_at_path(document, field.path), field);
}

bool value_matches_ours(const std::optional<Json>& current, const Field& field) {
  if (!current) return !field.ours.has_value();
  if (!field.ours && !field.earlier_ours) return false;
  const std::string print = fingerprint(*current);
  return print == field.ours || print == field.earlier_ours;
}

bool holds_our_values(const Document& document, const FileRecord& file) {
  return std::any_of(file.fields.begin(), file.fields.end(), [&](const Field& field) {
    return field.ours && !is_follow_key(field.path) && value_matches_ours(document, field);
  });
}

}  // namespace vc
