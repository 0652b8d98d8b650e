#include "core/engine/value_matches_ours.hpp"

#include "core/doc/document_paths.hpp"
#include "core/engine/fingerprint.hpp"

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

}  // namespace vc
