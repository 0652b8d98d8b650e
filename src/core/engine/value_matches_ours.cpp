#include "core/engine/value_matches_ours.hpp"

#include "core/doc/document_paths.hpp"
#include "core/engine/fingerprint.hpp"

namespace vc {

bool value_matches_ours(const Document& document, const Field& field) {
  return value_matches_ours(get_at_path(document, field.path), field);
}

bool value_matches_ours(const std::optional<Json>& current, const Field& field) {
  if (!current) return !field.ours.has_value();
  return field.ours.has_value() && fingerprint(*current) == *field.ours;
}

}  // namespace vc
